// The page on a phone-sized screen and from the keyboard: nothing wider than the
// screen but the log's own lines, every control labelled, the sections reached
// by their tabs with the arrow keys.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { goldenDir, openPage, processLog, useSiteAndBrowser } from './page-harness.mjs';

const rig = useSiteAndBrowser();

// The widest right edge of the visible elements, outside the boxes that scroll
// on purpose (the review's view lines and the findings table).
function overflowRight() {
    const scrolling = [...document.querySelectorAll('.record-scroll, .table-scroll')];
    let widest = 0;
    for (const node of document.body.querySelectorAll('*')) {
        if (scrolling.some((box) => box.contains(node)) || node.offsetParent === null)
            continue;
        widest = Math.max(widest, node.getBoundingClientRect().right);
    }
    return widest - document.documentElement.clientWidth;
}

test('on a phone-sized screen every tab fits the width', async () => {
    const {page} = await openPage(rig.browser, rig.server.origin,
                                  {viewport: {width: 390, height: 844, isMobile: true}});
    await processLog(page, join(goldenDir, 'sample-board-replies.txt'));
    for (const tab of ['process', 'statistics', 'quality', 'plots', 'review', 'capture']) {
        await page.click(`#tab-${tab}`);
        assert.ok(await page.evaluate(overflowRight) <= 0.5, `${tab} is wider than the screen`);
    }
    await page.close();
});

test('every control has a label', async () => {
    const {page} = await openPage(rig.browser, rig.server.origin);
    await processLog(page, join(goldenDir, 'sample-faults-lf.txt'));
    const unlabelled = await page.$$eval('input, select, button, output', (nodes) => nodes
        .filter((n) => !(n.labels?.length > 0 || n.getAttribute('aria-label') ||
                         n.getAttribute('aria-labelledby') || n.textContent.trim()))
        .map((n) => n.id || n.outerHTML.slice(0, 80)));
    assert.deepEqual(unlabelled, []);
    await page.close();
});

test('the arrow keys move between the tabs and Tab goes on into the section', async () => {
    const {page} = await openPage(rig.browser, rig.server.origin);
    await page.focus('#tab-process');
    await page.keyboard.press('ArrowRight');
    const shown = await page.evaluate(() => ({
        focused: document.activeElement.id,
        selected: document.querySelector('[aria-selected="true"]').id,
        statisticsHidden: document.getElementById('panel-statistics').hidden,
        processHidden: document.getElementById('panel-process').hidden,
    }));
    assert.deepEqual(shown, {focused: 'tab-statistics', selected: 'tab-statistics',
                             statisticsHidden: false, processHidden: true});
    await page.keyboard.press('End');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'tab-capture');
    await page.keyboard.press('Tab');
    const next = await page.evaluate(() => document.activeElement.closest('[role="tabpanel"]')?.id);
    assert.equal(next, 'panel-capture');
    await page.close();
});
