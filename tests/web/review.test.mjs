// The review steps exactly as the review window: every box and flag after each
// command of the reference sequence.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { goldenDir, readBytes, velk } from './support.mjs';

const v = await velk();
const steps = JSON.parse(readFileSync(join(goldenDir, 'review-small.steps.json'), 'utf8'));
const log = readBytes(join(goldenDir, 'review-small.txt'));

test('every step of review-small.txt matches the reference', () => {
  const review = v.openReview(log, 'review-small.txt');
  try {
    steps.forEach((step, i) => {
      const shown = review.run(step.command);
      assert.deepEqual({ boxes: shown.boxes, flags: shown.flags },
        { boxes: step.boxes, flags: step.flags }, `step ${i} (${step.command})`);
    });
  } finally {
    review.dispose();
  }
});

test('the readable names step as the letters do', () => {
  const names = { R: 'record', D: 'data', E: 'event', H: 'header', L: 'load' };
  const byLetter = v.openReview(log, 'review-small.txt');
  const byName = v.openReview(log, 'review-small.txt');
  try {
    for (const step of steps)
      assert.deepEqual(byName.run(names[step.command]), byLetter.run(step.command));
    assert.throws(() => byName.run('next'), /no review command "next"/);
  } finally {
    byLetter.dispose();
    byName.dispose();
  }
});
