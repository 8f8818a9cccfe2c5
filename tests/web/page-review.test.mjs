// Stepping the page's review shows, after each command, the texts the review
// window shows (tests/data/golden/review-small.steps.json).

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { goldenDir, launchBrowser, openPage, pageBoxes, startServer } from './page-harness.mjs';

// The golden file's letters; L closes the review and opens it again.
const kButtons = {R: '#cmdNextRecord', D: '#cmdNextData', E: '#cmdNextEvent',
                  H: '#cmdNextHeader', L: '#cmdReviewRestart'};

let server;
let browser;
before(async () => {
    server = await startServer();
    browser = await launchBrowser();
});
after(async () => {
    await browser?.close();
    await server?.close();
});

test('each review step shows the review window\'s texts', async () => {
    const steps = JSON.parse(readFileSync(join(goldenDir, 'review-small.steps.json'), 'utf8'));
    const {page} = await openPage(browser, server.origin);
    await (await page.$('#fileInput')).uploadFile(join(goldenDir, 'review-small.txt'));
    await page.click('#tab-review');
    for (const [index, step] of steps.entries()) {
        const button = await page.waitForSelector(`${kButtons[step.command]}:not([disabled])`);
        await button.click();
        await page.waitForSelector('#cmdNextRecord:not([disabled])');
        const shown = await pageBoxes(page, 'data-review-box');
        assert.deepEqual(shown, step.boxes, `step ${index + 1} (${step.command})`);
    }
    await page.close();
});
