// The page's pass against native velk-batch on one generated log of about a
// million lines (bash tools/web.sh bench). Prints both times, their ratio (the
// goal: the page within 2x) and the page's peak memory: the JS heap in use and
// the module's WebAssembly memory. Each side runs three times, in turns, and its
// best time counts. Not a test: the numbers depend on the machine.
//   node tools/web-bench.mjs [LINES]

import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { launchBrowser, loggen, nativeTool, openPage, startServer,
         tempDir } from '../tests/web/page-harness.mjs';

const lines = Number(process.argv[2] ?? 1000000);
const kRuns = 3;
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

// Keeps the module's WebAssembly memory in sight: it only grows, so its size at
// the end is its peak.
function watchWasmMemory() {
    for (const name of ['instantiate', 'instantiateStreaming']) {
        const original = WebAssembly[name];
        WebAssembly[name] = async (...args) => {
            const made = await original.apply(WebAssembly, args);
            const exports = (made.instance ?? made).exports;
            window.benchWasmMemory = Object.values(exports).find((e) => e instanceof WebAssembly.Memory);
            return made;
        };
    }
    window.showSaveFilePicker = undefined;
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
    await page.evaluate(() => delete document.body.dataset.result);
    await page.click('#cmdProcess');
    await page.waitForFunction(() => document.body.dataset.result === 'shown',
                               {timeout: 600000, polling: 100});
    sampling = false;
    await sampler;
    const timing = await page.evaluate(() => ({
        seconds: Number(document.body.dataset.passMs) / 1000,
        wasm: window.benchWasmMemory?.buffer.byteLength ?? 0,
    }));
    return {...timing, peakHeap};
}

try {
    writeFileSync(log, loggen(['--lines', String(lines), '--seed', '7', '--quirks']));
    const server = await startServer();
    const browser = await launchBrowser();
    try {
        const {page} = await openPage(browser, server.origin, {setup: watchWasmMemory});
        let native = Infinity;
        let web = {seconds: Infinity, peakHeap: 0, wasm: 0};
        for (let run = 0; run < kRuns; ++run) {
            native = Math.min(native, nativeSeconds());
            const pass = await pageRun(page);
            web = {seconds: Math.min(web.seconds, pass.seconds),
                   peakHeap: Math.max(web.peakHeap, pass.peakHeap),
                   wasm: Math.max(web.wasm, pass.wasm)};
        }
        console.log(`log: ${lines} lines (velk-loggen --quirks)`);
        console.log(`native velk-batch --json, best of ${kRuns}: ${native.toFixed(2)} s`);
        console.log(`page in headless Chromium, best of ${kRuns}: ${web.seconds.toFixed(2)} s`);
        console.log(`ratio page/native: ${(web.seconds / native).toFixed(2)} (goal: 2 or less)`);
        console.log(`page peak JS heap used: ${megabytes(web.peakHeap)}`);
        console.log(`module WebAssembly memory: ${web.wasm ? megabytes(web.wasm) : 'not found'}`);
    } finally {
        await browser.close();
        await server.close();
    }
} finally {
    scratch.remove();
}
