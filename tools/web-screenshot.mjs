// The README's picture of the page: headless Chromium at 1280x720, a golden log
// processed, the Statistics tab shown.
//   node tools/web-screenshot.mjs [OUTPUT.png]   (after bash tools/web.sh build)

import { join } from 'node:path';

import { goldenDir, launchBrowser, openPage, processLog, repoRoot,
         startServer } from '../tests/web/page-harness.mjs';

const output = process.argv[2] ?? join(repoRoot, 'docs', 'web.png');
const server = await startServer();
const browser = await launchBrowser();
try {
    const {page} = await openPage(browser, server.origin);
    await processLog(page, join(goldenDir, 'sample-faults-lf.txt'));
    await page.click('#tab-statistics');
    await page.evaluate(() => document.activeElement?.blur());
    await page.screenshot({path: output});
    console.log(`wrote ${output}`);
} finally {
    await browser.close();
    await server.close();
}
