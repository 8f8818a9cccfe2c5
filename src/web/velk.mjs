/*
 * velk.mjs: VELK's engine in WebAssembly, for Node 20 and for browsers.
 * It loads velk-core.cjs and velk-core.wasm from beside itself; nothing else. In
 * a page the core comes by a <script> tag (or the page's own, if it has loaded
 * velk-core.cjs already), in a classic worker by importScripts.
 *
 *   import { loadVelk } from './velk.mjs';
 *   const velk = await loadVelk();
 *
 * One pass, as velk-batch --json with the same options; resolves to the same
 * object as JSON.parse of velk-batch's output:
 *
 *   const result = await velk.analyse(input, options, hooks);
 *
 *   input    Uint8Array | ArrayBuffer | Blob/File | iterable or async iterable of
 *            Uint8Array slices (read once, as velk-batch reads its standard input)
 *   options  velk-batch's long options in camelCase: {min, max, gate,
 *            acceptUnlockedGps, fixTime, clockHz, oldBoard, fitFrom, bins,
 *            fluxInterval, spacing, offsets: text of an offsets file,
 *            events: true, lifetimes: true, csv: true, name: the shown path
 *            (default: the File's name, else "log.txt")}. A refused option or
 *            value rejects with an Error whose message is velk-batch's own.
 *   hooks    {events(chunk), lifetimes(chunk), csv(chunk): the output files'
 *            bytes (Uint8Array) in order; progress({bytes, lines, fraction});
 *            plots(tables): the tables of velk-batch --plots, before resolving;
 *            signal: an AbortSignal, which rejects with an Error named
 *            'AbortError'; sliceBytes: bytes per slice (default 1 MiB)}
 *
 * Low level, for a page's own event loop:
 *
 *   const pass = velk.openPass(options, hooks);  // throws velk-batch's refusal;
 *                             // hooks: the output hooks, and totalBytes, the
 *                             // log's length for progress().fraction
 *   pass.feed(u8);            // any slices; output hooks are called as bytes come
 *   const r = pass.finish();  // the result object
 *   pass.jsonText();          // the same as text, byte for byte velk-batch's output
 *   pass.plots();             // {lifetime, rate, tot, flux, tof}: {columns, rows,
 *                             //  notes} (an empty cell is null); lifetime.fit
 *                             //  holds the fitted curve's parameters
 *   pass.progress();          // {bytes, lines, fraction}
 *   pass.dispose();
 *
 * The review, stepping exactly as the review window:
 *
 *   const review = velk.openReview(bytes, name);
 *   review.run('R');  // or 'D', 'E', 'H', 'L' (load again); also 'record',
 *                     // 'data', 'event', 'header', 'load'
 *                     // -> {boxes: {txtLineNumber: "1", ...}, flags: {...},
 *                     //     and each flag at the top level too}
 *   review.boxes();   // the same, as the review stands
 *   review.dispose();
 *
 * Live figures of a capture, as the capture window shows them:
 *
 *   const live = velk.openLive();
 *   live.feed(u8);    // the bytes as received, in any pieces
 *   live.figures();   // {elapsed_seconds, bytes, lines, data_lines, events,
 *                     //  triggers: [4 x {count, seconds, per_second}],
 *                     //  coincidences_last_minute, coincidences_since_start,
 *                     //  gps: {seen, status, satellites, timing_status, utc_time,
 *                     //  utc_date}, counters, findings: [{code, count}],
 *                     //  events_per_minute}
 *   live.finish();    // the capture has ended: the counts become a batch pass's
 *   live.dispose();
 */

const MiB = 1 << 20;

function isNode() {
  return typeof process === 'object' && process !== null && !!process.versions?.node &&
         typeof window === 'undefined';
}

async function loadFactory() {
  if (isNode()) {
    const { createRequire } = await import('node:module');
    const { readFile } = await import('node:fs/promises');
    const require = createRequire(import.meta.url);
    const factory = require('./velk-core.cjs');
    const wasmBinary = await readFile(new URL('./velk-core.wasm', import.meta.url));
    return () => factory({ wasmBinary });
  }
  const wasm = fetch(new URL('./velk-core.wasm', import.meta.url)).then((r) => {
    if (!r.ok) throw new Error(`Cannot load velk-core.wasm: ${r.status} ${r.statusText}`);
    return r.arrayBuffer();
  });
  if (typeof globalThis.createVelkModule !== 'function') await loadScript();
  const wasmBinary = await wasm;
  return () => globalThis.createVelkModule({ wasmBinary });
}

// The core is a classic script: a <script> tag in a page, importScripts in a worker.
async function loadScript() {
  const url = new URL('./velk-core.cjs', import.meta.url).href;
  if (typeof document === 'undefined') {
    globalThis.importScripts(url);
    return;
  }
  await new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = url;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`Cannot load ${url}`));
    document.head.appendChild(script);
  });
}

let factoryPromise;

export async function loadVelk() {
  factoryPromise ??= loadFactory();
  const core = await (await factoryPromise)();
  return {
    analyse: (input, options, hooks) => analyse(core, input, options, hooks),
    openPass: (options, hooks) => openPass(core, options, hooks),
    openReview: (bytes, name) => openReview(core, bytes, name),
    openLive: () => openLive(core),
  };
}

// {fixTime: true, clockHz: 'auto'} -> [['fix-time', ''], ['clock-hz', 'auto']]
function optionPairs(options) {
  const pairs = [];
  for (const [key, value] of Object.entries(options ?? {})) {
    if (value === undefined || value === null || value === false) continue;
    const name = key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());
    pairs.push([name, value === true ? '' : String(value)]);
  }
  return pairs;
}

const OUTPUTS = [['events', 0], ['lifetimes', 1], ['csv', 2]];

// A pass with its options set, not yet begun; throws velk-batch's refusal.
function preparePass(core, options) {
  const pass = new core.PassCore();
  try {
    for (const [name, value] of optionPairs(options)) {
      const refused = pass.setOption(name, value);
      if (refused) throw new Error(refused);
    }
    const refused = pass.check();
    if (refused) throw new Error(refused);
  } catch (e) {
    pass.delete();
    throw e;
  }
  return pass;
}

function openPass(core, options = {}, hooks = {}) {
  return beginPass(preparePass(core, options), hooks);
}

function beginPass(pass, hooks) {
  const refused = pass.begin();
  if (refused) {
    pass.delete();
    throw new Error(refused);
  }
  let total = hooks.totalBytes ?? null;
  let result = null;
  const handOver = () => {
    for (const [name, index] of OUTPUTS) {
      const chunk = pass.take(index);
      if (chunk.length > 0 && hooks[name]) hooks[name](chunk);
    }
  };
  return {
    feed(bytes) {
      pass.feed(toBytes(bytes));
      handOver();
    },
    finish() {
      const finished = pass.finish();
      handOver();
      if (!finished) throw new Error(pass.message());
      result = JSON.parse(pass.json());
      return result;
    },
    jsonText() {
      return pass.json();
    },
    plots() {
      return JSON.parse(pass.plots());
    },
    progress() {
      const bytes = pass.bytes();
      return { bytes, lines: pass.lines(), fraction: total ? Math.min(1, bytes / total) : null };
    },
    dispose() {
      pass.delete();
    },
  };
}

function toBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new TypeError('velk: a slice of the log must be a Uint8Array or an ArrayBuffer');
}

function isBlob(input) {
  return typeof Blob !== 'undefined' && input instanceof Blob;
}

// The input as slices of at most `size` bytes, and its length when known.
function slicesOf(input, size) {
  if (input instanceof ArrayBuffer || ArrayBuffer.isView(input)) {
    const bytes = toBytes(input);
    return {
      total: bytes.length,
      async *slices() {
        for (let at = 0; at < bytes.length; at += size) yield bytes.subarray(at, at + size);
      },
    };
  }
  if (isBlob(input)) {
    return {
      total: input.size,
      // The next slice is read while this one is analysed, so that the browser's
      // reading of the file and the pass overlap; one slice more is held.
      async *slices() {
        const read = (at) => {
          const reading = input.slice(at, at + size).arrayBuffer();
          reading.catch(() => {});  // a slice read ahead and then not wanted
          return reading;
        };
        let next = read(0);
        for (let at = 0; at < input.size; at += size) {
          const bytes = new Uint8Array(await next);
          if (at + size < input.size) next = read(at + size);
          yield bytes;
        }
      },
    };
  }
  if (input && (Symbol.asyncIterator in input || Symbol.iterator in input)) {
    return {
      total: null,
      async *slices() {
        for await (const slice of input) yield toBytes(slice);
      },
    };
  }
  throw new TypeError('velk: the log must be a Uint8Array, an ArrayBuffer, a Blob or an iterable of slices');
}

function abortError(signal) {
  const error = new Error(signal.reason?.message ?? 'The analysis was stopped.');
  error.name = 'AbortError';
  return error;
}

// Lets the page (and an abort) in between two slices.
function nextTurn() {
  if (globalThis.scheduler?.yield) return globalThis.scheduler.yield();
  return new Promise((resolve) => (globalThis.setImmediate ?? setTimeout)(resolve));
}

async function analyse(core, input, options = {}, hooks = {}) {
  const { signal } = hooks;
  const named = options.name ?? (typeof File !== 'undefined' && input instanceof File ? input.name : undefined);
  const source = slicesOf(input, hooks.sliceBytes ?? MiB);
  if (signal?.aborted) throw abortError(signal);
  const prepared = preparePass(core, { ...options, name: named });
  try {
    // velk-batch finds the board's clock in a file by a scan before the pass; a log
    // that can be read twice is scanned the same way, a stream is not.
    if (source.total !== null && prepared.needsClockScan()) {
      let done = false;
      for await (const slice of source.slices()) {
        if (signal?.aborted) throw abortError(signal);
        if ((done = prepared.scanFeed(slice))) break;
        await nextTurn();
      }
      if (!done) prepared.scanFinish();
    }
  } catch (e) {
    prepared.delete();
    throw e;
  }
  const pass = beginPass(prepared, { ...hooks, totalBytes: source.total });
  try {
    for await (const slice of source.slices()) {
      if (signal?.aborted) throw abortError(signal);
      pass.feed(slice);
      hooks.progress?.(pass.progress());
      await nextTurn();
    }
    if (signal?.aborted) throw abortError(signal);
    const result = pass.finish();
    hooks.progress?.(pass.progress());
    hooks.plots?.(pass.plots());
    return result;
  } finally {
    pass.dispose();
  }
}

function openReview(core, bytes, name = 'log.txt') {
  const review = new core.ReviewCore(toBytes(bytes), name);
  const shown = () => {
    const state = JSON.parse(review.json());
    return { ...state.flags, boxes: state.boxes, flags: state.flags };
  };
  return {
    run(command) {
      if (!review.run(String(command))) throw new Error(`velk: no review command "${command}"`);
      return shown();
    },
    boxes: shown,
    dispose() {
      review.delete();
    },
  };
}

function openLive(core) {
  const live = new core.LiveCore();
  return {
    feed(bytes) {
      live.feed(toBytes(bytes));
    },
    finish() {
      live.finish();
    },
    figures() {
      return JSON.parse(live.json());
    },
    dispose() {
      live.delete();
    },
  };
}
