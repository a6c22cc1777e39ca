// The block plug-in's exports in Node, its abiVersion and its crc32.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pexilane } = require('./support.js');

test('exports the eight functions in order', () => {
  assert.deepEqual(Object.keys(pexilane), [
    'abiVersion', 'crc32', 'validateBlock', 'parseMetaBlock',
    'parseConfigBlob', 'packMetaBlock', 'buildBlock', 'calcQorConfigHash',
  ]);
});

test('abiVersion ignores its arguments', () => {
  assert.equal(pexilane.abiVersion(), '0.1.0');
  assert.equal(pexilane.abiVersion(1, 'x', {}), '0.1.0');
});

test('crc32 gives the register without final inversion', () => {
  const rows = [
    [Buffer.alloc(0), 4294967295],
    [Buffer.from('abc'), 3403398717],
    [Buffer.from('123456789'), 0x340BC6D9],
    [undefined, 0],
    ['abc', 0],
    [{ length: 3 }, 0],
  ];
  for (const [input, expected] of rows) {
    assert.equal(pexilane.crc32(input), expected, String(input));
  }
  assert.equal(pexilane.crc32(), 0);
});

test('crc32 never changes its argument', () => {
  const input = Buffer.from('123456789');
  pexilane.crc32(input);
  assert.equal(input.toString(), '123456789');
});
