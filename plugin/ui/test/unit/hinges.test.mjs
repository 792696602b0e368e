import assert from 'node:assert/strict';
import { test } from 'node:test';
import { HINGE_STEPS, PENDING_STEPS, registerFeatures } from '../../src/main.js';
import {
  callStep,
  declareHinges,
  hingeAudit,
  registerStep,
  runHinge,
} from '../../src/util/hinge.js';

test('after start-up registration every named step has one registration or is listed as pending', () => {
  registerFeatures();
  const audit = hingeAudit(PENDING_STEPS);
  assert.deepEqual(audit.faults, [], 'refused registrations (undeclared or duplicate)');
  assert.deepEqual(audit.missing, [], 'steps neither registered nor pending');
  assert.deepEqual(audit.pendingTaken, [], 'registered steps still listed as pending');
  assert.deepEqual(audit.unknownPending, [], 'pending names the tables do not declare');
  for (const [hinge, names] of Object.entries(HINGE_STEPS)) {
    assert.equal(new Set(names).size, names.length, `${hinge} names a step twice`);
  }
});

test('a hinge runs its registered steps in table order, skips missing ones and survives a throwing step', (t) => {
  t.mock.method(console, 'error', () => {});
  declareHinges({ h: ['a', 'b', 'c', 'd'], one: ['x'] });
  const calls = [];
  registerStep('h', 'd', (v) => calls.push(`d${v}`));
  registerStep('h', 'b', () => {
    throw new Error('step b fails');
  });
  registerStep('h', 'a', (v) => calls.push(`a${v}`));
  runHinge('h', 1);
  assert.deepEqual(calls, ['a1', 'd1']);
  assert.equal(console.error.mock.callCount(), 1);

  registerStep('one', 'x', (v) => v * 2);
  assert.equal(callStep('one', 'x', 21), 42);
  assert.equal(callStep('h', 'c'), undefined);
  runHinge('no-such-hinge');
});

test('registering an undeclared step or the same step twice is refused and reported', () => {
  declareHinges({ h: ['a', 'b'] });
  assert.equal(registerStep('h', 'a', () => 'first'), true);
  assert.equal(registerStep('h', 'a', () => 'second'), false);
  assert.equal(registerStep('h', 'zz', () => {}), false);
  assert.equal(registerStep('nope', 'a', () => {}), false);
  assert.equal(callStep('h', 'a'), 'first');
  const audit = hingeAudit({ h: ['b', 'q'] });
  assert.deepEqual(audit.faults, ['h.a (duplicate)', 'h.zz (undeclared)', 'nope.a (undeclared)']);
  assert.deepEqual(audit.missing, []);
  assert.deepEqual(audit.unknownPending, ['h.q']);
  assert.deepEqual(hingeAudit({}).missing, ['h.b']);
});
