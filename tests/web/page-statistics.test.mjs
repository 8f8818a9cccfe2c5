// The page's Statistics and Quality tabs show what velk-batch --json says of the
// same log, and a finding's button processes the log again with its correction.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { batchJson, goldenDir, launchBrowser, loggen, openPage, pageBoxes, processLog,
         startServer, tempDir } from './page-harness.mjs';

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
    let server;
    let browser;
    let scratch;
    before(async () => {
        server = await startServer();
        browser = await launchBrowser();
        scratch = tempDir();
    });
    after(async () => {
        await browser?.close();
        await server?.close();
        scratch?.remove();
    });

    for (const name of kGoldenLogs) {
        test(`${name}: every statistics box and finding is velk-batch's`, async () => {
            const {page} = await openPage(browser, server.origin);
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
        const {page} = await openPage(browser, server.origin);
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
        const {page} = await openPage(browser, server.origin);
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
        const {page} = await openPage(browser, server.origin);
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

    test('"Apply and process again" sets the correction and shows the new pass', async () => {
        const log = join(scratch.dir, 'unlocked.txt');
        writeFileSync(log, loggen(['--events', '400', '--seed', '5', '--quirks=gps-unlocked']));
        const {page} = await openPage(browser, server.origin);
        await processLog(page, log);
        const before = batchJson(scratch.dir, 'unlocked.txt');
        assert.ok(before.quality.some((f) => f.code === 'gps-unlocked'), 'the log has the finding');
        await page.click('#tab-quality');
        const apply = await page.waitForSelector('tr[data-code="gps-unlocked"] button.apply');
        await page.evaluate(() => delete document.body.dataset.result);
        await apply.click();
        await page.waitForFunction(() => document.body.dataset.result === 'shown');
        assert.equal(await page.$eval('#chkAcceptUnlockedGps', (box) => box.checked), true);
        const afterFix = batchJson(scratch.dir, 'unlocked.txt', ['--accept-unlocked-gps']);
        assert.notDeepEqual(afterFix.boxes, before.boxes);
        assert.deepEqual(await pageBoxes(page, 'data-box'), afterFix.boxes);
        assert.equal(await page.$('tr[data-code="gps-unlocked"] button.apply'), null,
                     'a correction that is on is not offered again');
        await page.close();
    });
});
