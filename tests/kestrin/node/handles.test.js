// The capability plug-in's handle numbering as JavaScript sees it, in a fresh process.
'use strict';
// Runs in a process of its own (node --test starts one per file), so numbering starts fresh.
const test = require('node:test');
const assert = require('node:assert/strict');
const kestrin = require('./addon.js');

test('handles count from 1, are never reused, and failed calls take none', () => {
  assert.equal(kestrin.createDeviceSpec(4, 0, 1, 0n, 0, 0n), 1);
  assert.equal(kestrin.createLegacyDeviceSpec(3, 150, 0x1a, ''), 2);

  kestrin.destroy(1);
  assert.equal(kestrin.isValid(1), false);

  // Too few arguments and wrongly typed arguments create nothing.
  assert.throws(() => kestrin.createDeviceSpec(4, 0, 1), TypeError);
  assert.throws(() => kestrin.createDeviceSpec('4', 0, 1, 0, 0, 0), TypeError);
  assert.throws(() => kestrin.createDeviceSpec(4, 0, 1, 'x', 0, 0), TypeError);
  assert.throws(() => kestrin.createLegacyDeviceSpec(3, 150, 1, 42), TypeError);
  assert.throws(() => kestrin.createLegacyDeviceSpec(3n, 150, 1, ''), TypeError);
  for (let h = 3; h < 10; h++) {
    assert.equal(kestrin.toString(h), '', `no hidden core under handle ${h}`);
  }

  assert.equal(kestrin.createDeviceSpec(4, 0, 1, 0, 0, 0), 3);
  assert.equal(kestrin.toString(2), '1A');
  assert.equal(kestrin.toString(3), '001:0');
});
