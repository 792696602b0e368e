// Hinges: the places where one event fans out to several features (a value written, the
// routes changed, the ready payload, the start-up ...). Each hinge is an ordered table of
// named steps, declared once by the start-up; a feature registers the function for its
// step by name. Running a hinge calls the registered steps in the table's order and skips
// the steps nobody registered, so features can arrive one at a time. A step that throws is
// reported on the console and does not stop the steps after it.
//
// A dispatch table is the same kind of table used one step at a time: `callStep` runs the
// one named step (a bridge method's handler, a button's action) and returns its result.

const tables = new Map(); // hinge name -> step names in order
const steps = new Map(); // hinge name -> Map(step name -> function)
const faults = []; // registrations that named no declared step, or a step already taken

// Declares every hinge's steps, forgetting earlier declarations and registrations.
export function declareHinges(stepTables) {
  tables.clear();
  steps.clear();
  faults.length = 0;
  for (const [hinge, names] of Object.entries(stepTables)) {
    tables.set(hinge, names.slice());
    steps.set(hinge, new Map());
  }
}

// Registers fn as the step `step` of `hinge`. A second registration of the same step, or a
// name the tables do not declare, is refused and kept for `hingeAudit`.
export function registerStep(hinge, step, fn) {
  const table = tables.get(hinge);
  if (!table || !table.includes(step) || typeof fn !== 'function') {
    faults.push({ hinge, step, problem: 'undeclared' });
    return false;
  }
  const registered = steps.get(hinge);
  if (registered.has(step)) {
    faults.push({ hinge, step, problem: 'duplicate' });
    return false;
  }
  registered.set(step, fn);
  return true;
}

// Takes a registered step off its hinge again (a test standing in for a feature with a
// recorder of its own); true when one was registered.
export function unregisterStep(hinge, step) {
  return steps.get(hinge)?.delete(step) === true;
}

function runOne(hinge, step, fn, args) {
  try {
    return fn(...args);
  } catch (err) {
    console.error(`hinge ${hinge}, step ${step}:`, err);
    return undefined;
  }
}

// A step returning this stops its hinge: the steps after it do not run.
export const HINGE_STOP = Symbol('hinge stop');

// Runs every registered step of `hinge` in table order with the same arguments, up to a
// step that returns HINGE_STOP. Returns true when every step ran.
export function runHinge(hinge, ...args) {
  const table = tables.get(hinge);
  if (!table) return false;
  const registered = steps.get(hinge);
  const timing = timed.has(hinge) ? { started: performance.now(), steps: [] } : null;
  let complete = true;
  for (const step of table) {
    const fn = registered.get(step);
    if (!fn) continue;
    const t0 = timing ? performance.now() : 0;
    const result = runOne(hinge, step, fn, args);
    if (timing) timing.steps.push([step, performance.now() - t0]);
    if (result === HINGE_STOP) {
      complete = false;
      break;
    }
  }
  if (timing) {
    timing.ended = performance.now();
    timed.set(hinge, timing);
  }
  return complete;
}

// Hinges whose last run keeps its timings: {started, ended, steps: [[step, ms]]} (times in
// the page's clock), for the benchmarks that ask where a start-up spends its time.
const timed = new Map();

export function keepHingeTimings(hinge) {
  if (!timed.has(hinge)) timed.set(hinge, null);
}

export function hingeTimings(hinge) {
  const t = timed.get(hinge);
  return t ? { started: t.started, ended: t.ended, steps: t.steps.map(([s, ms]) => [s, ms]) } : null;
}

// Whether somebody registered the step `step` of `hinge`.
export function hasStep(hinge, step) {
  return Boolean(steps.get(hinge)?.has(step));
}

// Runs the one step `step` of `hinge`; undefined when nobody registered it.
export function callStep(hinge, step, ...args) {
  const fn = steps.get(hinge)?.get(step);
  return fn ? runOne(hinge, step, fn, args) : undefined;
}

// What the registrations look like against the tables: `missing` lists declared steps
// nobody registered that are not in `pending` ({hinge: [step names]} of features not yet
// built), `pendingTaken` pending steps that were registered after all, `faults` refused
// registrations.
export function hingeAudit(pending = {}) {
  const missing = [];
  const pendingTaken = [];
  for (const [hinge, names] of tables) {
    const waiting = new Set(pending[hinge] || []);
    for (const step of names) {
      const taken = steps.get(hinge).has(step);
      if (!taken && !waiting.has(step)) missing.push(`${hinge}.${step}`);
      if (taken && waiting.has(step)) pendingTaken.push(`${hinge}.${step}`);
    }
  }
  const unknownPending = [];
  for (const [hinge, names] of Object.entries(pending)) {
    for (const step of names) {
      if (!tables.get(hinge)?.includes(step)) unknownPending.push(`${hinge}.${step}`);
    }
  }
  return {
    missing,
    pendingTaken,
    unknownPending,
    faults: faults.map((f) => `${f.hinge}.${f.step} (${f.problem})`),
  };
}
