// The page's output files are velk-batch's, byte for byte: as downloads where the
// browser cannot write a picked file, and streamed to the picked files where it can.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';

import { loggen, nativeTool, openPage, processLog, useSiteAndBrowser } from './page-harness.mjs';

const kOutputs = [
    {kind: 'events', option: '--events', box: 'chkEvent', file: 'log.events.txt'},
    {kind: 'lifetimes', option: '--lifetimes', box: 'chkLifetime', file: 'log.lifetimes.txt'},
    {kind: 'csv', option: '--csv', box: 'chkEventsCsv', file: 'log.events.csv'},
];

// A browser without file pickers: the outputs become download links.
function withoutPickers() {
    window.showSaveFilePicker = undefined;
}

// Pickers whose files keep what is written to them, chunk by chunk, in the page.
function withRecordingPickers() {
    window.pickedFiles = {};
    window.showSaveFilePicker = async ({suggestedName}) => ({
        name: suggestedName,
        async createWritable() {
            const chunks = (window.pickedFiles[suggestedName] = []);
            return new WritableStream({write(chunk) {
                chunks.push(Array.from(new Uint8Array(chunk)));
            }});
        },
    });
}

// Resolves when the browser has finished the next download.
function nextDownload(cdp) {
    return new Promise((resolve, reject) => {
        const seen = (event) => {
            if (event.state === 'inProgress')
                return;
            cdp.off('Browser.downloadProgress', seen);
            if (event.state === 'completed')
                resolve();
            else
                reject(new Error(`the download ended ${event.state}`));
        };
        cdp.on('Browser.downloadProgress', seen);
    });
}

describe('the output files of the page', () => {
    const rig = useSiteAndBrowser({scratch: true});
    let log;
    const expected = {};
    before(async () => {
        log = join(rig.scratch.dir, 'log.txt');
        writeFileSync(log, loggen(['--events', '3000', '--seed', '11', '--quirks', '--faults']));
        // The bare name, as the page names the log in the files' headings.
        const args = kOutputs.flatMap((o) => [o.option, `batch-${o.file}`]);
        execFileSync(nativeTool('velk-batch'), [...args, 'log.txt'], {cwd: rig.scratch.dir});
        for (const o of kOutputs)
            expected[o.kind] = readFileSync(join(rig.scratch.dir, `batch-${o.file}`));
    });

    test('downloaded outputs equal velk-batch\'s files', async () => {
        const {page} = await openPage(rig.browser, rig.server.origin, {setup: withoutPickers});
        const downloads = join(rig.scratch.dir, 'downloads');
        const cdp = await page.createCDPSession();
        await cdp.send('Browser.setDownloadBehavior',
                       {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
        await processLog(page, log, kOutputs.map((o) => o.box));
        for (const o of kOutputs) {
            assert.ok(expected[o.kind].length > 0, `velk-batch wrote ${o.kind}`);
            const downloaded = nextDownload(cdp);
            await page.click(`a[data-output="${o.kind}"]`);
            await downloaded;
            assert.ok(readFileSync(join(downloads, o.file)).equals(expected[o.kind]),
                      `${o.file} differs`);
        }
        await page.close();
    });

    test('outputs streamed to picked files equal velk-batch\'s files', async () => {
        const {page} = await openPage(rig.browser, rig.server.origin, {setup: withRecordingPickers});
        await processLog(page, log, kOutputs.map((o) => o.box));
        const picked = await page.evaluate(() => window.pickedFiles);
        for (const o of kOutputs) {
            assert.ok(picked[o.file], `${o.file} was picked`);
            const bytes = Buffer.from(picked[o.file].flat());
            assert.ok(bytes.equals(expected[o.kind]), `${o.file} differs`);
        }
        assert.equal(await page.$('a[data-output]'), null, 'no download is offered as well');
        await page.close();
    });

    test('Cancel stops the pass: no result, no output, and the form is ready again', async () => {
        const big = join(rig.scratch.dir, 'big.txt');
        writeFileSync(big, loggen(['--lines', '1000000', '--seed', '2']));
        const {page} = await openPage(rig.browser, rig.server.origin, {setup: withoutPickers});
        await (await page.$('#fileInput')).uploadFile(big);
        await page.click('#chkEvent');
        await page.click('#cmdProcess');
        await (await page.waitForSelector('#cmdCancel:not([disabled])')).click();
        await page.waitForSelector('#cmdProcess:not([disabled])');
        assert.match(await page.$eval('#lblMessage', (m) => m.textContent), /^Cancelled/);
        assert.equal(await page.$eval('body', (b) => b.dataset.result ?? ''), '');
        assert.equal(await page.$('a[data-output]'), null);
        await page.close();
    });
});
