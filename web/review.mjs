// The Review tab: the desktop's review window in the browser. Each box is an
// element data-review-box="NAME" holding the text the review gives it.

import { element } from './dom.mjs';

const kUnfilledBox = '-';
const kChannels = [1, 2, 3, 4];
const kRuler =
    '######## > FPGAClk  R1 F1 R2 F2 R3 F3 R4 F4 1PPSOff  UTCTime    Date   S Sa T GPSDly';
const kMarkerLegend = '> New Event   - Cont Event   ? Bad Timing   : Header';

// The commands, as the review names them, with their buttons' captions and keys.
export const kReviewCommands = Object.freeze([
    {command: 'R', id: 'cmdNextRecord', caption: 'Next Record', key: 'r'},
    {command: 'D', id: 'cmdNextData', caption: 'Next Data Line', key: 'd'},
    {command: 'E', id: 'cmdNextEvent', caption: 'Next Event', key: 'e'},
    {command: 'H', id: 'cmdNextHeader', caption: 'Next Header Line', key: 'h'},
]);

let nextId = 0;

function box(name, {wide = false, fixed = false} = {}) {
    const classes = ['figure', wide ? 'wide' : '', fixed ? 'fixed' : ''].filter(Boolean);
    return element('output', {'data-review-box': name, class: classes.join(' ')}, kUnfilledBox);
}

// A caption above its box (or boxes), as the window lays them out.
function labelled(caption, boxes, hint) {
    const id = `review-caption-${nextId++}`;
    for (const b of boxes)
        b.setAttribute('aria-labelledby', id);
    const children = [element('span', {id, class: 'stat-caption'}, caption),
                      element('span', {class: 'stat-values'}, boxes)];
    if (hint)
        children.push(element('span', {class: 'hint fixed'}, hint));
    return element('div', {class: 'review-field'}, children);
}

function group(title, children) {
    const id = `review-group-${nextId++}`;
    return element('section', {class: 'review-group', 'aria-labelledby': id},
                   [element('h3', {id}, title), ...children]);
}

function setupGroup() {
    return group('Setup Data', [element('div', {class: 'review-fields'}, [
        labelled('DAQ Serial Number', [box('txtSerialNumber')]),
        labelled('Channels Enabled', kChannels.map((n) => box(`txtChEnable${n}`))),
        labelled('Coinc', [box('txtCoincidenceLevel')]),
        labelled('Veto', [box('txtVetoEnabled')]),
        labelled('PreTrig (ns)', [box('txtPreTrigWindow')]),
        labelled('Gate', [box('txtGateWindow')]),
        labelled('Post', [box('txtPostTrigWindow')]),
        labelled('Beginning Date/Time UTC',
                 [box('txtBeginDate', {fixed: true}), box('txtBeginTime', {fixed: true})],
                 'DDMMYY HHMMSS.ddd'),
    ])]);
}

function lineGroup() {
    const counters = [['Line #', 'txtLineNumber'], ['Hdr lns', 'txtHeaderNumber'],
                      ['Data lns', 'txtDataNumber'], ['Events', 'txtEventNumber']];
    const rows = counters.map(([caption, name], i) => {
        const id = `review-caption-${nextId++}`;
        return element('div', {class: 'record-row'}, [
            element('span', {id, class: 'stat-caption'}, caption),
            element('output', {'data-review-box': name, class: 'figure', 'aria-labelledby': id},
                    kUnfilledBox),
            element('output', {'data-review-box': `Record${i + 1}`, class: 'record',
                               'aria-label': `View line ${i + 1}`}, kUnfilledBox),
        ]);
    });
    return group('Line Data', [
        element('div', {class: 'record-scroll'}, [
            element('div', {class: 'record-row ruler'}, [
                element('span', {class: 'stat-caption'}, ''), element('span', {}, ''),
                element('span', {class: 'record', 'aria-hidden': 'true'}, kRuler)]),
            ...rows,
        ]),
        element('p', {class: 'legend fixed'}, kMarkerLegend),
        element('div', {class: 'review-fields'}, [
            labelled('New Event', [box('txtEventNew')]),
            labelled('Good Data', [box('txtGoodData')]),
            labelled('Data Record', [box('txtDataRecord')]),
        ]),
    ]);
}

function eventGroup() {
    return group('Event Data', [element('div', {class: 'review-fields'}, [
        labelled('Event Clock', [box('txtEventClock')]),
        labelled('UTC Date', [box('txtUTCDate', {fixed: true})], 'DDMMYY'),
        labelled('UTC Time', [box('txtUTCTime', {fixed: true})], 'HHMMSS.ddd'),
        labelled('Elapsed seconds', [box('txtElapsedSeconds')]),
        labelled('1PPS Offset', [box('txtPPSOffset')]),
        labelled('GPS Status', [box('txtGPSStatus')]),
        labelled('GPS Sats', [box('txtGPSSats')]),
        labelled('GPS Time Status', [box('txtGPSTimingStatus')]),
        labelled('GPS Delay', [box('txtGPSDelay')]),
    ])]);
}

function channelGroup() {
    const rows = [['Trigger-RE', 'txtChTrig'], ['TMC Time to RE', 'txtChTime'],
                  ['TMC TOT', 'txtChTOT']];
    const head = element('tr', {}, [element('td', {}, ''),
                                    ...kChannels.map((n) => element('th', {scope: 'col'},
                                                                    `Ch ${n}`))]);
    const body = rows.map(([caption, name]) => element('tr', {}, [
        element('th', {scope: 'row'}, caption),
        ...kChannels.map((n) => element('td', {}, box(`${name}${n}`))),
    ]));
    return group('Channel Trigger Data', [
        element('div', {class: 'review-fields'}, [labelled('FPGA Clock', [box('txtFPGAClock')])]),
        element('table', {class: 'channel-table'}, [element('thead', {}, head),
                                                    element('tbody', {}, body)]),
    ]);
}

// The review's view: its command buttons and groups; onCommand(letter) is called
// for a button, onRestart() for starting again from the first line.
export function buildReview(container, {onCommand, onRestart}) {
    const buttons = kReviewCommands.map(({command, id, caption, key}) => {
        const button = element('button', {type: 'button', id, disabled: true,
                                          'aria-keyshortcuts': key.toUpperCase(),
                                          title: `${caption} (key ${key.toUpperCase()})`},
                               caption);
        button.addEventListener('click', () => onCommand(command));
        return button;
    });
    // The window's access keys: R, D, E and H step while the review is shown.
    document.addEventListener('keydown', (event) => {
        if (event.ctrlKey || event.altKey || event.metaKey || container.closest('[hidden]') ||
            event.target.matches('input, select, textarea'))
            return;
        const at = kReviewCommands.findIndex(({key}) => key === event.key.toLowerCase());
        if (at < 0 || buttons[at].disabled)
            return;
        event.preventDefault();
        buttons[at].click();
    });
    const restart = element('button', {type: 'button', id: 'cmdReviewRestart', disabled: true},
                            'Start again');
    restart.addEventListener('click', onRestart);
    container.append(
        element('div', {class: 'command-row', role: 'toolbar', 'aria-label': 'Review commands'},
                [...buttons, restart]),
        element('div', {class: 'review-field'}, [
            element('span', {class: 'stat-caption', id: 'review-file'}, 'File'),
            element('output', {'data-review-box': 'txtFilPath', class: 'figure wide',
                               'aria-labelledby': 'review-file'}, kUnfilledBox)]),
        setupGroup(), lineGroup(), eventGroup(), channelGroup());
    return [...buttons, restart];
}

export function showReviewBoxes(container, boxes) {
    for (const node of container.querySelectorAll('[data-review-box]')) {
        const text = boxes?.[node.dataset.reviewBox];
        if (text !== undefined)
            node.textContent = text;
    }
}
