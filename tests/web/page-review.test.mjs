// Stepping the page's review shows, after each command, the texts the review
// window shows (tests/data/golden/review-small.steps.json).

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { goldenDir, openPage, pageBoxes, useSiteAndBrowser } from './page-harness.mjs';

// The golden file's letters; L closes the review and opens it again.
const kButtons = {R: '#cmdNextRecord', D: '#cmdNextData', E: '#cmdNextEvent',
                  H: '#cmdNextHeader', L: '#cmdReviewRestart'};

const rig = useSiteAndBrowser();

test('each review step shows the review window\'s texts', async () => {
    const steps = JSON.parse(readFileSync(join(goldenDir, 'review-small.steps.json'), 'utf8'));
    const {page} = await openPage(rig.browser, rig.server.origin);
    await (await page.$('#fileInput')).uploadFile(join(goldenDir, 'review-small.txt'));
    await page.click('#tab-review');
    for (const [index, step] of steps.entries()) {
        const button = await page.waitForSelector(`${kButtons[step.command]}:not([disabled])`);
        await button.click();
        await page.waitForSelector('#reviewView:not([data-busy])');
        const shown = await pageBoxes(page, 'data-review-box');
        assert.deepEqual(shown, step.boxes, `step ${index + 1} (${step.command})`);
    }
    await page.close();
});

test('the keys R, D, E and H step the review as its buttons do', async () => {
    const steps = JSON.parse(readFileSync(join(goldenDir, 'review-small.steps.json'), 'utf8'));
    const {page} = await openPage(rig.browser, rig.server.origin);
    await (await page.$('#fileInput')).uploadFile(join(goldenDir, 'review-small.txt'));
    await page.click('#tab-review');
    await page.waitForSelector('#cmdNextRecord:not([disabled])');
    await page.focus('#cmdNextRecord');
    for (const [index, step] of steps.slice(0, 18).entries()) {
        await page.keyboard.press(step.command.toLowerCase());
        await page.waitForSelector('#reviewView:not([data-busy])');
        assert.deepEqual(await pageBoxes(page, 'data-review-box'), step.boxes,
                         `step ${index + 1} (${step.command})`);
    }
    await page.close();
});

test('Enter on a review button steps again and again, the focus staying on it', async () => {
    const {page} = await openPage(rig.browser, rig.server.origin);
    await (await page.$('#fileInput')).uploadFile(join(goldenDir, 'review-small.txt'));
    await page.click('#tab-review');
    await page.waitForSelector('#cmdNextEvent:not([disabled])');
    await page.focus('#cmdNextEvent');
    for (const events of ['1', '2', '3']) {
        await page.keyboard.press('Enter');
        await page.waitForFunction((n) => document.querySelector(
            '[data-review-box="txtEventNumber"]').textContent === n, {timeout: 5000}, events);
    }
    assert.equal(await page.evaluate(() => document.activeElement.id), 'cmdNextEvent');
    await page.close();
});
