// The delay's mode words in headless Chromium: the host changes "tape_mode" and the page's
// labels, help texts, bracket word and readouts follow, without an undo step and without
// sending anything back.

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

test('a host "tape_mode" relabels the delay and back, with no undo step and no message sent', async () => {
  const { context, page, native, errors } = await openPage(harness);
  assert.equal(await native.offerReady(readyPayload()), true);
  const tape = await delayWords(page);
  assert.deepEqual(tape.labels, ['Time', 'Fbk', 'Mix', 'Speed', 'Drive', 'Wow', 'Flutter', 'Ping-Pong', 'Spread']);
  assert.deepEqual([tape.cluster, tape.speed, tape.drive], ['Wow/Flutter', '7.50 ips', '1.00']);
  assert.ok(tape.note.endsWith(' -- 1/4 is 500.0 ms at 120 bpm'), tape.note);
  // What the page sends, but for the filter curves' measurement requests, which follow a
  // timer of their own after the console is built.
  const sentCount = async () => (await native.events()).filter((e) => e.payload.type !== 'filterResponse').length;
  const sent = await sentCount();

  await native.push('paramsChanged', { tape_mode: 1 });
  const digital = await delayWords(page);
  assert.deepEqual(digital.labels, ['Time', 'Fbk', 'Mix', 'Tone', 'Damp', 'Mod', 'Rate', 'Ping-Pong', 'Spread']);
  assert.deepEqual([digital.cluster, digital.speed, digital.drive], ['Modulation', 'FLAT', '9.0 kHz']);
  assert.equal(digital.gloss.tape_time, 'Echo time between repeats, 20 to 1500 ms. Ignored while Sync is SYNC');
  assert.equal(digital.gloss.tape_mix, tape.gloss.tape_mix);

  await native.push('paramsChanged', { tape_mode: 0 });
  assert.deepEqual(await delayWords(page), tape);
  assert.equal(tape.undoDepth, 0);
  assert.equal(await sentCount(), sent, 'the page sent nothing back');
  assert.deepEqual(errors, []);
  await context.close();
});
