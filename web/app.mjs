// The VELK page: opens a log, runs one pass over it slice by slice, and shows
// the statistics, findings, plots, review and capture of the desktop windows.

import { loadVelk } from './velk.mjs';
import { CapturePanel } from './capture-panel.mjs';
import { byId } from './dom.mjs';
import { canPickFiles, kOutputs, openOutputs, pickOutputFile, showDownloads } from './outputs.mjs';
import { Plots } from './plots.mjs';
import { showQuality } from './quality.mjs';
import { buildReview, showReviewBoxes } from './review.mjs';
import { buildStatistics, qualitySummary, showStatistics } from './statistics.mjs';
import { setupTabs } from './tabs.mjs';

// Fed to the pass at a time: some 40 ms of work each, few enough turns of the event
// loop that reading the file costs little, short enough that Cancel answers at once.
const kSliceBytes = 1 << 23;
const kProgressEveryMs = 100;  // how often the progress is drawn
const kSuggestedGateNs = 640;  // the gate boards are usually set to

const page = {
    velk: null,
    file: null,
    running: null,       // the AbortController of the pass running
    lastOptions: null,   // the options of the last pass, for its findings' buttons
    handles: {},         // picked output files, by kind
    review: null,
    plots: null,
    reviewButtons: [],
};

const kOutputBoxes = {events: 'chkEvent', lifetimes: 'chkLifetime', csv: 'chkEventsCsv'};

// A line under the form: what went wrong (in red), or what was done.
function message(text, {done = false} = {}) {
    const line = byId('lblMessage');
    line.textContent = text;
    line.classList.toggle('done', done);
}

function setProgress(fraction, text) {
    const bar = byId('progressBar');
    if (fraction === null)
        bar.removeAttribute('value');
    else
        bar.value = fraction;
    byId('progressText').textContent = text;
}

// The options as velk-batch takes them; the module checks them as velk-batch does.
function readOptions() {
    const options = {
        min: byId('txtMinimumLifetime').value.trim(),
        max: byId('txtMaximumLifetime').value.trim(),
        acceptUnlockedGps: byId('chkAcceptUnlockedGps').checked,
        fixTime: byId('chkFixTime').checked,
        oldBoard: byId('chkOldBoard').checked,
        name: page.file.name,
    };
    const gate = byId('txtDefaultGate').value.trim();
    if (gate !== '')
        options.gate = gate;
    const clock = byId('txtClockHz').value.trim();
    if (clock !== '')
        options.clockHz = clock;
    for (const [kind, box] of Object.entries(kOutputBoxes)) {
        if (byId(box).checked)
            options[kind] = true;
    }
    return options;
}

// velk-batch's sentence, with its options named by this page's controls.
function pageSentence(text) {
    const names = [['--min', 'Minimum'], ['--max', 'Maximum'],
                   ['--gate', 'Gate window (ns) when the log sets none'],
                   ['--clock-hz', 'Board clock (Hz)']];
    let sentence = String(text).replace(/^velk-batch:\s*/, '');
    for (const [option, caption] of names)
        sentence = sentence.replace(new RegExp(`${option}(?![\\w-])`, 'g'), `"${caption}"`);
    sentence = sentence.charAt(0).toUpperCase() + sentence.slice(1);
    return /[.!?]$/.test(sentence) ? sentence : `${sentence}.`;
}

function chosenOutputs(options) {
    return kOutputs.map((o) => o.kind).filter((kind) => options[kind]);
}

// Where the browser can write files, each output goes to a file the user picks
// before the pass; false when the user closed a picker.
async function pickOutputs(kinds) {
    if (!canPickFiles())
        return true;
    for (const output of kOutputs.filter((o) => kinds.includes(o.kind))) {
        if (page.handles[output.kind])
            continue;
        const handle = await pickOutputFile(output, page.file.name);
        if (handle === null)
            return false;
        page.handles[output.kind] = handle;
    }
    return true;
}

function setRunning(running) {
    for (const id of ['cmdProcess', 'fileInput', 'chkEvent', 'chkEventsCsv', 'chkLifetime',
                      'txtMinimumLifetime', 'txtMaximumLifetime', 'txtDefaultGate', 'txtClockHz',
                      'chkAcceptUnlockedGps', 'chkFixTime', 'chkOldBoard'])
        byId(id).disabled = running;
    byId('cmdCancel').disabled = !running;
    for (const button of document.querySelectorAll('button.apply'))
        button.disabled = running;
}

function showCounters(result) {
    const counters = result?.counters ?? {};
    byId('txtRecordsRead').textContent = String(counters.RecordsRead ?? 0);
    byId('txtEventsWritten').textContent =
        page.lastOptions?.events ? String(counters.EventsWritten ?? 0) : '-';
    byId('txtLifetimesWritten').textContent =
        page.lastOptions?.lifetimes ? String(counters.LifetimesWritten ?? 0) : '-';
}

// Draws the pass's progress, at most every kProgressEveryMs.
function progressDrawer() {
    let lastDrawn = 0;
    return ({bytes, lines, fraction}) => {
        const now = performance.now();
        if (now - lastDrawn < kProgressEveryMs)
            return;
        lastDrawn = now;
        const percent = fraction === null ? '' : `${Math.round(100 * fraction)} %, `;
        setProgress(fraction, `${percent}${lines} lines, ${bytes} bytes`);
    };
}

// One pass over the chosen log, read a slice at a time between which the page
// stays responsive; Cancel stops it between two slices.
async function runPass() {
    if (page.running || !page.file || !page.velk)
        return;
    const options = readOptions();
    const kinds = chosenOutputs(options);
    message('');
    let picked;
    try {
        picked = await pickOutputs(kinds);
    } catch (error) {
        message(`The output files could not be chosen: ${error.message}`);
        return;
    }
    if (!picked) {
        message('No file was chosen for an output, so the log was not processed.');
        return;
    }
    const run = new AbortController();
    const started = performance.now();
    page.running = run;
    setRunning(true);
    let outputs = null;
    try {
        const file = page.file;
        outputs = await openOutputs(kinds, page.handles);
        setProgress(0, 'Reading…');
        let tables = null;
        const result = await page.velk.analyse(file, options, {
            ...outputs.hooks,
            progress: progressDrawer(),
            plots: (t) => (tables = t),
            signal: run.signal,
            sliceBytes: kSliceBytes,
        });
        const blobs = await outputs.finish();
        page.lastOptions = options;
        // For the benchmark: the time of the pass, from the click to the result.
        document.body.dataset.passMs = String(performance.now() - started);
        setProgress(1, 'Done');
        showResult(result, tables, options);
        showDownloads(byId('downloads'), blobs, page.handles, file.name);
        message(`${file.name}: ${result.counters?.RecordsRead ?? 0} lines read. ` +
                'The figures are in Statistics, Quality and Plots.', {done: true});
    } catch (error) {
        await outputs?.abandon();
        if (error?.name === 'AbortError') {
            setProgress(0, 'Cancelled');
            message('Cancelled: the log was not read to its end, and no output file was written.');
        } else {
            setProgress(0, 'Not processed');
            message(`${pageSentence(error?.message ?? error)} The log was not processed.`);
        }
    } finally {
        page.running = null;
        setRunning(false);
    }
}

function showResult(result, tables, options) {
    document.body.dataset.result = 'shown';
    showCounters(result);
    showStatistics(byId('statisticsGroups'), result.boxes);
    byId('lblQualitySummary').textContent = qualitySummary((result.quality ?? []).length);
    showQuality({heading: byId('lblQualityHeading'), table: byId('tblFindings'),
                 corrections: byId('lblCorrections')},
                result, options, applyCorrection);
    byId('lblPlots').textContent = '';
    page.plots.show(tables, result.analysis?.fit?.text ?? '');
}

// A finding's button: the correction is set in the form, as the user would, and
// the log is processed again with it and the same outputs.
function applyCorrection(remedy) {
    if (remedy === 'gate') {
        const box = byId('txtDefaultGate');
        if (box.value.trim() === '')
            box.value = String(kSuggestedGateNs);
    } else {
        byId({acceptUnlockedGps: 'chkAcceptUnlockedGps', fixTime: 'chkFixTime',
              oldBoard: 'chkOldBoard'}[remedy]).checked = true;
    }
    runPass();
}

function chooseFile(file) {
    if (!file || page.running)
        return;
    page.file = file;
    page.handles = {};
    closeReview();
    byId('inputName').textContent = `${file.name} (${file.size} bytes)`;
    byId('lblReview').textContent = `Review of ${file.name}: step through it with the buttons.`;
    // As the review window shows a log it has loaded: its name, and nothing read yet.
    showReviewBoxes(byId('reviewView'), {txtFilPath: file.name});
    for (const button of page.reviewButtons)
        button.disabled = !page.velk;
    byId('cmdProcess').disabled = !page.velk;
    setProgress(0, 'Ready');
    message('');
}

// The review reads the log in a pass of its own, opened at its first command.
async function reviewSession() {
    if (page.review === null) {
        const file = page.file;
        const bytes = new Uint8Array(await file.arrayBuffer());
        if (page.file !== file)
            throw new Error('another log was chosen meanwhile; step again.');
        page.review = page.velk.openReview(bytes, file.name);
    }
    return page.review;
}

function closeReview() {
    page.review?.dispose();
    page.review = null;
    showReviewBoxes(byId('reviewView'), Object.fromEntries(
        [...document.querySelectorAll('[data-review-box]')].map((n) => [n.dataset.reviewBox, '-'])));
}

// One review command at a time. The buttons stay enabled, so that the focus stays
// on the one pressed and Enter or Space presses it again; the view is marked busy.
async function withReviewBusy(work) {
    const view = byId('reviewView');
    if (!page.file || !page.velk || view.dataset.busy)
        return;
    view.dataset.busy = 'true';
    try {
        await work();
    } catch (error) {
        byId('lblReview').textContent = `The review stopped: ${error.message}`;
    } finally {
        delete view.dataset.busy;
    }
}

function runReviewCommand(command) {
    return withReviewBusy(async () => {
        const review = await reviewSession();
        const step = review.run(command);
        showReviewBoxes(byId('reviewView'), step?.boxes ?? review.boxes());
    });
}

// As closing the review window and opening it again: from the first line.
function restartReview() {
    return runReviewCommand('L');
}

function setupFileInput() {
    byId('fileInput').addEventListener('change', (event) => chooseFile(event.target.files[0]));
    byId('processForm').addEventListener('submit', (event) => {
        event.preventDefault();
        runPass();
    });
    byId('cmdPrintWindow').addEventListener('click', () => window.print());
    byId('cmdCancel').addEventListener('click', () => {
        page.running?.abort();
    });
    // A drop anywhere on the page opens the log; the browser would otherwise open it.
    document.addEventListener('dragover', (event) => {
        event.preventDefault();
        document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', (event) => {
        event.preventDefault();
        document.body.classList.remove('dragging');
        chooseFile(event.dataTransfer?.files?.[0]);
    });
    for (const box of Object.values(kOutputBoxes))
        byId(box).addEventListener('change', () => {
            page.handles = {};
        });
}

async function start() {
    setupTabs(byId('tabs'));
    buildStatistics(byId('statisticsGroups'));
    page.reviewButtons = buildReview(byId('reviewView'),
                                     {onCommand: runReviewCommand, onRestart: restartReview});
    page.plots = new Plots(byId('plotGrid'), byId('lblPlots'));
    setupFileInput();
    try {
        page.velk = await loadVelk();
        setProgress(0, 'Choose a log');
    } catch (error) {
        setProgress(0, 'Not available');
        message(`The analysis module could not be loaded: ${error.message}`);
    }
    new CapturePanel(page.velk, (file) => {
        chooseFile(file);
        document.getElementById('tab-process').click();
        runPass();
    });
    if (page.file)
        chooseFile(page.file);
    document.body.dataset.ready = page.velk ? 'true' : 'failed';
}

start();
