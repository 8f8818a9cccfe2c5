// The live figures of a capture: fed the bytes as they come, they end as a batch
// pass over the same bytes, and the GPS fields are those of the latest data line.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { goldenDir, readBytes, runBatch, velk } from './support.mjs';

const v = await velk();

for (const name of ['sample-crlf.txt', 'sample-faults-lf.txt', 'sample-board-replies.txt']) {
  test(`${name} fed in 13-byte pieces ends as velk-batch's pass`, () => {
    const bytes = readBytes(join(goldenDir, name));
    const run = runBatch(['--json', name], goldenDir);
    assert.equal(run.status, 0, run.stderr);
    const counters = JSON.parse(run.stdout).counters;
    const live = v.openLive();
    try {
      let linesBefore = -1;
      for (let at = 0; at < bytes.length; at += 13) {
        live.feed(bytes.subarray(at, at + 13));
        const { lines } = live.figures();
        assert.ok(lines >= linesBefore, 'the lines stepped never go back');
        linesBefore = lines;
      }
      // The last line waits for the end of the capture: it may be the log's last.
      assert.equal(live.figures().lines, counters.RecordsRead - 1);
      live.finish();
      const figures = live.figures();
      assert.deepEqual(
        [figures.bytes, figures.lines, figures.data_lines, figures.events,
          figures.counters.invalid_gps_status, figures.counters.invalid_events,
          figures.counters.orphan_edges],
        [bytes.length, counters.RecordsRead, counters.DataLines, counters.EventsTotal,
          counters.InvalidGPSStatus, counters.InvalidEvents,
          counters.RisingOrphans + counters.FallingOrphans]);
      assert.deepEqual(figures.triggers.map((t) => t.count), counters.ChTriggerCount);
    } finally {
      live.dispose();
    }
  });
}

test('the GPS fields are those of the latest data line', () => {
  const live = v.openLive();
  try {
    assert.equal(live.figures().gps.seen, false);
    const bytes = readBytes(join(goldenDir, 'sample-crlf.txt'));
    live.feed(bytes);
    live.finish();
    const lastData = bytes.toString('latin1').trimEnd().split(/\r\n/).pop().split(/ +/);
    const { gps } = live.figures();
    assert.deepEqual([gps.seen, gps.utc_time, gps.utc_date, gps.status],
      [true, lastData[10], lastData[11], lastData[12]]);
  } finally {
    live.dispose();
  }
});
