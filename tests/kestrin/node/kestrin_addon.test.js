// The capability plug-in in Node: its nine functions, texts, versions, traits and argument errors.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const kestrin = require('./addon.js');

const EXPORTS = ['createDeviceSpec', 'createLegacyDeviceSpec', 'checkTrait', 'getTraitsList', 'isValid',
  'toString', 'getMainVersion', 'getShieldVersion', 'destroy'];

// Creates a spec, reads everything a caller can read about it, and destroys it.
function inspect(create) {
  const handle = create();
  const seen = {
    text: kestrin.toString(handle),
    main: kestrin.getMainVersion(handle),
    shield: kestrin.getShieldVersion(handle),
    valid: kestrin.isValid(handle),
    traits: kestrin.getTraitsList(handle).join(' '),
  };
  kestrin.destroy(handle);
  return seen;
}

test('exports the nine functions in order', () => {
  assert.deepEqual(Object.keys(kestrin), EXPORTS);
  for (const name of EXPORTS) assert.equal(typeof kestrin[name], 'function');
});

test('current words: texts, versions and traits', () => {
  const cases = [
    {
      label: 'main version 1, BigInt feature words',
      create: () => kestrin.createDeviceSpec(4, 0, 1, 0n, 0, 0n),
      expected: { text: '001:0', main: '0001', shield: '', valid: true, traits: 'therm usbpower sign' },
    },
    {
      label: 'empty words still decode the base board',
      create: () => kestrin.createDeviceSpec(4, 0, 0, 0, 0, 0),
      expected: { text: '0', main: '0000', shield: '', valid: true, traits: 'therm usbpower sign' },
    },
    {
      label: 'shield with a version but no feature bits',
      create: () => kestrin.createDeviceSpec(4, 0, 0x30, 1, 0x802, 0),
      expected: { text: '030:1', main: '0030', shield: '0802', valid: true, traits: 'therm flash usbpower sign' },
    },
    {
      label: 'shield with feature bits',
      create: () => kestrin.createDeviceSpec(4, 0, 0x30, 1, 0x802, 5),
      expected: { text: '030:1:802:5', main: '0030', shield: '0802', valid: true,
        traits: 'therm gnss gnssgal gnssbds flash usbpower sign' },
    },
    {
      label: 'main board alone keeps its modules',
      create: () => kestrin.createDeviceSpec(4, 0, 0x30, 1, 0, 0),
      expected: { text: '030:1', main: '0030', shield: '', valid: true,
        traits: 'therm gnssant gnssantext gsm gsm2g gsm3g gsm4g gsmant gsmantext flash usbpower sign' },
    },
    {
      label: 'generation 5 with CAN FD on buses 0 and 2',
      create: () => kestrin.createDeviceSpec(5, 0, 2, (1n << 1n) | (1n << 16n) | (4n << 19n), 0, 0),
      expected: { text: '002:210002', main: '0002', shield: '', valid: true,
        traits: 'therm can can0 can2 canfd canfd0 usbpower sign' },
    },
    {
      label: 'generation 9 has a file system but no card or autoinformer',
      create: () => kestrin.createDeviceSpec(9, 0, 1, (1n << 29n) | (1n << 35n), 0, 0),
      expected: { text: '001:820000000', main: '0001', shield: '', valid: true, traits: 'therm fs usbpower sign' },
    },
    {
      label: 'generation 4 with the same words',
      create: () => kestrin.createDeviceSpec(4, 0, 1, (1n << 29n) | (1n << 35n), 0, 0),
      expected: { text: '001:820000000', main: '0001', shield: '', valid: true,
        traits: 'therm sdhc sd fs sound autoinfo usbpower sign' },
    },
    {
      label: 'generation 6, version 514 sharing pins',
      create: () => kestrin.createDeviceSpec(6, 0, 514, (3n << 17n) | (1n << 19n), 0, 0),
      expected: { text: '202:E0000', main: '0202', shield: '', valid: true,
        traits: 'therm ins in0 in1 in2 in3 in4 in5 in10 in11 involt0 involt1 involt2 involt3 involt4 involt5 ' +
          'involt10 involt11 outs out10 out11 flash bleantint usbpower' },
    },
    {
      label: 'generation 6 with an unknown version',
      create: () => kestrin.createDeviceSpec(6, 0, 100, 0xffff, 0, 0),
      expected: { text: '064:FFFF', main: '0064', shield: '', valid: false, traits: '' },
    },
    {
      label: 'unknown boot generation',
      create: () => kestrin.createDeviceSpec(1, 0, 1, 0xffff, 0, 0),
      expected: { text: '001:FFFF', main: '0001', shield: '', valid: false, traits: '' },
    },
    {
      label: 'negative version overlaps the feature bits',
      create: () => kestrin.createDeviceSpec(1, 0, -1, 0, 0, 0),
      expected: { text: 'FFF:FFFFFFFFFFFFF', main: '0FFF', shield: '', valid: false, traits: '' },
    },
  ];
  for (const c of cases) {
    assert.deepEqual(inspect(c.create), c.expected, c.label);
  }
});

test('legacy words: texts and traits', () => {
  const cases = [
    {
      label: 'generation 2, hardware 100',
      create: () => kestrin.createLegacyDeviceSpec(2, 100, 0x1a, ''),
      expected: { text: '1A', main: '0000', shield: '', valid: true,
        traits: 'mems acc gsm gsm2g gsmant gsmantin iridium sign' },
    },
    {
      label: 'model name selects the receiver',
      create: () => kestrin.createLegacyDeviceSpec(3, 155, 2n, 'Tessarwind K4Q.1.22'),
      expected: { text: '2', main: '0000', shield: '', valid: true,
        traits: 'therm gnss gnssgal gnssbds flash usbpower sign' },
    },
    {
      label: 'model family matched without regard to case',
      create: () => kestrin.createLegacyDeviceSpec(3, 156, 2n, 'tessarwind k4q.3 rev 2'),
      expected: { text: '2', main: '0000', shield: '', valid: true, traits: 'therm gnss gnssbds flash usbpower sign' },
    },
    {
      label: 'model name running on is another model',
      create: () => kestrin.createLegacyDeviceSpec(3, 156, 2n, 'Tessarwind K4Q.3x'),
      expected: { text: '2', main: '0000', shield: '', valid: true, traits: 'therm gnss flash usbpower sign' },
    },
    {
      label: 'hardware 131 is valid with an empty word',
      create: () => kestrin.createLegacyDeviceSpec(2, 131, 0, ''),
      expected: { text: '0', main: '0000', shield: '', valid: true, traits: 'gnssgal gnssbds' },
    },
    {
      label: 'voice on a legacy device needs only the voice bit',
      create: () => kestrin.createLegacyDeviceSpec(3, 150, 1 << 19, ''),
      expected: { text: '80000', main: '0000', shield: '', valid: true,
        traits: 'therm flash sound voice usbpower sign' },
    },
    {
      label: 'BigInt above 2^53 keeps all 64 bits',
      create: () => kestrin.createLegacyDeviceSpec(5, 0, 0xfedcba9876543210n, ''),
      expected: { text: 'FEDCBA9876543210', main: '0000', shield: '', valid: false, traits: '' },
    },
    {
      label: 'Number above 2^53 goes through the int64 conversion',
      create: () => kestrin.createLegacyDeviceSpec(5, 0, 2 ** 60, ''),
      expected: { text: '1000000000000000', main: '0000', shield: '', valid: false, traits: '' },
    },
    {
      label: 'unknown hardware',
      create: () => kestrin.createLegacyDeviceSpec(2, 999, 1, ''),
      expected: { text: '1', main: '0000', shield: '', valid: false, traits: '' },
    },
  ];
  for (const c of cases) {
    assert.deepEqual(inspect(c.create), c.expected, c.label);
  }
});

test('trait names are matched without regard to ASCII case', () => {
  const h = kestrin.createLegacyDeviceSpec(3, 164, 1n << 23n, '');
  for (const name of ['1wire', '1WIRE', 'therm', 'THERM', 'Therm', 'tHeRm']) {
    assert.equal(kestrin.checkTrait(h, name), true, name);
  }
  for (const name of ['therm ', '', 'out14', 'unknown', 'the\u0000rm']) {
    assert.equal(kestrin.checkTrait(h, name), false, JSON.stringify(name));
  }
  kestrin.destroy(h);
});

test('too few arguments throw the TypeError of each function', () => {
  const cases = [
    [() => kestrin.createDeviceSpec(4, 0, 1, 0, 0),
      'Expected 6 arguments: bootGen, hardGen, mainVer, mainSpec, shieldVer, shieldSpec'],
    [() => kestrin.createLegacyDeviceSpec(3, 150, 0), 'Expected 4 arguments: bootGen, hardVer, mainSpec, internalName'],
    [() => kestrin.checkTrait(1), 'Expected 2 arguments: handle, trait'],
    [() => kestrin.getTraitsList(), 'Expected 1 argument: handle'],
    [() => kestrin.isValid(), 'Expected 1 argument: handle'],
    [() => kestrin.toString(), 'Expected 1 argument: handle'],
    [() => kestrin.getMainVersion(), 'Expected 1 argument: handle'],
    [() => kestrin.getShieldVersion(), 'Expected 1 argument: handle'],
    [() => kestrin.destroy(), 'Expected 1 argument: handle'],
  ];
  for (const [call, message] of cases) {
    assert.throws(call, { name: 'TypeError', message });
  }
});

test('wrongly typed arguments throw a TypeError and never crash', () => {
  const h = kestrin.createDeviceSpec(4, 0, 1, 0, 0, 0);
  const bad = [
    () => kestrin.createDeviceSpec('4', 0, 1, 0, 0, 0),
    () => kestrin.createDeviceSpec(4n, 0, 1, 0, 0, 0),
    () => kestrin.createDeviceSpec(4, 0, 1, '0', 0, 0),
    () => kestrin.createDeviceSpec(4, 0, 1, 0, 0, {}),
    () => kestrin.createDeviceSpec(4, 0, 1, 0, Symbol('v'), 0),
    () => kestrin.createDeviceSpec(undefined, 0, 1, 0, 0, 0),
    () => kestrin.createLegacyDeviceSpec(3, 150, 0, null),
    () => kestrin.createLegacyDeviceSpec(3, 150, 0, 7),
    () => kestrin.createLegacyDeviceSpec(3, 150, [], ''),
    () => kestrin.checkTrait(h, 5),
    () => kestrin.checkTrait('1', 'therm'),
    () => kestrin.checkTrait(BigInt(h), 'therm'),
    () => kestrin.getTraitsList({}),
    () => kestrin.isValid(null),
    () => kestrin.toString('1'),
    () => kestrin.getMainVersion(true),
    () => kestrin.getShieldVersion([]),
    () => kestrin.destroy(String(h)),
  ];
  for (const call of bad) {
    assert.throws(call, TypeError, call.toString());
  }
  // The core behind h survives every failed call.
  assert.equal(kestrin.toString(h), '001:0');
  kestrin.destroy(h);
});

test('odd numbers are converted, not rejected', () => {
  // Handles go through the uint32 conversion: -1 and NaN name no core.
  for (const handle of [-1, NaN, Infinity, 2 ** 32 + 123456, 0]) {
    assert.equal(kestrin.isValid(handle), false, String(handle));
    assert.equal(kestrin.toString(handle), '', String(handle));
  }
  const huge = kestrin.createDeviceSpec(1e20, -1e20, NaN, Infinity, -Infinity, -1);
  assert.equal(typeof huge, 'number');
  assert.equal(kestrin.isValid(huge), false);
  kestrin.destroy(huge);
  const negative = kestrin.createLegacyDeviceSpec(6, -1, -1, '\u00e9\u{1F600}');
  assert.equal(kestrin.isValid(negative), false);
  assert.equal(kestrin.toString(negative), 'FFFFFFFFFFFFFFFF');
  kestrin.destroy(negative);
  // Extra arguments are ignored.
  const extra = kestrin.createDeviceSpec(4, 0, 1, 0, 0, 0, 'ignored', {});
  assert.equal(kestrin.checkTrait(extra, 'therm', 'ignored'), true);
  kestrin.destroy(extra);
});

test('unknown and destroyed handles answer empty', () => {
  const h = kestrin.createLegacyDeviceSpec(3, 150, 1, '');
  assert.equal(kestrin.destroy(h), undefined);
  assert.equal(kestrin.destroy(h), undefined, 'second destroy does nothing');
  for (const handle of [h, 4000000000]) {
    assert.equal(kestrin.checkTrait(handle, 'therm'), false);
    assert.deepEqual(kestrin.getTraitsList(handle), []);
    assert.equal(kestrin.isValid(handle), false);
    assert.equal(kestrin.toString(handle), '');
    assert.equal(kestrin.getMainVersion(handle), '');
    assert.equal(kestrin.getShieldVersion(handle), '');
  }
});
