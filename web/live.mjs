// The live figures of a capture, in the groups and forms of the desktop's
// capture window: counts, rates, the GPS and the data quality so far.

import uPlot from './vendor/uPlot.esm.js';
import { element } from './dom.mjs';

export function elapsedText(seconds) {
    const whole = Math.floor(Math.max(seconds, 0));
    const two = (n) => String(n).padStart(2, '0');
    return `${Math.floor(whole / 3600)}:${two(Math.floor(whole / 60) % 60)}:${two(whole % 60)}`;
}

function rateText(rate) {
    return `${(rate?.per_second ?? 0).toFixed(2)} /s`;
}

function gpsStatusText(gps) {
    if (!gps.seen)
        return '';
    return {A: 'A (valid)', V: 'V (not valid)'}[gps.status] ?? gps.status.trim();
}

// "23:58:26.537 30/04/11" from "235826.537" and "300411"; other forms as they are.
export function gpsTimeText(gps) {
    const time = gps.utc_time ?? '';
    const date = gps.utc_date ?? '';
    if (!/^\d{6}\.\d{3}$/.test(time) || !/^\d{6}$/.test(date))
        return `${time} ${date}`.trim();
    return `${time.slice(0, 2)}:${time.slice(2, 4)}:${time.slice(4)} ` +
           `${date.slice(0, 2)}/${date.slice(2, 4)}/${date.slice(4)}`;
}

function groups(f) {
    const gps = f.gps ?? {seen: false};
    const c = f.counters ?? {};
    return [
        ['Counts', [['Elapsed', 'elapsed', elapsedText(f.elapsed_seconds)],
                    ['Bytes', 'bytes', f.bytes], ['Lines', 'lines', f.lines],
                    ['Data lines', 'data_lines', f.data_lines], ['Events', 'events', f.events]]],
        ['Rates', [...(f.triggers ?? []).map((rate, i) => [`Ch ${i + 1} triggers`,
                                                         `trigger_rate${i + 1}`, rateText(rate)]),
                   ['Coincidences, last minute', 'coincidences_last_minute',
                    rateText(f.coincidences_last_minute)],
                   ['since start', 'coincidences_since_start',
                    rateText(f.coincidences_since_start)]]],
        ['GPS', [['Status', 'gps_status', gpsStatusText(gps)],
                 ['Satellites', 'gps_satellites', gps.seen ? gps.satellites : ''],
                 ['UTC', 'gps_time', gps.seen ? gpsTimeText(gps) : '']]],
        ['Data quality so far', [['Invalid GPS status', 'invalid_gps_status', c.invalid_gps_status],
                                 ['No GPS update', 'no_gps_update', c.no_gps_update],
                                 ['No FPGA clock', 'no_fpga_clock', c.no_fpga_clock],
                                 ['Invalid events', 'invalid_events', c.invalid_events],
                                 ['Orphan edges', 'orphan_edges', c.orphan_edges]]],
    ];
}

export function showLiveFigures(container, figures) {
    const findings = (figures.findings ?? []).map((x) => `${x.code} (${x.count})`);
    const nodes = groups(figures).map(([title, rows]) => element('div', {class: 'live-group'}, [
        element('h4', {}, title),
        element('dl', {class: 'live'}, rows.map(([caption, key, value]) => element('div', {}, [
            element('dt', {}, caption), element('dd', {'data-live': key}, String(value ?? ''))]))),
    ]));
    nodes.push(element('p', {'data-live': 'findings'},
                       findings.length ? `Findings: ${findings.join(', ')}` : 'Findings: none'));
    container.replaceChildren(...nodes);
}

// The events of each minute of the capture, as the capture window plots them; the
// minute in progress is the last point.
export class LiveRateChart {
    #holder;
    #chart = null;

    constructor(holder) {
        this.#holder = holder;
    }

    show(eventsPerMinute) {
        const counts = eventsPerMinute ?? [];
        const data = [counts.map((_, minute) => minute), counts];
        if (this.#chart === null) {
            this.#chart = new uPlot({
                width: Math.max(240, Math.min(this.#holder.clientWidth || 400, 600)),
                height: 160,
                scales: {x: {time: false}},
                axes: [{label: 'minute'}, {label: 'events'}],
                series: [{label: 'minute'}, {label: 'events per minute', stroke: '#1f5fa8',
                                             width: 2, points: {show: true, size: 4}}],
                legend: {show: false},
            }, data, this.#holder);
        } else {
            this.#chart.setData(data);
        }
    }

    clear() {
        this.#chart?.destroy();
        this.#chart = null;
    }
}
