// Capture through Web Serial: the recorded log holds every byte the port gave,
// as given, and the commands reach the port ended by "\r". A fake port plays a
// generated log: once to the capture core in Node, once to the page itself.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { Capture, CommittedFile, commandBytes, logFileName } from '../../web/capture.mjs';
import { batchJson, loggen, openPage, useSiteAndBrowser } from './page-harness.mjs';
import { writeFileSync } from 'node:fs';

const log = loggen(['--events', '300', '--seed', '3', '--quirks', '--faults']);

// The log in pieces of uneven sizes, as a serial port delivers it.
function* pieces(bytes, sizes = [1, 7, 64, 300, 4096, 13]) {
    let at = 0;
    for (let i = 0; at < bytes.length; ++i) {
        const size = sizes[i % sizes.length];
        yield new Uint8Array(bytes.subarray(at, at + size));
        at += size;
    }
}

function playing(chunks, {failWith, beforeFailing = () => {}} = {}) {
    const list = [...chunks];
    return new ReadableStream({
        pull(controller) {
            if (list.length > 0) {
                controller.enqueue(list.shift());
            } else if (failWith) {
                beforeFailing();
                controller.error(failWith);
            } else {
                controller.close();
            }
        },
    });
}

function collecting() {
    const chunks = [];
    const stream = new WritableStream({write(chunk) {
        chunks.push(Buffer.from(chunk));
    }});
    return {stream, bytes: () => Buffer.concat(chunks)};
}

// A file picked through the File System Access API as the browser gives it: what a
// stream writes reaches the file only when the stream closes; a stream opened with
// keepExistingData starts from the file's bytes.
class PickedFile {
    bytes = Buffer.alloc(0);
    opened = [];
    async createWritable({keepExistingData = false} = {}) {
        this.opened.push(keepExistingData);
        let data = keepExistingData ? Buffer.from(this.bytes) : Buffer.alloc(0);
        let at = 0;
        const file = this;
        return {
            async write(chunk) {
                const before = data.subarray(0, at);
                const after = data.subarray(Math.min(data.length, at + chunk.length));
                data = Buffer.concat([before, Buffer.from(chunk), after]);
                at += chunk.length;
            },
            async seek(position) {
                at = position;
            },
            async close() {
                file.bytes = data;
            },
            async abort() {},
        };
    }
}

describe('the capture core', () => {
    test('records every byte as received and sends commands ended by CR', async () => {
        const sent = collecting();
        const sink = collecting();
        const port = {readable: playing(pieces(log)), writable: sent.stream};
        const capture = new Capture(port, sink.stream);
        const done = capture.start();
        await capture.send('V1');
        await done;
        assert.equal(await capture.stop(), log.length);
        assert.ok(sink.bytes().equals(log));
        assert.equal(sent.bytes().toString('latin1'), 'V1\r');
    });

    test('goes on with the port\'s new stream after a recoverable read error', async () => {
        const half = Math.floor(log.length / 2);
        const framing = Object.assign(new Error('framing'), {name: 'FramingError'});
        const problems = [];
        // As Web Serial does, the port has its new stream by the time the error is read.
        const port = {writable: collecting().stream};
        const second = playing(pieces(log.subarray(half)));
        port.readable = playing(pieces(log.subarray(0, half)), {
            failWith: framing,
            beforeFailing: () => (port.readable = second),
        });
        const sink = collecting();
        const capture = new Capture(port, sink.stream, {onProblem: (text) => problems.push(text)});
        await capture.start();
        await capture.stop();
        assert.ok(sink.bytes().equals(log));
        assert.equal(problems.length, 1);
        assert.match(problems[0], /FramingError/);
    });

    test('stops on a read error after which the port gives nothing new', async () => {
        const framing = Object.assign(new Error('framing'), {name: 'FramingError'});
        const port = {readable: playing(pieces(log.subarray(0, 100)), {failWith: framing}),
                      writable: collecting().stream};
        const capture = new Capture(port, collecting().stream);
        await assert.rejects(capture.start(), /framing/);
    });

    test('a picked file holds what was recorded up to the last minute, and all once closed', async () => {
        let clock = 0;
        const picked = new PickedFile();
        const file = await CommittedFile.open(picked, {everyMs: 60_000, now: () => clock});
        const part = (from, to) => log.subarray(from, to);
        await file.write(part(0, 100));
        clock = 30_000;
        await file.write(part(100, 250));
        clock = 61_000;
        // Written without waiting, as the capture writes chunk after chunk: the
        // second waits for the first one's commit.
        await Promise.all([file.write(part(250, 400)), file.write(part(400, 500))]);
        // A tab closed now keeps everything written before the minute was up.
        assert.ok(picked.bytes.equals(part(0, 400)));
        clock = 130_000;
        await file.write(part(500, 900));
        assert.ok(picked.bytes.equals(part(0, 900)));
        clock = 131_000;
        await file.write(part(900, 1000));
        await file.close();
        assert.ok(picked.bytes.equals(part(0, 1000)));
        assert.deepEqual(picked.opened, [false, true, true]);
    });

    test('names a log as the desktop capture does, and ends a command by CR', () => {
        assert.equal(logFileName(new Date(Date.UTC(2026, 0, 5, 7, 9))), 'run-20260105-0709.txt');
        assert.deepEqual([...commandBytes('DG')], [0x44, 0x47, 0x0d]);
    });
});

// In the page: a fake Web Serial port that plays the log and then stays open, and
// a file picker whose file keeps what is written to it.
function fakeSerial(logBase64) {
    const log = Uint8Array.from(atob(logBase64), (c) => c.charCodeAt(0));
    window.portWritten = [];
    window.recorded = [];
    let at = 0;
    const port = {
        getInfo: () => ({usbVendorId: 0x0403, usbProductId: 0x6001}),
        async open(settings) {
            window.openedWith = settings;
            this.readable = new ReadableStream({
                pull(controller) {
                    if (at >= log.length)
                        return new Promise(() => {});  // the board goes on, silent
                    const size = 1 + (at % 997);
                    controller.enqueue(log.slice(at, at + size));
                    at += size;
                },
            });
            this.writable = new WritableStream({write(chunk) {
                window.portWritten.push(...chunk);
            }});
        },
        async close() {},
    };
    Object.defineProperty(Navigator.prototype, 'serial', {
        configurable: true, get: () => ({requestPort: async () => port}),
    });
    // A picked file as the browser gives it: what a stream writes reaches the
    // file only when the stream closes.
    window.written = 0;
    window.showSaveFilePicker = async ({suggestedName}) => ({
        name: suggestedName,
        async createWritable({keepExistingData = false} = {}) {
            const data = keepExistingData ? window.recorded.slice() : [];
            let at = 0;
            return {
                async write(chunk) {
                    const bytes = [...new Uint8Array(chunk)];
                    data.splice(at, bytes.length, ...bytes);
                    at += bytes.length;
                    window.written += bytes.length;
                },
                async seek(position) {
                    at = position;
                },
                async close() {
                    window.recorded = data;
                },
                async abort() {},
            };
        },
        async getFile() {
            return new File([new Uint8Array(window.recorded)], suggestedName);
        },
    });
}

// Opens the page on the fake port and starts recording, as a user would.
async function startRecording(rig) {
    const {page} = await openPage(rig.browser, rig.server.origin,
                                  {setup: fakeSerial, setupArg: log.toString('base64')});
    await page.click('#tab-capture');
    await page.click('#cmdChoosePort');
    await page.waitForSelector('#cmdStart:not([disabled])');
    await page.click('#cmdStart');
    await page.waitForSelector('#cmdStop:not([disabled])');
    return page;
}

describe('the page\'s Capture tab', () => {
    const rig = useSiteAndBrowser({scratch: true});

    test('records the port\'s bytes, sends V1 on its button, and processes the log', async () => {
        const page = await startRecording(rig);
        await page.waitForSelector('#cmdV1:not([disabled])');
        await page.waitForFunction((n) => window.written === n, {timeout: 60000},
                                   log.length);
        await page.click('#cmdV1');
        await page.waitForFunction(() => window.portWritten.length >= 3);
        assert.equal(Buffer.from(await page.evaluate(() => window.portWritten)).toString('latin1'),
                     'V1\r');
        assert.deepEqual(await page.evaluate(() => window.openedWith),
                         {baudRate: 115200, dataBits: 8, parity: 'none', stopBits: 1});
        await page.waitForSelector('#liveFigures dd', {timeout: 5000});
        await page.waitForSelector('#liveRateChart canvas', {timeout: 5000});
        await page.click('#cmdStop');
        await page.waitForSelector('#cmdProcessCapture:not([disabled])');
        assert.ok(Buffer.from(await page.evaluate(() => window.recorded)).equals(log));

        await page.click('#cmdProcessCapture');
        await page.waitForFunction(() => document.body.dataset.result === 'shown');
        writeFileSync(join(rig.scratch.dir, 'captured.txt'), log);
        const json = batchJson(rig.scratch.dir, 'captured.txt');
        const shownLines = await page.$eval('[data-box="txtLine0"]', (box) => box.textContent);
        assert.equal(shownLines, json.boxes.txtLine0);
        // Once stopped, the live figures count the whole log, as a pass over it does.
        const live = await page.$$eval('[data-live="lines"], [data-live="events"]',
                                       (boxes) => boxes.map((b) => b.textContent));
        assert.deepEqual(live, [json.boxes.txtLine0, json.boxes.txtEvent0]);
        await page.close();
    });

    test('leaving the page while it records asks first, and not once stopped', async () => {
        const page = await startRecording(rig);
        const asked = new Promise((resolve, reject) => {
            page.once('dialog', resolve);
            setTimeout(() => reject(new Error('the page did not ask')), 10_000).unref();
        });
        await page.close({runBeforeUnload: true});
        const dialog = await asked;
        assert.equal(dialog.type(), 'beforeunload');
        await dialog.dismiss();
        await page.click('#cmdStop');
        await page.waitForSelector('#cmdStop[disabled]');
        let askedAgain = false;
        page.once('dialog', async (d) => {
            askedAgain = true;
            await d.accept();
        });
        const closed = new Promise((resolve) => page.once('close', resolve));
        await page.close({runBeforeUnload: true});
        await closed;
        assert.equal(askedAgain, false);
    });

    test('a browser without Web Serial is told which browsers have it', async () => {
        const {page} = await openPage(rig.browser, rig.server.origin, {setup: () => {
            delete Navigator.prototype.serial;
        }});
        await page.click('#tab-capture');
        const note = await page.$eval('#lblNoSerial', (n) => (n.hidden ? '' : n.textContent));
        assert.match(note, /Chrome and Edge/);
        assert.equal(await page.$eval('#cmdChoosePort', (b) => b.disabled), true);
        await page.close();
    });
});
