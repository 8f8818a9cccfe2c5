// The Quality tab: the findings of the last pass, and for a finding that a
// correction mends, a button that sets the correction and runs the pass again.

import { element } from './dom.mjs';

// The corrections, by the words velk-batch's sentences name them with (which the
// module's sentences are), and the captions of this page's controls for them.
export const kCorrections = Object.freeze([
    {remedy: 'gate', words: '--gate NS', caption: 'Gate window (ns) when the log sets none'},
    {remedy: 'acceptUnlockedGps', words: '--accept-unlocked-gps',
     caption: 'Count data lines without a GPS fix as good'},
    {remedy: 'fixTime', words: '--fix-time', caption: 'Correct GPS time glitches'},
    {remedy: 'oldBoard', words: '--old-board', caption: 'Log of the older board series'},
]);

// The correction a finding's sentence names, or null.
export function correctionOf(finding) {
    return kCorrections.find((c) => finding.message.includes(c.words)) ?? null;
}

// The sentence with the correction named as this page names it.
export function pageMessage(message) {
    let text = message;
    for (const c of kCorrections)
        text = text.split(c.words).join(`"${c.caption}"`);
    return text;
}

function wasOn(remedy, options) {
    return remedy === 'gate' ? Boolean(options.gate) : Boolean(options[remedy]);
}

function findingRow(finding, options, onApply) {
    const correction = correctionOf(finding);
    const action = element('td');
    if (correction && !wasOn(correction.remedy, options)) {
        const apply = element('button', {type: 'button', class: 'apply',
                                         'data-remedy': correction.remedy},
                              'Apply and process again');
        apply.title = `Sets "${correction.caption}" and processes the log again`;
        apply.addEventListener('click', () => onApply(correction.remedy));
        action.append(apply);
    }
    return element('tr', {'data-code': finding.code}, [
        element('td', {class: 'code'}, finding.code),
        element('td', {class: 'number'}, String(finding.count)),
        element('td', {class: 'number'}, String(finding.first_line)),
        element('td', {}, pageMessage(finding.message)),
        action,
    ]);
}

// Fills the tab from a result; options are those the pass ran with.
export function showQuality({heading, table, corrections}, result, options, onApply) {
    const findings = result.quality ?? [];
    heading.textContent = findings.length === 0
        ? 'No data-quality finding: the log looks clean.'
        : 'What is wrong with this log, and what to do:';
    table.tBodies[0].replaceChildren(...findings.map((f) => findingRow(f, options, onApply)));
    table.hidden = findings.length === 0;
    const applied = result.corrections ?? [];
    corrections.textContent = applied.length === 0
        ? 'Corrections applied: none.'
        : `Corrections applied: ${applied.join('; ')}.`;
}
