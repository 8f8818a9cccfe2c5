// The Plots tab: the tables of the pass (the numbers velk-batch --plots writes)
// drawn with uPlot.

import uPlot from './vendor/uPlot.esm.js';
import { element } from './dom.mjs';

const kColours = ['#1f5fa8', '#c0392b', '#2e8b57', '#8e44ad', '#d35400', '#555555'];

// The middle of a bin whose first two columns are its edges.
const binMiddle = (scale = 1) => (row) => ((row[0] + row[1]) / 2) * scale;

// Each plot: its title and axes, x of a row, the columns drawn (bars, lines, and
// those hidden until their legend entry is clicked).
const kPlots = [
    {kind: 'lifetime', title: 'Muon lifetime candidates, with the fit', xLabel: 'time (µs)',
     yLabel: 'events per bin', x: binMiddle(1e-3), bars: ['events'], lines: ['fit'],
     hidden: ['candidates']},
    {kind: 'rate', title: 'Event rate', xLabel: 'run time (minutes)', yLabel: 'events per minute',
     x: (row) => row[0], lines: ['events']},
    {kind: 'tot', title: 'Pulse widths (time over threshold)', xLabel: 'width (ns)',
     yLabel: 'triggers per bin', x: binMiddle(), lines: ['ch1', 'ch2', 'ch3', 'ch4']},
    {kind: 'flux', title: 'Flux: event rate in each interval', xLabel: 'hours from the first interval',
     yLabel: 'events per second', x: null, lines: ['rate_hz'],
     hidden: ['singles1_hz', 'singles2_hz', 'singles3_hz', 'singles4_hz']},
    {kind: 'tof', title: 'Time of flight: rising-edge differences', xLabel: 'difference (ns)',
     yLabel: 'events per bin', x: binMiddle(),
     lines: ['ch2-ch1', 'ch3-ch1', 'ch4-ch1', 'ch3-ch2', 'ch4-ch2', 'ch4-ch3']},
];

// A value the plot has not (an empty CSV cell) is null to uPlot.
function cell(value) {
    return value === null || value === undefined || Number.isNaN(Number(value)) ? null
                                                                              : Number(value);
}

// Flux intervals by the middle of each, in hours from the first one's start.
function fluxX(table) {
    const start = table.columns.indexOf('start');
    const seconds = table.columns.indexOf('seconds');
    const first = table.rows[0][start];
    return (row) => (row[start] + row[seconds] / 2 - first) / 3600;
}

function seriesData(plot, table) {
    const x = plot.x ?? fluxX(table);
    const shown = [...(plot.bars ?? []), ...(plot.lines ?? []), ...(plot.hidden ?? [])]
        .filter((name) => table.columns.includes(name));
    const ys = shown.map((name) => {
        const at = table.columns.indexOf(name);
        return table.rows.map((row) => cell(row[at]));
    });
    return {names: shown, data: [table.rows.map((row) => x(row.map(Number))), ...ys]};
}

function chartSeries(names, plot) {
    return names.map((name, i) => {
        const colour = kColours[i % kColours.length];
        const isBar = (plot.bars ?? []).includes(name);
        return {
            label: name,
            show: !(plot.hidden ?? []).includes(name),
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
            const notes = [...(plot.kind === 'lifetime' && fitText ? [fitText] : []),
                           ...(table.notes ?? [])];
            this.#add(plot, table, notes);
            ++shown;
        }
        this.#note.textContent = shown === 0 ? 'This log gives nothing to plot.' : '';
    }

    #add(plot, table, notes) {
        const {names, data} = seriesData(plot, table);
        const headingId = `plot-${plot.kind}`;
        const holder = element('div', {class: 'plot-canvas'});
        const figure = element('figure', {class: 'plot', 'data-plot': plot.kind,
                                          'aria-labelledby': headingId}, [
            element('h3', {id: headingId}, plot.title),
            holder,
        ]);
        if (notes.length > 0)
            figure.append(element('figcaption', {}, notes.map((note) => element('p', {}, note))));
        this.#grid.append(figure);
        const chart = new uPlot({
            width: chartWidth(holder),
            height: 260,
            scales: {x: {time: false}},
            axes: [{label: plot.xLabel}, {label: plot.yLabel}],
            series: [{label: plot.xLabel}, ...chartSeries(names, plot)],
            legend: {live: false},
        }, data, holder);
        this.#charts.push(chart);
    }

    #resize() {
        for (const chart of this.#charts)
            chart.setSize({width: chartWidth(chart.root.parentElement), height: 260});
    }
}
