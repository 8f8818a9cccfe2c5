// The page's pass against native velk-batch on one generated log of about a
// million lines (bash tools/web.sh bench). Prints both times, their ratio (the
// goal: the page within 2x) and the page's peak memory: the JS heap in use and
// the module's WebAssembly memory. Not a test: the numbers depend on the machine.
//   node tools/web-bench.mjs [LINES]

import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { launchBrowser, loggen, nativeTool, openPage, startServer,
         tempDir } from '../tests/web/page-harness.mjs';

const lines = Number(process.argv[2] ?? 1000000);
const scratch = tempDir();
const log = join(scratch.dir, 'bench.txt');

function megabytes(bytes) {
    return `${(bytes / (1 << 20)).toFixed(1)} MiB`;
}

function nativeSeconds() {
    const start = process.hrtime.bigint();
    execFileSync(nativeTool('velk-batch'), ['--json', log], {stdio: ['ignore', 'ignore', 'inherit']});
    return Number(process.hrtime.bigint() - start) / 1e9;
}

// Samples the page's JS heap while the pass runs; the pass's own time is measured
// by the page, from the click to the result.
async function pageRun(page) {
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    let peakHeap = 0;
    let sampling = true;
    const sampler = (async () => {
        while (sampling) {
            const {metrics} = await cdp.send('Performance.getMetrics');
            const heap = metrics.find((m) => m.name === 'JSHeapUsedSize')?.value ?? 0;
            peakHeap = Math.max(peakHeap, heap);
            await new Promise((ok) => setTimeout(ok, 50));
        }
    })();
    await (await page.$('#fileInput')).uploadFile(log);
    await page.waitForSelector('#cmdProcess:not([disabled])');
    await page.click('#cmdProcess');
    await page.waitForFunction(() => document.body.dataset.result === 'shown',
                               {timeout: 600000, polling: 100});
    sampling = false;
    await sampler;
    const timing = await page.evaluate(() => ({
        seconds: Number(document.body.dataset.passMs) / 1000,
        wasm: Number(document.body.dataset.wasmBytes ?? 0),
    }));
    return {...timing, peakHeap};
}

try {
    writeFileSync(log, loggen(['--lines', String(lines), '--seed', '7', '--quirks']));
    const server = await startServer();
    const browser = await launchBrowser();
    try {
        const native = nativeSeconds();
        const {page} = await openPage(browser, server.origin,
                                      {setup: () => (window.showSaveFilePicker = undefined)});
        const web = await pageRun(page);
        console.log(`log: ${lines} lines (velk-loggen --quirks)`);
        console.log(`native velk-batch --json: ${native.toFixed(2)} s`);
        console.log(`page (headless Chromium): ${web.seconds.toFixed(2)} s`);
        console.log(`ratio page/native: ${(web.seconds / native).toFixed(2)} (goal: 2 or less)`);
        console.log(`page peak JS heap used: ${megabytes(web.peakHeap)}`);
        console.log(`module WebAssembly memory: ${web.wasm ? megabytes(web.wasm) : 'not told'}`);
    } finally {
        await browser.close();
        await server.close();
    }
} finally {
    scratch.remove();
}
