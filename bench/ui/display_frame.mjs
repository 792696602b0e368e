// One display frame in headless Chromium, on the whole Voice page with its effects pane in a
// 1360 x 860 window and 64 routes: a new mod frame (every source and every routed amount
// moving) and a new arp frame arrive, then `applyModDisplay` redraws the rings and the rails'
// motion. Prints the median and the 99th percentile of the frame's script time over the
// rounds, and the same with the style and layout the frame causes flushed at its end.
//
// Then the voice pictures: with both filter slots measured (the fixture's replies) and every
// oscillator showing its pulse width (two of them wavetable pulses), every frame moves every envelope's stage, every LFO's phase and
// value, every oscillator's pulse width and both cutoffs' modulation, so one frame redraws
// all three envelope, four waveform and three LFO pictures and slides both filter curves.
// Last, in a fresh page, the first wtSpectrum of each wavetable shape and the first value
// drawn from it (which finds the shape's peak).
//
// Run: node bench/ui/display_frame.mjs [rounds]   (after tools/setup-ui.sh)

import { engineFixture, readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { MOD_DEST_JACKS } from '../../plugin/ui/src/data/mod_destinations.js';
import { MOD_SOURCE_JACKS } from '../../plugin/ui/src/data/mod_source_jacks.js';

const rounds = Number(process.argv[2]) || 600;
const FIXTURE = engineFixture();

const dests = MOD_DEST_JACKS.map((_, i) => i).filter((i) => !MOD_DEST_JACKS[i].retired && !MOD_DEST_JACKS[i].noPlugs);
const sources = MOD_SOURCE_JACKS.map((_, i) => i).filter((i) => !MOD_SOURCE_JACKS[i].retired);
const routes = Array.from({ length: 64 }, (_, slot) => ({
  slot, source: sources[slot % sources.length], destination: dests[(slot * 3) % dests.length],
}));

// The voice pictures' frame: see the head of this file.
async function picturesFrame(page, native) {
  const [reply1, reply2] = FIXTURE.filterResponses;
  await native.emitToPage('filterResponse', reply1);
  await native.emitToPage('filterResponse', reply2);
  return page.evaluate(async ({ n, mod }) => {
    const app = await import('./app.js');
    const write = (id, v) => app.setParam(app.defsById.get(id), v);
    // Every oscillator shows its width, so each one's picture moves with it: a pulse, a saw
    // with the pulse-width mix, and two wavetable pulses (two saws a width apart).
    write('osc1_wave', 3);
    write('osc2_pw_depth', 0.5);
    write('osc3_model', 1);
    write('osc3_wt_wave', 1);
    write('osc4_model', 1);
    write('osc4_wt_wave', 1);
    write('lfo2_shape', 5);
    write('lfo3_shape', 7);
    const S = 50;
    const D = 216;
    const E = 2 + S + 2 * D;
    const lfoSources = [0, ...[2, 3].map((k) => app.MOD_SOURCES.indexOf(`LFO ${k}`))];
    const pwDests = [1, 2, 3, 4].map((k) => app.MOD_DESTINATIONS.indexOf(`Osc ${k} PW`));
    const cutoffs = [app.MOD_DESTINATIONS.indexOf('Cutoff'), app.MOD_DESTINATIONS.indexOf('Cutoff 2')];
    const frameAt = (i) => {
      const flat = mod.slice();
      flat[1] = 1;
      for (const d of pwDests) flat[2 + S + d] = 0.3 * Math.sin(i * 0.05 + d);
      for (const d of cutoffs) flat[2 + S + d] = Math.sin(i * 0.03 + d);
      lfoSources.forEach((src, k) => {
        flat[2 + src] = Math.sin(i * 0.09 + k);
        flat[E + 6 + k] = ((i * 0.013 + k / 3) % 1);
      });
      // Attack, decay and release in turn: the stages whose dot moves with the progress.
      for (let k = 0; k < 3; k += 1) {
        flat[E + k] = [1, 3, 5][(Math.floor(i / 40) + k) % 3];
        flat[E + 3 + k] = (i % 40) / 40;
      }
      return flat;
    };
    const draws = () => {
      const p = app.voicePictureState();
      const f = app.filterResponseState();
      return [...p.envelope, ...p.wave, ...p.lfo].map((x) => x.draws).concat([f.slots[1].draws, f.slots[2].draws]);
    };
    const before = draws();
    const { script, flushed } = await window.__timeDisplayFrames(n, (i) => app.adoptModSnapshot(frameAt(i)));
    const after = draws();
    const per = after.map((c, k) => (c - before[k]) / n);
    const names = ['env 1', 'env 2', 'env 3', 'osc 1', 'osc 2', 'osc 3', 'osc 4', 'lfo 1', 'lfo 2', 'lfo 3', 'filter 1', 'filter 2'];
    return { script, flushed, redrawn: names.map((name, k) => `${name} ${per[k].toFixed(2)}`) };
  }, { n: rounds, mod: FIXTURE.modFrame });
}

function percentile(xs, p) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(s.length * p))];
}

const harness = await startHarness();
try {
  const { page, native } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  if (!(await native.offerReady(readyPayload({ routes })))) throw new Error('the page did not take the ready payload');
  // Times n display frames, each after step(i) delivered its frames: the frame's script time,
  // and the same with the style and layout it causes flushed at its end.
  await page.evaluate(() => {
    window.__timeDisplayFrames = async (n, step) => {
      const app = await import('./app.js');
      const script = [];
      const flushed = [];
      const nextFrame = () => new Promise((r) => requestAnimationFrame(r));
      for (let i = 0; i < n; i += 1) {
        step(i);
        const t0 = performance.now();
        app.applyModDisplay(false);
        const t1 = performance.now();
        void document.body.offsetHeight;
        const t2 = performance.now();
        script.push(t1 - t0);
        flushed.push(t2 - t0);
        await nextFrame();
      }
      return { script, flushed };
    };
  });
  const result = await page.evaluate(async ({ n, mod, arp, routed }) => {
    const app = await import('./app.js');
    const S = 50;
    const D = 216;
    const frameAt = (i) => {
      const flat = mod.slice();
      for (let s = 0; s < S; s += 1) flat[2 + s] = Math.sin(i * 0.07 + s);
      for (const d of routed) {
        flat[2 + S + d] = 0.5 * Math.sin(i * 0.11 + d);
        flat[2 + S + D + d] = 1;
      }
      return flat;
    };
    const arpAt = (i) => {
      const flat = arp.slice();
      flat[15] = (i % 10) / 10;
      return flat;
    };
    const { script, flushed } = await window.__timeDisplayFrames(n, (i) => {
      app.adoptModSnapshot(frameAt(i));
      app.adoptArpState(arpAt(i));
    });
    return { script, flushed, knobs: app.knobElsById.size, rails: app.railEls.size };
  }, { n: rounds, mod: FIXTURE.modFrame, arp: FIXTURE.arpFrame, routed: routes.map((r) => r.destination) });
  const line = (name, xs) => `${name}: median ${percentile(xs, 0.5).toFixed(3)} ms, p99 ${percentile(xs, 0.99).toFixed(3)} ms`;
  console.log(`display frame, ${rounds} rounds, ${result.knobs} knobs, ${result.rails} rails, 64 routes`);
  console.log(line('applyModDisplay', result.script));
  console.log(line('with style and layout flushed', result.flushed));

  const pictures = await picturesFrame(page, native);
  console.log(`voice pictures, ${rounds} rounds: per frame ${pictures.redrawn.join(', ')} redrawn`);
  console.log(line('applyModDisplay, every picture moving', pictures.script));
  console.log(line('with style and layout flushed', pictures.flushed));

  const fresh = await openPage(harness);
  const first = await fresh.page.evaluate(async () => {
    const app = await import('./app.js');
    const rows = [];
    for (let s = 0; s < 12; s += 1) {
      const t0 = performance.now();
      app.wtSpectrum(s, app.WT_PICTURE_HARMONICS);
      const t1 = performance.now();
      app.wtCurveValue(0.1, s, 0.5);
      const t2 = performance.now();
      rows.push([s, t1 - t0, t2 - t1]);
    }
    return rows;
  });
  const NAMES = ['SAW', 'PLS', 'TRI', 'SIN', 'FRMNT', 'GLASS', 'ORGAN', 'VOWEL', 'BRASS', 'METAL', 'PRIME', 'COMB'];
  console.log('first wtSpectrum(shape, 96) / first value (finds the peak), ms:');
  console.log(first.map(([s, a, b]) => `  ${NAMES[s]} ${a.toFixed(3)} / ${b.toFixed(3)}`).join('\n'));
} finally {
  await harness.close();
}
