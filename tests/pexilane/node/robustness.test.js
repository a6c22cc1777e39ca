// Whatever the host passes, every function answers with a value or an envelope; the process survives.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pexilane, WORKED_BLOCK, configBlock, blob } = require('./support.js');

const ENVELOPED = ['validateBlock', 'parseMetaBlock', 'parseConfigBlob', 'packMetaBlock', 'buildBlock',
  'calcQorConfigHash'];

// A small deterministic generator keeps failures reproducible.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state;
  };
}

function assertEnvelope(result, label) {
  assert.equal(typeof result, 'object', label);
  assert.ok(result !== null, label);
  assert.equal(typeof result.ok, 'boolean', label);
  if (!result.ok) {
    assert.equal(typeof result.error.code, 'string', label);
    assert.equal(typeof result.error.message, 'string', label);
  }
}

test('odd JavaScript values', () => {
  const proxy = new Proxy({}, { get() { throw new Error('trap'); }, ownKeys() { throw new Error('trap'); } });
  const values = [undefined, null, 0, -1, NaN, 1n, 'text', Symbol('s'), true, [], [1, 2], {}, () => 1,
    new Uint8Array(40), new Float64Array(8), new ArrayBuffer(40), new Date(0), proxy,
    { rawBytes: WORKED_BLOCK, values: proxy }, { metaName: 'm', fields: [proxy] }];
  for (const name of ENVELOPED) {
    for (const value of values) {
      assertEnvelope(pexilane[name](value), `${name}(${typeof value})`);
    }
  }
  for (const value of values) {
    assert.equal(typeof pexilane.crc32(value), 'number');
  }
});

test('random and mutated bytes', () => {
  const next = generator(12345);
  const seeds = [WORKED_BLOCK, blob(configBlock('11111111-2222-3333-4444-555555555555', 1), WORKED_BLOCK)];
  for (let round = 0; round < 400; ++round) {
    let input;
    if (round % 2 === 0) {
      input = Buffer.alloc(next() % 200);
      for (let i = 0; i < input.length; ++i) input[i] = next() & 0xFF;
    } else {
      input = Buffer.from(seeds[round % seeds.length]);
      const flips = 1 + (next() % 4);
      for (let i = 0; i < flips; ++i) input[next() % input.length] = next() & 0xFF;
      if (next() % 3 === 0) input = input.subarray(0, next() % input.length);
    }
    for (const name of ['validateBlock', 'parseMetaBlock', 'parseConfigBlob', 'calcQorConfigHash']) {
      assertEnvelope(pexilane[name](input), `${name} round ${round}`);
    }
    assertEnvelope(pexilane.packMetaBlock({ rawBytes: input, values: {} }), `packMetaBlock round ${round}`);
  }
});

test('a megabyte of garbage', () => {
  const next = generator(777);
  const garbage = Buffer.alloc(1048576);
  for (let i = 0; i < garbage.length; i += 4) garbage.writeUInt32LE(next(), i);
  for (const name of ['validateBlock', 'parseMetaBlock', 'parseConfigBlob', 'calcQorConfigHash']) {
    const result = pexilane[name](garbage);
    assertEnvelope(result, name);
    assert.equal(result.ok, false, name);
  }
});

test('the caller\'s Buffer is never modified', () => {
  const input = Buffer.from(WORKED_BLOCK);
  pexilane.parseMetaBlock(input);
  pexilane.validateBlock(input);
  pexilane.packMetaBlock({ rawBytes: input, values: { x: 100 } });
  assert.deepEqual(input, WORKED_BLOCK);
});

test('a throwing proxy trap during argument checks becomes the function\'s INTERNAL failure', () => {
  const hostile = new Proxy({}, { has() { throw new Error('trap'); } });
  assert.deepEqual(pexilane.packMetaBlock(hostile),
    { ok: false, error: { code: 'INTERNAL', message: 'packMetaBlock internal failure' } });
});
