// The block plug-in's readers in Node: validateBlock, parseMetaBlock, parseConfigBlob, packMetaBlock.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const v8 = require('node:v8');
const { pexilane, hex, WORKED_META, WORKED_BLOCK, build, blob, expectError } = require('./support.js');

test('validateBlock reports size and version', () => {
  assert.deepEqual(pexilane.validateBlock(WORKED_BLOCK), { ok: true, value: { size: 32, version: 10 } });
  // An undecodable data packet after a sound meta block is not looked at.
  const trailing = Buffer.concat([WORKED_META, Buffer.from([0x55, 0x66, 0x77, 0x88, 0x99])]);
  assert.deepEqual(pexilane.validateBlock(trailing), { ok: true, value: { size: 32, version: 10 } });
});

test('validateBlock errors in order', () => {
  expectError(assert, pexilane.validateBlock(), 'INVALID_ARGUMENT', 'validateBlock expects a Buffer');
  expectError(assert, pexilane.validateBlock('x'), 'INVALID_ARGUMENT', 'validateBlock expects a Buffer');
  expectError(assert, pexilane.validateBlock(WORKED_BLOCK.subarray(0, 31)), 'TRUNCATED',
    'block smaller than minimum header size');
  expectError(assert, pexilane.validateBlock(Buffer.alloc(65537)), 'BLOCK_TOO_LARGE',
    'block exceeds MAX_META_BLOCK_BYTES (65536)');
  const wrongMagic = Buffer.alloc(40);
  expectError(assert, pexilane.validateBlock(wrongMagic), 'INVALID_MAGIC', 'magic does not match META_MAGIC');
  const broken = Buffer.from(WORKED_BLOCK);
  broken[8] ^= 1;
  expectError(assert, pexilane.validateBlock(broken), 'CORRUPTED_META', 'Meta::unpack returned null');
});

test('validateBlock accepts exactly 65536 bytes', () => {
  const big = Buffer.alloc(65536);
  WORKED_BLOCK.copy(big);
  assert.deepEqual(pexilane.validateBlock(big), { ok: true, value: { size: 65536, version: 10 } });
});

test('parseMetaBlock describes the worked example', () => {
  const result = pexilane.parseMetaBlock(WORKED_BLOCK);
  assert.equal(result.ok, true);
  assert.deepEqual(Object.keys(result.value), ['meta', 'values', 'metaValues', 'raw', 'rawBytes']);
  assert.deepEqual(result.value.meta, {
    name: 'abc',
    fields: [{ name: 'x', type: 'int8', repeated: false, isMeta: false }],
  });
  assert.deepEqual(result.value.values, { x: -1 });
  assert.deepEqual(result.value.metaValues, {});
  assert.deepEqual(result.value.raw, { size: 32, crc32: pexilane.crc32(WORKED_BLOCK) });
  assert.deepEqual(result.value.rawBytes, WORKED_BLOCK);
});

test('parseMetaBlock errors', () => {
  expectError(assert, pexilane.parseMetaBlock(42), 'INVALID_ARGUMENT', 'parseMetaBlock expects a Buffer');
  expectError(assert, pexilane.parseMetaBlock(Buffer.alloc(10)), 'TRUNCATED', 'block smaller than minimum header size');
  expectError(assert, pexilane.parseMetaBlock(Buffer.alloc(65537)), 'BLOCK_TOO_LARGE', 'block exceeds size cap');
  // No separate magic test here: a wrong magic is a meta that does not decode.
  expectError(assert, pexilane.parseMetaBlock(Buffer.alloc(40)), 'CORRUPTED_META', 'Meta::unpack returned null');
});

test('parseMetaBlock shows a packet that does not decode as no values', () => {
  const block = Buffer.concat([WORKED_META, hex('0a 00 02 07 00 00 00')]);
  const result = pexilane.parseMetaBlock(block);
  assert.equal(result.ok, true);
  assert.deepEqual(result.value.values, {});
});

test('parseConfigBlob walks size-prefixed blocks', () => {
  const second = build({ metaName: 'second', fields: [{ name: 'name', type: 'string', value: 'padded out to length' }] });
  const result = pexilane.parseConfigBlob(blob(WORKED_BLOCK, second));
  assert.equal(result.ok, true);
  assert.equal(result.value.length, 2);
  assert.deepEqual(result.value[0].rawBytes, WORKED_BLOCK);
  assert.deepEqual(result.value[1].values, { name: 'padded out to length' });
  assert.deepEqual(pexilane.parseConfigBlob(Buffer.alloc(0)), { ok: true, value: [] });
});

// A long blob: its descriptions are made in several parts, and blocks of different shapes follow
// one another; each description must be the one parseMetaBlock gives for that block alone.
test('parseConfigBlob describes every block as parseMetaBlock does', () => {
  const shapes = [
    WORKED_BLOCK,
    build({ metaName: 'second', fields: [{ name: 'name', type: 'string', value: 'padded out to length' }] }),
    build({
      metaName: 'third',
      metaFields: [{ name: '__uuid', type: 'string', value: '0123abcd-ef01-2345-6789-abcdef012345' }],
      fields: [{ name: 'levels', type: 'uint8', repeated: true, value: [1, 2, 3] }, { name: 'on', type: 'bool', value: true }],
    }),
  ];
  const blocks = Array.from({ length: 900 }, (_, i) => shapes[(i * 7) % shapes.length]);
  const result = pexilane.parseConfigBlob(blob(...blocks));
  assert.equal(result.ok, true);
  assert.equal(result.value.length, blocks.length);
  blocks.forEach((block, i) => assert.deepStrictEqual(result.value[i], pexilane.parseMetaBlock(block).value, `block ${i}`));
});

test('descriptions are copies: changing the argument afterwards leaves them alone', () => {
  const block = Buffer.from(WORKED_BLOCK);
  const described = pexilane.parseMetaBlock(block).value;
  block.fill(0);
  assert.deepEqual(described.rawBytes, WORKED_BLOCK);
  assert.deepEqual(described.values, { x: -1 });
});

// Each Buffer of a description has storage of its own holding just its bytes: nothing else of
// the process travels with it when a description is cloned or sent to a worker.
// A 32-byte block, one of about 100 bytes with a uuid and one over 1 KiB: every size of Buffer
// the plug-in makes, through both functions.
function ownBufferBlocks() {
  const uuid = '0123abcd-ef01-2345-6789-abcdef012345';
  const withUuid = (payload) => build({
    metaName: 'own',
    metaFields: [{ name: '__uuid', type: 'string', value: uuid }],
    fields: [{ name: 'payload', type: 'string', value: payload }],
  });
  const blocks = [WORKED_BLOCK, withUuid('p'), withUuid('q'.repeat(2000))];
  return { uuidBytes: hex(uuid.replace(/-/g, '')), blocks, blob: blob(...blocks) };
}

function describeOwnBufferBlocks({ blocks, blob: all }) {
  const parsed = pexilane.parseConfigBlob(all).value;
  return blocks.flatMap((block, i) => [[block, pexilane.parseMetaBlock(block).value], [block, parsed[i]]]);
}

function checkOwnBuffers(descriptions, uuidBytes) {
  for (const [block, described] of descriptions) {
    const label = `${block.length} bytes`;
    const buffers = [[described.rawBytes, block]];
    if (block !== WORKED_BLOCK) buffers.push([described.uuidRawBytes, uuidBytes]);
    for (const [buffer, bytes] of buffers) {
      assert.ok(Buffer.isBuffer(buffer), label);
      assert.equal(Object.getPrototypeOf(buffer), Buffer.prototype, label);
      assert.deepStrictEqual(buffer, bytes, label);
      assert.equal(buffer.byteOffset, 0, label);
      assert.equal(buffer.buffer.byteLength, bytes.length, label);
    }
    const clone = structuredClone(described);
    assert.deepStrictEqual(new Uint8Array(clone.rawBytes.buffer), new Uint8Array(block), label);
    assert.deepStrictEqual(v8.deserialize(v8.serialize(described)).rawBytes, block, label);
    const before = Buffer.from(block);
    described.rawBytes.fill(0xEE);
    described.uuidRawBytes?.fill(0xDD);
    assert.deepEqual(block, before, label);
    assert.ok(described.rawBytes.every((byte) => byte === 0xEE), label);
  }
}

test('the Buffers of a description are Buffers of their own', () => {
  const fixture = ownBufferBlocks();
  checkOwnBuffers(describeOwnBufferBlocks(fixture), fixture.uuidBytes);
});

// Buffer.from, which views an ArrayBuffer as a Buffer, asks ArrayBuffer.prototype for the length.
test('a replaced ArrayBuffer length getter changes no Buffer of a description', () => {
  const fixture = ownBufferBlocks();
  const original = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength');
  for (const get of [() => { throw new Error('no length'); }, () => 0, () => 1e9]) {
    let descriptions;
    Object.defineProperty(ArrayBuffer.prototype, 'byteLength', { get, configurable: true });
    try {
      descriptions = describeOwnBufferBlocks(fixture);
    } finally {
      Object.defineProperty(ArrayBuffer.prototype, 'byteLength', original);
    }
    checkOwnBuffers(descriptions, fixture.uuidBytes);
  }
});

test('parseConfigBlob errors carry the block index and offset', () => {
  const rows = [
    [Buffer.from([7]), 'TRUNCATED', 'trailing bytes after last block', { blockIndex: 0 }],
    [Buffer.from([0, 0]), 'CORRUPTED_META', 'block size is zero', { blockIndex: 0 }],
    [blob(WORKED_BLOCK, Buffer.alloc(20)), 'TRUNCATED', 'block smaller than MIN_META_BLOCK_BYTES (32)',
      { blockIndex: 1, offset: 34 }],
    [blob(WORKED_BLOCK).subarray(0, 33), 'TRUNCATED', 'block extends past end of blob', { blockIndex: 0 }],
    [blob(Buffer.alloc(40)), 'CORRUPTED_META', 'Meta::unpack failed', { blockIndex: 0, offset: 2 }],
    [Buffer.concat([blob(WORKED_BLOCK), Buffer.from([1])]), 'TRUNCATED', 'trailing bytes after last block',
      { blockIndex: 1, offset: 34 }],
    [Buffer.alloc(1048577), 'SIZE_LIMIT_EXCEEDED', 'blob exceeds MAX_CONFIG_BLOB_BYTES (1048576)', {}],
  ];
  for (const [input, code, message, extra] of rows) {
    expectError(assert, pexilane.parseConfigBlob(input), code, message, extra);
  }
  expectError(assert, pexilane.parseConfigBlob(null), 'INVALID_ARGUMENT', 'parseConfigBlob expects a Buffer');
});

test('packMetaBlock copies rawBytes verbatim without usable values', () => {
  const notABlock = Buffer.from('anything at all');
  for (const dto of [{ rawBytes: notABlock }, { rawBytes: notABlock, values: [1] }, { rawBytes: notABlock, values: 3 }]) {
    const result = pexilane.packMetaBlock(dto);
    assert.deepEqual(result, { ok: true, value: notABlock });
    assert.notEqual(result.value, notABlock);
  }
});

test('packMetaBlock re-encodes edited values', () => {
  const dto = pexilane.parseMetaBlock(WORKED_BLOCK).value;
  assert.deepEqual(pexilane.packMetaBlock(dto), { ok: true, value: WORKED_BLOCK });
  const edited = pexilane.packMetaBlock({ ...dto, values: { x: 5, nosuch: 1, other: null } });
  assert.deepEqual(edited.value, Buffer.concat([WORKED_META, hex('0a 00 02 00 05')]));
  expectError(assert, pexilane.packMetaBlock({ ...dto, values: { x: 'five' } }), 'INVALID_ARGUMENT',
    "value type mismatch for field 'x'");
  expectError(assert, pexilane.packMetaBlock({ ...dto, values: { x: 200 } }), 'INVALID_ARGUMENT',
    "value type mismatch for field 'x'");
});

test('packMetaBlock keeps a block without data packet without one', () => {
  const metaOnly = build({
    metaName: 'metaonly',
    metaFields: [{ name: 'level', type: 'uint32', value: 123456 }],
    fields: [{ name: 'v', type: 'uint8' }],
  }).subarray(0, -3);
  assert.ok(metaOnly.length >= 32);
  assert.deepEqual(pexilane.packMetaBlock({ rawBytes: metaOnly, values: {} }), { ok: true, value: metaOnly });
  const added = pexilane.packMetaBlock({ rawBytes: metaOnly, values: { v: 9, level: 1 } });
  assert.deepEqual(added.value, Buffer.concat([metaOnly, hex('0a 00 02 00 09')]));
});

test('packMetaBlock keeps the CRC-16 trailer of a flagged meta', () => {
  const block = build({ metaName: 'abc', hasCrc: true, fields: [{ name: 'x', type: 'int8', value: -1 }] });
  assert.deepEqual(block, hex('4d484353 0a 01 0a00 919aa236 01000000 03 616263 01000000 78 00 00 a408 0a000200ff'));
  const repacked = pexilane.packMetaBlock({ rawBytes: block, values: { x: 3 } });
  assert.equal(repacked.ok, true);
  const reread = pexilane.parseMetaBlock(repacked.value);
  assert.equal(reread.ok, true);
  assert.deepEqual(reread.value.values, { x: 3 });
});

test('packMetaBlock refuses to drop a data packet it cannot read', () => {
  // Field id 7 does not exist: re-encoding would otherwise write an empty packet and lose the data.
  const block = Buffer.concat([WORKED_META, hex('0a 00 02 07 00')]);
  expectError(assert, pexilane.packMetaBlock({ rawBytes: block, values: {} }), 'CORRUPTED_META',
    'data packet does not decode');
  expectError(assert, pexilane.packMetaBlock({ rawBytes: block, values: { x: 1 } }), 'CORRUPTED_META',
    'data packet does not decode');
});

test('packMetaBlock argument errors', () => {
  expectError(assert, pexilane.packMetaBlock(), 'INVALID_ARGUMENT', 'packMetaBlock expects a MetaBlockDTO object');
  expectError(assert, pexilane.packMetaBlock(5), 'INVALID_ARGUMENT', 'packMetaBlock expects a MetaBlockDTO object');
  const notImplemented = 'packMetaBlock from DTO without rawBytes is not supported. ' +
    "Pass the DTO's rawBytes (verbatim or with edited values).";
  expectError(assert, pexilane.packMetaBlock({ values: {} }), 'NOT_IMPLEMENTED', notImplemented);
  expectError(assert, pexilane.packMetaBlock({ rawBytes: 'abc', values: {} }), 'NOT_IMPLEMENTED', notImplemented);
  expectError(assert, pexilane.packMetaBlock({ rawBytes: Buffer.alloc(20), values: {} }), 'TRUNCATED',
    'rawBytes smaller than minimum header size');
  expectError(assert, pexilane.packMetaBlock({ rawBytes: Buffer.alloc(65537), values: {} }), 'BLOCK_TOO_LARGE',
    'rawBytes exceeds size cap');
  expectError(assert, pexilane.packMetaBlock({ rawBytes: Buffer.alloc(40), values: {} }), 'CORRUPTED_META',
    'Meta::unpack returned null');
});

test('packMetaBlock refuses a repacked block above the size cap', () => {
  const block = build({ metaName: 'big', fields: [{ name: 's', type: 'string', value: 'small but over 32 bytes' }] });
  expectError(assert, pexilane.packMetaBlock({ rawBytes: block, values: { s: 'y'.repeat(65536) } }), 'BLOCK_TOO_LARGE',
    'repacked block exceeds MAX_META_BLOCK_BYTES (65536)');
});
