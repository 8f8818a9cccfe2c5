// The Statistics tab: the boxes of the desktop's statistics window, in its four
// groups, each box an element data-box="NAME" whose text is the figure.

import { element } from './dom.mjs';

const kNoFigure = '-';
const kChannels = [1, 2, 3, 4];

// [caption, box name(s)]: one row of a group; several names share a caption.
const kSetup = [
    ['File', ['txtFilPath']],
    ['DAQ Serial Number', ['txtSerialNumber']],
    ['Channels Enabled', kChannels.map((n) => `txtChEnable${n}`)],
    ['Coincidence Level', ['txtCoincidenceLevel']],
    ['Veto Enabled', ['txtVetoEnabled']],
    ['PreTrig (ns)', ['txtPreTrigWindow']],
    ['Gate', ['txtGateWindow']],
    ['Post', ['txtPostTrigWindow']],
    ['Beginning Date/Time UTC', ['txtBeginDate', 'txtBeginTime']],
    ['Ending Date/Time UTC', ['txtEndDate', 'TxtEndTime']],
    ['Elapsed seconds', ['txtElapsedSeconds']],
];

const kLines = [
    ['Record Lines Total', ['txtLine0']],
    ['- Header Lines', ['txtLine1']],
    ['= Data Lines', ['txtLine2']],
    ['- Invalid GPS Status', ['txtLine3']],
    ['- No FPGA clock', ['txtLine5']],
    ['- No GPS update', ['txtLine6']],
    ['= Valid Data Lines', ['txtLine7']],
];

const kEvents = [
    ['Events Total', ['txtEvent0']],
    ['- Invalid Event', ['txtEvent1']],
    ['= Valid Events', ['txtEvent2']],
];

const kCoincidences = {
    heads: ['', '%'],
    rows: [...kChannels.map((n) => [`${n}-fold Coincidences`,
                                    [`txtCoincidence${n}`, `txtCoincidencePC${n}`]]),
           ['Total Coincidences', ['txtCoincidence5']]],
};

const kTriggerQuality = [
    ['Triggers Total', ['txtTrig0']],
    ['- Falling Orphans', ['txtTrig1']],
    ['- Falling before Rise', ['txtTrig2']],
    ['- Rising Orphans', ['txtTrig3']],
    ['- Multiple Triggers', ['txtTrig4']],
    ['= Normal Triggers', ['txtTrig5']],
    ['Avg Triggers/event', ['txtAvgTrig']],
];

const kTriggerChannels = {
    heads: ['', '% Difference'],
    rows: [...kChannels.map((n) => [`Ch ${n} Trigger`, [`txtTrig${5 + n}`, `txtDifferencePC${n}`]]),
           ['Total, Avg', ['txtTrig10', 'txtTrigAvg']]],
};

const kEfficiency = {
    heads: ['Events', '% Eff'],
    rows: [...kChannels.map((n) => [`Chnl ${n}`, [`txt3Event${n}`, `txtEffPC${n}`]]),
           ['Total', ['txt3EventTotal']]],
};

// A part is a list of rows, or {heads, rows} for rows of two columns of figures.
const kGroups = [
    {title: 'Setup', parts: [kSetup], flow: true},
    {title: 'Lines, Events and Coincidences', parts: [kLines, kEvents, kCoincidences]},
    {title: 'Triggers', parts: [kTriggerQuality, kTriggerChannels]},
    {
        title: 'Efficiency Studies',
        about: 'Based on all 4 counters stacked. Number of events with one and only one ' +
               'channel missing.',
        parts: [kEfficiency],
    },
];

let nextId = 0;

function figureRow([caption, names]) {
    const id = `stat-caption-${nextId++}`;
    const values = names.map((name) => element('output', {
        'data-box': name,
        'aria-labelledby': id,
        class: name === 'txtFilPath' ? 'figure wide' : 'figure',
    }, kNoFigure));
    return element('div', {class: 'stat-row'}, [
        element('span', {id, class: 'stat-caption'}, caption),
        element('span', {class: 'stat-values'}, values),
    ]);
}

function part(rowsOrTable) {
    const table = Array.isArray(rowsOrTable) ? {rows: rowsOrTable} : rowsOrTable;
    const rows = table.rows.map(figureRow);
    if (table.heads) {
        rows.unshift(element('div', {class: 'stat-row heads', 'aria-hidden': 'true'}, [
            element('span', {class: 'stat-caption'}, ''),
            element('span', {class: 'stat-values'},
                    table.heads.map((head) => element('span', {class: 'head'}, head)))]));
    }
    return element('div', {class: table.heads ? 'stat-part two' : 'stat-part'}, rows);
}

export function buildStatistics(container) {
    for (const group of kGroups) {
        const headingId = `stat-group-${nextId++}`;
        const children = [element('h3', {id: headingId}, group.title)];
        if (group.about)
            children.push(element('p', {class: 'about'}, group.about));
        children.push(...group.parts.map(part));
        container.append(element('section', {class: 'stat-group', 'aria-labelledby': headingId},
                                 children));
    }
}

// The figures of a result ("boxes" of the JSON); a box the result has not is "-".
export function showStatistics(container, boxes) {
    for (const box of container.querySelectorAll('[data-box]'))
        box.textContent = boxes?.[box.dataset.box] ?? kNoFigure;
}

export function qualitySummary(findings) {
    if (findings === 0)
        return '';
    return findings === 1 ? '1 data-quality finding — see Quality'
                          : `${findings} data-quality findings — see Quality`;
}
