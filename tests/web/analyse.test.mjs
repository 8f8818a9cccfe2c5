// velk.analyse() against velk-batch: the same JSON, the same output bytes, however
// the log is sliced, and velk-batch's own refusals.
import assert from 'node:assert/strict';
import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import {
  batchArgs, gathered, generateLog, goldenDir, readBytes, runBatch, tempDir, velk,
} from './support.mjs';

const generatedDir = tempDir();

// Generated logs with the faults and quirks of real boards.
const generated = {
  'faults-lf.txt': ['--events', '1200', '--faults', '--lf', '--seed', '3'],
  'faults-cr.txt': ['--events', '600', '--faults', '--cr', '--seed', '4'],
  'quirks.txt': ['--events', '1500', '--quirks', '--seed', '5'],
  'old-board.txt': ['--events', '800', '--quirks=old-board', '--seed', '7'],
  'unlocked.txt': ['--events', '900', '--quirks=gps-unlocked,missed-pps,date-rollover,pps-glitch',
    '--seed', '9'],
  'no-gate.txt': ['--events', '600', '--no-gate-line', '--seed', '11'],
  'clock-40mhz.txt': ['--events', '900', '--clock-hz', '40000000', '--seed', '13'],
  'status-tof.txt': ['--events', '1500', '--status-minutes', '2', '--spacing', '100',
    '--channel-offsets', '3,-2,5,0', '--rate', '5', '--seed', '15'],
};
for (const [name, args] of Object.entries(generated)) generateLog(generatedDir, name, args);
const v = await velk();

const logs = [
  ...readdirSync(goldenDir).filter((f) => f.endsWith('.txt')).map((name) => ({ dir: goldenDir, name })),
  ...Object.keys(generated).map((name) => ({ dir: generatedDir, name })),
];

// Without corrections, with each correction, and with the studies' options.
const optionSets = {
  plain: {},
  'unlocked GPS and fixed times': { acceptUnlockedGps: true, fixTime: true },
  'gate and limits': { gate: 12000, min: 300, max: 8000 },
  'auto clock': { clockHz: 'auto' },
  'old board': { oldBoard: true },
  studies: { fluxInterval: 'status', spacing: 100, bins: 30, fitFrom: 600 },
};

function batchJson(log, options, extra = []) {
  const run = runBatch(['--json', ...batchArgs(options), ...extra, log.name], log.dir);
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

describe('the JSON is velk-batch --json\'s', () => {
  for (const log of logs) {
    for (const [setName, options] of Object.entries(optionSets)) {
      test(`${log.name}, ${setName}`, async () => {
        const bytes = readBytes(join(log.dir, log.name));
        const result = await v.analyse(bytes, { ...options, name: log.name });
        assert.deepEqual(result, batchJson(log, options));
      });
    }
  }
});

test('the JSON text is velk-batch\'s output byte for byte', () => {
  const log = { dir: goldenDir, name: 'sample-faults-lf.txt' };
  const options = { fixTime: true, spacing: 50 };
  const pass = v.openPass({ ...options, name: log.name });
  try {
    pass.feed(readBytes(join(log.dir, log.name)));
    pass.finish();
    const run = runBatch(['--json', ...batchArgs(options), log.name], log.dir);
    assert.equal(pass.jsonText(), run.stdout);
  } finally {
    pass.dispose();
  }
});

// The outputs of both programs, with the events CSV.
async function outputsOf(v, input, options, hooks = {}) {
  const chunks = { events: [], lifetimes: [], csv: [] };
  const result = await v.analyse(input, { ...options, events: true, lifetimes: true, csv: true }, {
    ...hooks,
    events: (c) => chunks.events.push(c),
    lifetimes: (c) => chunks.lifetimes.push(c),
    csv: (c) => chunks.csv.push(c),
  });
  return {
    result,
    events: gathered(chunks.events),
    lifetimes: gathered(chunks.lifetimes),
    csv: gathered(chunks.csv),
  };
}

function batchOutputs(log, options, input = log.name, stdin = undefined) {
  const out = tempDir();
  const files = { events: join(out, 'e.txt'), lifetimes: join(out, 'l.txt'), csv: join(out, 'c.csv') };
  const args = ['--json', ...batchArgs(options), '--events', files.events, '--lifetimes',
    files.lifetimes, '--csv', files.csv, input];
  const run = runBatch(args, log.dir, stdin);
  assert.equal(run.status, 0, run.stderr);
  return {
    result: JSON.parse(run.stdout),
    events: readBytes(files.events),
    lifetimes: readBytes(files.lifetimes),
    csv: readBytes(files.csv),
  };
}

function assertSameOutputs(actual, expected) {
  assert.deepEqual(actual.result, expected.result);
  for (const file of ['events', 'lifetimes', 'csv']) {
    assert.ok(actual[file].equals(expected[file]),
      `the ${file} output differs (${actual[file].length} bytes, velk-batch ${expected[file].length})`);
  }
}

describe('the events, lifetimes and CSV bytes are velk-batch\'s', () => {
  for (const log of logs) {
    for (const setName of ['plain', 'unlocked GPS and fixed times', 'old board']) {
      test(`${log.name}, ${setName}`, async () => {
        const options = optionSets[setName];
        const bytes = readBytes(join(log.dir, log.name));
        assertSameOutputs(await outputsOf(v, bytes, { ...options, name: log.name }),
          batchOutputs(log, options));
      });
    }
  }
});

// Slices that cut lines anywhere, CR LF pairs included, and every kind of input.
describe('a log fed in slices gives the same', () => {
  const sliced = [
    { dir: goldenDir, name: 'sample-crlf.txt' },
    { dir: generatedDir, name: 'faults-cr.txt' },
    { dir: generatedDir, name: 'old-board.txt' },
  ];
  for (const log of sliced) {
    const bytes = readBytes(join(log.dir, log.name));
    const expected = batchOutputs(log, { oldBoard: true });
    for (const sliceBytes of [7, 4096]) {
      test(`${log.name} in ${sliceBytes}-byte slices`, async () => {
        assertSameOutputs(await outputsOf(v, bytes, { oldBoard: true, name: log.name }, { sliceBytes }),
          expected);
      });
    }
    test(`${log.name} as a Blob, an ArrayBuffer`, async () => {
      const options = { oldBoard: true, name: log.name };
      assertSameOutputs(await outputsOf(v, new Blob([bytes]), options, { sliceBytes: 1000 }), expected);
      const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
      assertSameOutputs(await outputsOf(v, buffer, options), expected);
    });
    // Read once, as velk-batch reads its standard input: the clock is not scanned for.
    test(`${log.name} as an async iterable of uneven slices, as standard input`, async () => {
      async function* pieces() {
        for (let at = 0, size = 1; at < bytes.length; at += size, size = (size * 7) % 5003 + 1)
          yield bytes.subarray(at, at + size);
      }
      assertSameOutputs(await outputsOf(v, pieces(), { oldBoard: true, name: '-' }),
        batchOutputs(log, { oldBoard: true }, '-', bytes));
    });
  }
});

describe('a refused option rejects with velk-batch\'s message', () => {
  const dir = tempDir();
  generateLog(dir, 'log.txt', ['--events', '50']);
  writeFileSync(join(dir, 'offsets'), 'not offsets\n');
  const refused = {
    'a lifetime limit that is no number': { min: 'abc' },
    'the lower limit above the upper': { min: 5000, max: 100 },
    'a gate out of range': { gate: 40000 },
    'a clock out of range': { clockHz: 5 },
    'no flux interval': { fluxInterval: 0 },
    'a negative spacing': { spacing: -1 },
    'no bins': { bins: 0 },
    'a fit start that is no number': { fitFrom: 'soon' },
    'an unknown option': { colour: 'blue' },
  };
  for (const [what, options] of Object.entries(refused)) {
    test(what, async () => {
      const run = runBatch([...batchArgs(options), 'log.txt'], dir);
      assert.equal(run.status, 2, run.stderr);
      const message = run.stderr.replace(/^velk-batch: /, '').replace(/ \(see --help\)\n$/, '');
      await assert.rejects(v.analyse(new Uint8Array(10), options), { message });
    });
  }
  test('an offsets text that is none', async () => {
    const run = runBatch(['--offsets', 'offsets', 'log.txt'], dir);
    assert.equal(run.status, 2, run.stderr);
    const message = run.stderr.replace(/^velk-batch: /, '').replace(/ The run was not started.\n$/, '');
    await assert.rejects(v.analyse(new Uint8Array(10), { offsets: 'not offsets\n' }), { message });
  });
});

describe('an abort rejects with an AbortError', () => {
  const bytes = readBytes(join(goldenDir, 'sample-faults-lf.txt'));
  test('during the pass', async () => {
    const controller = new AbortController();
    let slices = 0;
    await assert.rejects(v.analyse(bytes, {}, {
      sliceBytes: 1024,
      signal: controller.signal,
      progress: () => { if (++slices === 3) controller.abort(); },
    }), { name: 'AbortError' });
    assert.equal(slices, 3);
  });
  test('before it', async () => {
    await assert.rejects(v.analyse(bytes, {}, { signal: AbortSignal.abort() }), { name: 'AbortError' });
  });
});
