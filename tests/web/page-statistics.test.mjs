// The page's Statistics and Quality tabs show what velk-batch --json says of the
// same log, and a finding's button processes the log again with its correction.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import {
    batchJson,
    goldenDir,
    loggen,
    openPage,
    pageBoxes,
    processLog,
    useSiteAndBrowser,
} from './page-harness.mjs';

const kGoldenLogs = ['sample-crlf.txt', 'sample-faults-lf.txt', 'sample-board-replies.txt'];

async function findings(page) {
    return page.$$eval('#tblFindings tbody tr', (rows) => rows.map((row) => ({
        code: row.cells[0].textContent,
        count: Number(row.cells[1].textContent),
        first_line: Number(row.cells[2].textContent),
    })));
}

function jsonFindings(json) {
    return json.quality.map(({code, count, first_line}) => ({code, count, first_line}));
}

describe('the statistics of a log opened in the page', () => {
    const rig = useSiteAndBrowser({scratch: true});

    for (const name of kGoldenLogs) {
        test(`${name}: every statistics box and finding is velk-batch's`, async () => {
            const {page} = await openPage(rig.browser, rig.server.origin);
            await processLog(page, join(goldenDir, name));
            const json = batchJson(goldenDir, name);
            const shown = await pageBoxes(page, 'data-box');
            assert.deepEqual(shown, json.boxes);
            assert.deepEqual(await findings(page), jsonFindings(json));
            await page.close();
        });
    }

    test('a log dropped on the page is the one processed', async () => {
        const name = 'sample-board-replies.txt';
        const {page} = await openPage(rig.browser, rig.server.origin);
        const bytes = readFileSync(join(goldenDir, name)).toString('base64');
        await page.evaluate((base64, fileName) => {
            const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
            const dropped = new DataTransfer();
            dropped.items.add(new File([data], fileName));
            document.querySelector('footer').dispatchEvent(
                new DragEvent('drop', {dataTransfer: dropped, bubbles: true, cancelable: true}));
        }, bytes, name);
        await page.waitForSelector('#cmdProcess:not([disabled])');
        await page.click('#cmdProcess');
        await page.waitForFunction(() => document.body.dataset.result === 'shown');
        assert.deepEqual(await pageBoxes(page, 'data-box'), batchJson(goldenDir, name).boxes);
        await page.close();
    });

    test('the limits and a correction typed in the form reach the pass', async () => {
        const {page} = await openPage(rig.browser, rig.server.origin);
        await page.$eval('#txtMinimumLifetime', (box) => (box.value = '300'));
        await page.$eval('#txtMaximumLifetime', (box) => (box.value = '8000'));
        await processLog(page, join(goldenDir, 'sample-faults-lf.txt'), ['chkFixTime']);
        const json = batchJson(goldenDir, 'sample-faults-lf.txt',
                               ['--min', '300', '--max', '8000', '--fix-time']);
        assert.deepEqual(await pageBoxes(page, 'data-box'), json.boxes);
        const fitText = await page.$eval('[data-plot="lifetime"] figcaption p', (c) => c.textContent);
        assert.equal(fitText, json.analysis.fit.text);
        await page.close();
    });

    test('a refused limit is told, and nothing is shown as if processed', async () => {
        const {page} = await openPage(rig.browser, rig.server.origin);
        await page.$eval('#txtMinimumLifetime', (box) => (box.value = '9000'));
        await page.$eval('#txtMaximumLifetime', (box) => (box.value = '100'));
        await page.$('#fileInput').then((input) => input.uploadFile(join(goldenDir, 'sample-crlf.txt')));
        await page.waitForSelector('#cmdProcess:not([disabled])');
        await page.click('#cmdProcess');
        await page.waitForFunction(() => /not processed/.test(document.getElementById('lblMessage').textContent));
        const message = await page.$eval('#lblMessage', (m) => m.textContent);
        assert.match(message, /"Minimum"/);
        assert.equal(await page.$eval('body', (b) => b.dataset.result ?? ''), '');
        await page.close();
    });

    // Each correction a finding names, the log that has the finding, and how the
    // form shows the correction once its button was clicked.
    const kCorrectionCases = [
        {code: 'gps-unlocked', quirks: 'gps-unlocked', args: ['--accept-unlocked-gps'],
         control: ['#chkAcceptUnlockedGps', 'checked', true]},
        {code: 'time-backwards', quirks: 'pps-glitch', args: ['--fix-time'],
         control: ['#chkFixTime', 'checked', true]},
        {code: 'timing-status', quirks: 'old-board', args: ['--old-board'],
         control: ['#chkOldBoard', 'checked', true]},
        {code: 'no-gate', quirks: null, args: ['--gate', '640'],
         control: ['#txtDefaultGate', 'value', '640']},
    ];

    // A generated log; without quirks, with its gate lines left out, so that it sets none.
    function correctionLog({code, quirks}) {
        const generated = loggen(['--events', '400', '--seed', '5',
                                  ...(quirks ? [`--quirks=${quirks}`] : [])]);
        const text = generated.toString('latin1');
        const log = quirks ? text : text.split(/(?<=\n)/).filter((l) => !/gate/i.test(l)).join('');
        const name = `${code}.txt`;
        writeFileSync(join(rig.scratch.dir, name), Buffer.from(log, 'latin1'));
        return name;
    }

    for (const correction of kCorrectionCases) {
        test(`"Apply and process again" on ${correction.code} sets its correction`, async () => {
            const name = correctionLog(correction);
            const {page} = await openPage(rig.browser, rig.server.origin);
            await processLog(page, join(rig.scratch.dir, name));
            const before = batchJson(rig.scratch.dir, name);
            assert.ok(before.quality.some((f) => f.code === correction.code), 'the log has it');
            await page.click('#tab-quality');
            const button = `tr[data-code="${correction.code}"] button.apply`;
            const apply = await page.waitForSelector(button);
            await page.evaluate(() => delete document.body.dataset.result);
            await apply.click();
            await page.waitForFunction(() => document.body.dataset.result === 'shown');
            const [control, property, value] = correction.control;
            assert.equal(await page.$eval(control, (c, p) => c[p], property), value);
            const afterFix = batchJson(rig.scratch.dir, name, correction.args);
            assert.ok(afterFix.corrections.length > 0, 'the correction changes the pass');
            assert.deepEqual(await pageBoxes(page, 'data-box'), afterFix.boxes);
            assert.deepEqual(await findings(page), jsonFindings(afterFix));
            const applied = await page.$eval('#lblCorrections', (c) => c.textContent);
            assert.equal(applied, `Corrections applied: ${afterFix.corrections.join('; ')}.`);
            assert.equal(await page.$(button), null, 'a correction that is on is not offered again');
            await page.close();
        });
    }
});
