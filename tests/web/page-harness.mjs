// What the page's tests share: a static server over build-web on 127.0.0.1, the
// machine's Chromium driven by puppeteer-core, and the native tools of build/.

import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

export const repoRoot = resolve(fileURLToPath(new URL('../..', import.meta.url)));
// VELK_BUILD_WEB: another folder holding the built page, as tools/web.sh bench may give.
export const buildWeb = resolve(process.env.VELK_BUILD_WEB ?? join(repoRoot, 'build-web'));
export const goldenDir = join(repoRoot, 'tests', 'data', 'golden');
const chromium = process.env.VELK_CHROMIUM ?? '/usr/bin/chromium';

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.mjs': 'text/javascript',
    '.js': 'text/javascript',
    '.cjs': 'text/javascript',
    '.css': 'text/css',
    '.wasm': 'application/wasm',
    '.json': 'application/json',
    '.txt': 'text/plain',
};

function need(path, how) {
    if (!existsSync(path))
        throw new Error(`${path} is missing: ${how}`);
    return path;
}

export function nativeTool(name) {
    return need(join(repoRoot, 'build', name),
                'build the native tools first (cmake --build build --target velk-batch velk-loggen)');
}

// The page as built; the tests never pass without it.
export function requirePage() {
    need(join(buildWeb, 'velk.mjs'), 'run `bash tools/web.sh build` first');
    need(join(buildWeb, 'index.html'), 'run `bash tools/web.sh build` first');
}

// Serves build-web; `served` lists every path asked for.
export async function startServer() {
    requirePage();
    const served = [];
    const server = createServer((request, response) => {
        const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        served.push(path);
        const file = normalize(join(buildWeb, path === '/' ? 'index.html' : path));
        if (!file.startsWith(buildWeb + sep) || !existsSync(file)) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream'});
        response.end(readFileSync(file));
    });
    await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
    const origin = `http://127.0.0.1:${server.address().port}`;
    return {origin, served, close: () => new Promise((ok) => server.close(ok))};
}

export async function launchBrowser() {
    need(chromium, 'install chromium (tools/web.sh build does)');
    return puppeteer.launch({executablePath: chromium, args: ['--no-sandbox', '--headless=new']});
}

// A page of the site, its requests recorded; `setup` runs before the page's scripts.
export async function openPage(browser, origin, {setup, setupArg, viewport} = {}) {
    const page = await browser.newPage();
    await page.setViewport(viewport ?? {width: 1280, height: 720});
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    if (setup)
        await page.evaluateOnNewDocument(setup, setupArg);
    await page.goto(`${origin}/`);
    await page.waitForSelector('body[data-ready]');
    const ready = await page.$eval('body', (body) => body.dataset.ready);
    if (ready !== 'true')
        throw new Error(`the page did not load its module: ${await page.$eval('#lblMessage', (m) => m.textContent)}`);
    return {page, requests, errors};
}

// Chooses a log with the file button and processes it; resolves when it is done.
export async function processLog(page, path, ticks = []) {
    const input = await page.$('#fileInput');
    await input.uploadFile(path);
    await page.waitForSelector('#cmdProcess:not([disabled])');
    for (const id of ticks)
        await page.click(`#${id}`);
    await page.evaluate(() => delete document.body.dataset.result);
    await page.click('#cmdProcess');
    await waitForPass(page);
}

export async function waitForPass(page) {
    await page.waitForFunction(
        () => document.body.dataset.result === 'shown' || /not processed/i.test(
            document.getElementById('lblMessage').textContent), {timeout: 120000});
    const message = await page.$eval('#lblMessage', (m) => m.textContent);
    if (/not processed/i.test(message))
        throw new Error(message);
}

export async function pageBoxes(page, attribute) {
    return page.$$eval(`[${attribute}]`, (nodes, attr) => Object.fromEntries(
        nodes.map((n) => [n.getAttribute(attr), n.textContent])), attribute);
}

// velk-batch's --json, run from the log's folder with its bare name, as the page
// shows the file's name.
export function batchJson(folder, name, args = []) {
    const out = execFileSync(nativeTool('velk-batch'), ['--json', ...args, name],
                             {cwd: folder, maxBuffer: 1 << 28});
    return JSON.parse(out.toString());
}

export function loggen(args) {
    return execFileSync(nativeTool(join('tools', 'velk-loggen')), args, {maxBuffer: 1 << 30});
}

// The site's server and a browser (and, when asked, a scratch folder) for the tests
// of a file or suite: made before them, closed after them whatever they left open.
export function useSiteAndBrowser({scratch = false} = {}) {
    const rig = {};
    before(async () => {
        rig.server = await startServer();
        rig.browser = await launchBrowser();
        if (scratch) rig.scratch = tempDir();
    });
    after(async () => {
        await rig.browser?.close();
        await rig.server?.close();
        rig.scratch?.remove();
    });
    return rig;
}

export function tempDir() {
    const dir = mkdtempSync(join(tmpdir(), 'velk-page-'));
    return {dir, remove: () => rmSync(dir, {recursive: true, force: true})};
}

// Requests that went anywhere but the test's own server.
export function foreignRequests(requests, origin) {
    return requests.filter((url) => !url.startsWith(`${origin}/`));
}
