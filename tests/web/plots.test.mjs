// The plot tables of a pass are those velk-batch --plots writes as CSV.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { generateLog, readBytes, runBatch, tempDir, velk } from './support.mjs';

const v = await velk();
const dir = tempDir();
generateLog(dir, 'log.txt', ['--events', '3000', '--decay-fraction', '0.3', '--status-minutes', '2',
  '--spacing', '100', '--faults', '--seed', '21']);
const options = { spacing: 100, fluxInterval: 'status', min: 250 };

// A CSV cell as velk-batch writes it: whole numbers in full, others to 10 digits.
function cellText(value) {
  if (value === null) return '';
  if (Number.isInteger(value)) return value.toFixed(0);
  return String(Number(value.toPrecision(10)));
}

function csvOf(table) {
  const lines = [table.columns.join(',')];
  for (const row of table.rows) lines.push(row.map(cellText).join(','));
  for (const note of table.notes) lines.push(`# ${note}`);
  return lines.join('\n') + '\n';
}

test('each table equals its CSV file of velk-batch --plots', async () => {
  const run = runBatch(['--plots', 'plots', '--spacing', '100', '--flux-interval', 'status',
    '--min', '250', 'log.txt'], dir);
  assert.equal(run.status, 0, run.stderr);
  let fromHook = null;
  const result = await v.analyse(readBytes(join(dir, 'log.txt')), options, {
    plots: (tables) => { fromHook = tables; },
  });
  assert.ok(result.counters);
  assert.deepEqual(Object.keys(fromHook), ['lifetime', 'rate', 'tot', 'flux', 'tof']);
  for (const [stem, table] of Object.entries(fromHook)) {
    assert.ok(table.rows.length > 0, `${stem} has rows`);
    const csv = readFileSync(join(dir, 'plots', `${stem}.csv`), 'utf8');
    assert.equal(csvOf(table).replace(/(\d)e\+?(-?\d+)/g, '$1e$2'), csv.replace(/(\d)e\+?(-?\d+)/g, '$1e$2'), stem);
  }
  assert.equal(fromHook.lifetime.fit.status, result.analysis.fit.status);
});

test('pass.plots() after finish() holds the fit curve parameters', () => {
  const pass = v.openPass(options);
  try {
    pass.feed(readBytes(join(dir, 'log.txt')));
    const result = pass.finish();
    const { fit } = pass.plots().lifetime;
    assert.equal(fit.status, 'ok');
    // The JSON rounds the lifetime; the curve keeps it in full.
    assert.ok(Math.abs(fit.tau_ns - result.analysis.fit.tau_ns) < 1e-5, `${fit.tau_ns}`);
    assert.ok(fit.amplitude > 0 && fit.ndf > 0);
  } finally {
    pass.dispose();
  }
});
