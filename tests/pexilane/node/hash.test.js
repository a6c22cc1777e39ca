// The block plug-in's configuration hash in Node: its summaries, block order, malformed blobs, errors.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { pexilane, configBlock, blob, expectError, build } = require('./support.js');

const UUID_A = '11111111-2222-3333-4444-555555555555';
const UUID_B = 'aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee';

function hashOf(buffer) {
  const result = pexilane.calcQorConfigHash(buffer);
  assert.equal(result.ok, true, JSON.stringify(result));
  return result.value.toString('hex');
}

test('an empty blob hashes to the digest of no input', () => {
  assert.equal(hashOf(Buffer.alloc(0)), 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855');
});

test('the hash is SHA-256 over sorted 26-byte summaries', () => {
  const a = configBlock(UUID_A, 7);
  const b = configBlock(UUID_B, 9);
  const record = (uuid, instance, block) => {
    const out = Buffer.alloc(26);
    Buffer.from(uuid.replace(/-/g, ''), 'hex').copy(out, 0);
    out.writeUInt16LE(instance, 16);
    out.writeUInt32LE(block.length, 18);
    out.writeUInt32LE(pexilane.crc32(block), 22);
    return out;
  };
  const expected = crypto.createHash('sha256')
    .update(Buffer.concat([record(UUID_A, 7, a), record(UUID_B, 9, b)])).digest('hex');
  assert.equal(hashOf(blob(b, a)), expected);
});

test('block order does not matter unless UUIDs are equal', () => {
  const a = configBlock(UUID_A, 1);
  const b = configBlock(UUID_B, 2);
  assert.equal(hashOf(blob(a, b)), hashOf(blob(b, a)));
  const a2 = configBlock(UUID_A, 2);
  assert.notEqual(hashOf(blob(a, a2)), hashOf(blob(a2, a)));
});

test('any change to a block changes the hash', () => {
  const base = hashOf(blob(configBlock(UUID_A, 1, { speed: 10 })));
  assert.notEqual(hashOf(blob(configBlock(UUID_A, 1, { speed: 11 }))), base);
  assert.notEqual(hashOf(blob(configBlock(UUID_A, 2, { speed: 10 }))), base);
});

test('a uint32 instance contributes its low 16 bits', () => {
  const wide = configBlock(UUID_A, 70000, { instanceType: 'uint32' });
  const narrow = configBlock(UUID_A, 4464);
  const summaryOf = (block) => {
    const out = Buffer.alloc(26);
    Buffer.from(UUID_A.replace(/-/g, ''), 'hex').copy(out, 0);
    out.writeUInt16LE(4464, 16);
    out.writeUInt32LE(block.length, 18);
    out.writeUInt32LE(pexilane.crc32(block), 22);
    return crypto.createHash('sha256').update(out).digest('hex');
  };
  assert.equal(hashOf(blob(wide)), summaryOf(wide));
  assert.equal(hashOf(blob(narrow)), summaryOf(narrow));
});

test('malformed blobs', () => {
  const malformed = 'blob malformed (truncated / invalid block size / bad Meta)';
  const noUuid = build({
    metaName: 'cfg', metaFields: [{ name: '__instance', type: 'uint16', value: 1 }],
    fields: [{ name: 'speed', type: 'uint32', value: 1 }],
  });
  const rows = [
    blob(configBlock(UUID_A, 1, { instanceType: 'int16' })),
    blob(configBlock('00000000-0000-0000-0000-000000000000', 1)),
    blob(noUuid),
    blob(build({ metaName: 'no-instance-here', metaFields: [{ name: '__uuid', type: 'string', value: UUID_A }] })),
    Buffer.concat([blob(configBlock(UUID_A, 1)), Buffer.from([0])]),
    Buffer.from([0, 0]),
    blob(Buffer.alloc(40)),
  ];
  for (const input of rows) {
    expectError(assert, pexilane.calcQorConfigHash(input), 'CORRUPTED_META', malformed);
  }
  // parseConfigBlob accepts what the hash refuses for lack of identity.
  assert.equal(pexilane.parseConfigBlob(blob(noUuid)).ok, true);
});

test('argument errors', () => {
  expectError(assert, pexilane.calcQorConfigHash(), 'INVALID_ARGUMENT', 'calcQorConfigHash expects a Buffer');
  expectError(assert, pexilane.calcQorConfigHash([1, 2]), 'INVALID_ARGUMENT', 'calcQorConfigHash expects a Buffer');
  expectError(assert, pexilane.calcQorConfigHash(Buffer.alloc(1048577)), 'SIZE_LIMIT_EXCEEDED',
    'blob exceeds MAX_CONFIG_BLOB_BYTES');
});
