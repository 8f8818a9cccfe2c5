// The page asks only its own server for its own files, and nothing at all once it
// has loaded: a log never leaves the machine.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import {
    foreignRequests,
    goldenDir,
    openPage,
    processLog,
    useSiteAndBrowser,
} from './page-harness.mjs';

const rig = useSiteAndBrowser();

test('no request leaves for another host, and none is made after loading', async () => {
    const {page, requests, errors} = await openPage(rig.browser, rig.server.origin, {setup: () => {
        window.showSaveFilePicker = undefined;
    }});
    const atLoad = [...requests];
    assert.ok(atLoad.some((url) => url.endsWith('/velk.mjs')), 'the module came from the server');
    await processLog(page, join(goldenDir, 'sample-faults-lf.txt'),
                     ['chkEvent', 'chkLifetime', 'chkEventsCsv']);
    for (const tab of ['statistics', 'quality', 'plots', 'review', 'capture'])
        await page.click(`#tab-${tab}`);
    await page.click('#tab-review');
    await page.click('#cmdNextEvent');
    await page.waitForFunction(() => document.querySelector('[data-review-box="txtEventNumber"]').textContent === '1');
    assert.deepEqual(foreignRequests(requests, rig.server.origin), []);
    assert.deepEqual(requests.slice(atLoad.length), []);
    assert.deepEqual(errors, []);
    await page.close();
});
