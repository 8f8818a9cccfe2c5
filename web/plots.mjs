// The Plots tab: the tables of the pass (the numbers velk-batch --plots writes)
// drawn with uPlot.

import uPlot from './vendor/uPlot.esm.js';
import { element } from './dom.mjs';

const kColours = ['#1f5fa8', '#c0392b', '#2e8b57', '#8e44ad', '#d35400', '#555555'];

const kPlots = [
    {kind: 'lifetime', title: 'Muon lifetime candidates, with the fit', xLabel: 'time (µs)',
     xScale: 1e-3, bars: ['events'], yLabel: 'events per bin'},
    {kind: 'rate', title: 'Event rate', xLabel: 'run time (minutes)', yLabel: 'events per minute'},
    {kind: 'tot', title: 'Pulse widths (time over threshold)', xLabel: 'width (ns)',
     yLabel: 'triggers per bin'},
    {kind: 'flux', title: 'Flux', xLabel: null, yLabel: null},
    {kind: 'tof', title: 'Time of flight', xLabel: 'time difference (ns)', yLabel: 'events per bin'},
];

// A value the plot has not (an empty CSV cell) is null to uPlot.
function cell(value) {
    return value === null || value === undefined || Number.isNaN(Number(value)) ? null
                                                                              : Number(value);
}

// x from the first column, or from the middle of a bin where the table gives its
// start and end; every other column is a series.
function seriesData(table, xScale = 1) {
    const columns = table.columns;
    const binned = columns.length > 1 && columns[0].startsWith('start') &&
                   columns[1].startsWith('end');
    const x = table.rows.map((row) => {
        const value = binned ? (Number(row[0]) + Number(row[1])) / 2 : Number(row[0]);
        return value * xScale;
    });
    const firstY = binned ? 2 : 1;
    const names = columns.slice(firstY);
    const ys = names.map((_, i) => table.rows.map((row) => cell(row[firstY + i])));
    return {names, data: [x, ...ys], xName: binned ? 'bin middle' : columns[0]};
}

function chartSeries(names, plot) {
    return names.map((name, i) => {
        const colour = kColours[i % kColours.length];
        const isBar = (plot.bars ?? []).includes(name);
        return {
            label: name,
            stroke: colour,
            width: isBar ? 1 : 2,
            fill: isBar ? `${colour}55` : undefined,
            paths: isBar ? uPlot.paths.bars({size: [0.9, Infinity]}) : undefined,
            points: {show: false},
            spanGaps: false,
        };
    });
}

function chartWidth(holder) {
    return Math.max(260, Math.min(holder.clientWidth || 560, 900) - 8);
}

export class Plots {
    #grid;
    #note;
    #charts = [];

    constructor(grid, note) {
        this.#grid = grid;
        this.#note = note;
        window.addEventListener('resize', () => this.#resize());
    }

    clear() {
        for (const chart of this.#charts)
            chart.destroy();
        this.#charts = [];
        this.#grid.replaceChildren();
    }

    // tables: {lifetime: {columns, rows}, ...}; a plot without rows is left out.
    show(tables, fitText) {
        this.clear();
        let shown = 0;
        for (const plot of kPlots) {
            const table = tables?.[plot.kind];
            if (!table || !table.rows || table.rows.length === 0)
                continue;
            this.#add(plot, table, plot.kind === 'lifetime' ? fitText : '');
            ++shown;
        }
        this.#note.textContent = shown === 0 ? 'This log gives nothing to plot.' : '';
    }

    #add(plot, table, caption) {
        const {names, data, xName} = seriesData(table, plot.xScale ?? 1);
        const headingId = `plot-${plot.kind}`;
        const holder = element('div', {class: 'plot-canvas'});
        const figure = element('figure', {class: 'plot', 'data-plot': plot.kind,
                                          'aria-labelledby': headingId}, [
            element('h3', {id: headingId}, plot.title),
            holder,
        ]);
        if (caption)
            figure.append(element('figcaption', {}, caption));
        this.#grid.append(figure);
        const chart = new uPlot({
            width: chartWidth(holder),
            height: 260,
            scales: {x: {time: false}},
            axes: [{label: plot.xLabel ?? xName}, {label: plot.yLabel ?? undefined}],
            series: [{label: plot.xLabel ?? xName}, ...chartSeries(names, plot)],
            legend: {live: false},
        }, data, holder);
        this.#charts.push(chart);
    }

    #resize() {
        for (const chart of this.#charts)
            chart.setSize({width: chartWidth(chart.root.parentElement), height: 260});
    }
}
