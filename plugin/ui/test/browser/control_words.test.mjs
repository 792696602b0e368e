// The delay's mode words in headless Chromium: the host changes "tape_mode" and the page's
// labels, help texts, bracket word and readouts follow, without an undo step and without
// writing any parameter back.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

// Waits for the next "notePatch" the page posts after the cursor and moves the cursor past it.
async function patchIdentitySince(page, cursor) {
  const at = await page.waitForFunction((start) => {
    const i = window.__orvaneEvents.findIndex((e, k) => k >= start && e.payload?.type === 'notePatch');
    return i >= 0 ? i : null;
  }, cursor.count);
  const index = await at.jsonValue();
  cursor.count = index + 1;
  return page.evaluate((i) => window.__orvaneEvents[i].payload, index);
}

// What the page shows for the delay: the nine knobs' labels and help texts, the bracket word,
// two readouts, the note's help text and the undo depth.
function delayWords(page) {
  return page.evaluate(async () => {
    const app = await import('./app.js');
    const ids = ['tape_time', 'tape_feedback', 'tape_mix', 'tape_speed', 'tape_drive', 'tape_wow', 'tape_flutter',
      'tape_pingpong', 'tape_spread'];
    const cluster = app.GROUPS.find((r) => r.key === 'tape').clusters.find((c) => c.ids.includes('tape_wow'));
    return {
      labels: ids.map((id) => app.UI_LABELS[id]),
      gloss: Object.fromEntries(ids.map((id) => [id, app.UI_GLOSS[id] ?? null])),
      cluster: app.clusterLabel(cluster),
      speed: app.fmt(app.defsById.get('tape_speed'), app.state.values.tape_speed),
      drive: app.fmt(app.defsById.get('tape_drive'), 1),
      note: app.UI_GLOSS.tape_note,
      undoDepth: app.undoModel().undoDepth,
    };
  });
}

test('a host "tape_mode" relabels the delay and back, with no undo step and no parameter written back', async () => {
  const { context, page, native, errors } = await openPage(harness);
  assert.equal(await native.offerReady(readyPayload()), true);
  const tape = await delayWords(page);
  assert.deepEqual(tape.labels, ['Time', 'Fbk', 'Mix', 'Speed', 'Drive', 'Wow', 'Flutter', 'Ping-Pong', 'Spread']);
  assert.deepEqual([tape.cluster, tape.speed, tape.drive], ['Wow/Flutter', '7.50 ips', '1.00']);
  assert.ok(tape.note.endsWith(' -- 1/4 is 500.0 ms at 120 bpm'), tape.note);
  // A host's change is no edit of the player's: it writes no parameter or route back and
  // records no undo step. It does change the sound, so the loaded patch's identity may
  // follow it ("notePatch" edited, then clean again) once the page's settle timer has run;
  // whether it ran between the two pushes depends on the machine's speed, so the test waits
  // for it and checks what it said.
  const writes = { count: (await native.events()).length };
  await native.push('paramsChanged', { tape_mode: 1 });
  const digital = await delayWords(page);
  assert.deepEqual(digital.labels, ['Time', 'Fbk', 'Mix', 'Tone', 'Damp', 'Mod', 'Rate', 'Ping-Pong', 'Spread']);
  assert.deepEqual([digital.cluster, digital.speed, digital.drive], ['Modulation', 'FLAT', '9.0 kHz']);
  assert.equal(digital.gloss.tape_time, 'Echo time between repeats, 20 to 1500 ms. Ignored while Sync is SYNC');
  assert.equal(digital.gloss.tape_mix, tape.gloss.tape_mix);

  const identity = { count: writes.count };
  assert.deepEqual(await patchIdentitySince(page, identity), { type: 'notePatch', id: 'factory:init', name: 'Init', edited: true });

  await native.push('paramsChanged', { tape_mode: 0 });
  assert.deepEqual(await delayWords(page), tape);
  assert.equal(tape.undoDepth, 0);
  assert.deepEqual(await patchIdentitySince(page, identity), { type: 'notePatch', id: 'factory:init', name: 'Init', edited: false });
  assert.deepEqual(await native.routeWritesSince(writes), [], 'no parameter or route written back');
  assert.deepEqual(errors, []);
  await context.close();
});
