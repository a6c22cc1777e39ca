// The block plug-in's value conversions in Node: each field type built and read back, limits included.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pexilane, build } = require('./support.js');

// Builds a one-field block and reads the value back; undefined when buildBlock refuses it.
// The zero padding lifts short blocks over the readers' 32-byte minimum; it follows the packet unread.
function roundTrip(type, value, repeated = false) {
  const result = pexilane.buildBlock({ metaName: 'values', fields: [{ name: 'v', type, repeated, value }] });
  if (!result.ok) {
    assert.deepEqual(result.error, { code: 'INVALID_ARGUMENT', message: "value type mismatch for field 'v'" });
    return undefined;
  }
  return pexilane.parseMetaBlock(Buffer.concat([result.value, Buffer.alloc(32)])).value?.values.v ??
    'unreadable';
}

test('integer fields take integral Numbers and exact BigInts in range', () => {
  const rows = [
    ['uint8', 255, 255], ['uint8', 255n, 255], ['uint8', 3.0, 3],
    ['uint8', 256, undefined], ['uint8', -1, undefined], ['uint8', 1.5, undefined], ['uint8', NaN, undefined],
    ['uint8', '3', undefined], ['uint8', -1n, undefined], ['uint8', true, undefined],
    ['int8', -128, -128], ['int8', -0, 0], ['int8', 128, undefined],
    ['int16', -32768n, -32768], ['int32', 2147483648, undefined],
    ['uint32', 4294967295, 4294967295], ['uint32', Infinity, undefined],
    ['int64', 9007199254740993n, 9007199254740993n], ['int64', -9223372036854775808, -9223372036854775808n],
    ['int64', 9223372036854775808, undefined], ['int64', 2n ** 63n, undefined],
    ['uint64', 18446744073709551615n, 18446744073709551615n], ['uint64', 2 ** 64, undefined],
    ['uint64', 2n ** 64n, undefined],
  ];
  for (const [type, input, expected] of rows) {
    assert.deepEqual(roundTrip(type, input), expected, `${type} ${String(input)}`);
  }
});

test('float, string and bool fields take only their own kind', () => {
  assert.equal(roundTrip('float', 0.1), 0.10000000149011612);
  assert.equal(roundTrip('float', Infinity), Infinity);
  assert.equal(roundTrip('float', 1n), undefined);
  assert.equal(roundTrip('string', 'a\u0000b'), 'a');
  assert.equal(roundTrip('string', 5), undefined);
  assert.equal(roundTrip('bool', false), false);
  assert.equal(roundTrip('bool', 0), undefined);
  assert.equal(roundTrip('bool', 1), undefined);
});

test('repeated fields take Arrays element by element', () => {
  assert.deepEqual(roundTrip('uint16', [], true), []);
  assert.deepEqual(roundTrip('uint16', [1, 2n], true), [1, 2]);
  assert.equal(roundTrip('uint16', [1, -1], true), undefined);
  assert.equal(roundTrip('uint16', 1, true), undefined);
  assert.deepEqual(roundTrip('float', [0.5, -2], true), [0.5, -2]);
  assert.deepEqual(roundTrip('bool', [true, false], true), [true, false]);
  assert.deepEqual(roundTrip('uint64', [0, 18446744073709551615n], true), [0n, 18446744073709551615n]);
});

test('long repeated fields read back element by element', () => {
  const numbers = Array.from({ length: 3000 }, (_, i) => (i * 37) % 256);
  assert.deepEqual(roundTrip('uint8', numbers, true), numbers);
  const signed = numbers.map((n) => (n - 128) * 1000);
  assert.deepEqual(roundTrip('int32', signed, true), signed);
  assert.deepEqual(roundTrip('float', numbers.map((n) => n / 4), true), numbers.map((n) => n / 4));
  const flags = numbers.map((n) => n % 3 === 0);
  assert.deepEqual(roundTrip('bool', flags, true), flags);
  const texts = numbers.slice(0, 500).map(String);
  assert.deepEqual(roundTrip('string', texts, true), texts);
});

test('nested maps convert by their nested meta and skip unknown or meta-held names', () => {
  const nested = {
    metaName: 'pt',
    fields: [{ name: 'x', type: 'int16' }, { name: 'y', type: 'int16' }],
    metaFields: [{ name: 'kind', type: 'uint8', value: 1 }],
  };
  const block = build({
    metaName: 'shape',
    fields: [{ name: 'p', type: 'datamap', nested, value: { y: 2, x: -1, z: 9, kind: 5, q: null } }],
  });
  assert.deepEqual(pexilane.parseMetaBlock(block).value.values, { p: { y: 2, x: -1 } });
  assert.equal(pexilane.buildBlock({
    metaName: 'shape', fields: [{ name: 'p', type: 'datamap', nested, value: { x: 'no' } }],
  }).error.message, "value type mismatch for field 'p'");
  assert.equal(pexilane.buildBlock({
    metaName: 'shape', fields: [{ name: 'p', type: 'datamap', nested, value: 3 }],
  }).error.message, "value type mismatch for field 'p'");
});

test('descriptions of meta values', () => {
  const describe = (metaFields) => pexilane.parseMetaBlock(build({
    metaName: 'described-block', metaFields, fields: [{ name: 'pad', type: 'string', value: 'to reach 32 bytes' }],
  })).value;

  const zeros = describe([{ name: '__uuid', type: 'string', value: '00000000-0000-0000-0000-000000000000' }]);
  assert.equal('uuid' in zeros, false);
  assert.equal('uuidRawBytes' in zeros, false);
  assert.equal(zeros.metaValues.__uuid, '00000000-0000-0000-0000-000000000000');

  assert.equal(describe([{ name: '__instance', type: 'int32', value: 5 }]).instance, undefined);
  assert.equal(describe([{ name: '__instance', type: 'uint8', value: 5 }]).instance, 5);

  assert.equal(describe([{ name: 'descriptor_uuid', type: 'string', value: 'd' }]).descriptorUuid, 'd');
  const shadowed = describe([
    { name: '__uuidDescr', type: 'uint8', value: 1 },
    { name: 'descriptor_uuid', type: 'string', value: 'd' },
  ]);
  assert.equal('descriptorUuid' in shadowed, false);

  const enums = describe([]);
  assert.equal('enumMapping' in enums.meta.fields[0], false);
  assert.deepEqual(enums.values, { pad: 'to reach 32 bytes' });
});

// Short ASCII texts, non-negative integers and small byte strings reach the description by another
// road than the rest; both roads must give the same values, names included.
test('texts, names and numbers read back exactly on either side of every limit', () => {
  const texts = ['', 'a'.repeat(12), 'b'.repeat(13), 'c'.repeat(200), 'é', 'x\u00ff', '日本', '\u{1F600}'];
  const numbers = [
    ['uint32', 0], ['uint32', 127], ['uint32', 128], ['uint32', 16383], ['uint32', 16384], ['uint32', 4294967295],
    ['int32', -1], ['int32', -2147483648], ['float', -0], ['float', 0.5], ['float', -Infinity], ['float', NaN],
  ];
  const fields = [
    ...texts.map((value, i) => ({ name: `${'t'.repeat(i * 3)}${i}`, type: 'string', value })),
    ...numbers.map(([type, value], i) => ({ name: `n${i}`, type, value })),
    ...texts.map((name, i) => ({ name: `${name}#${i}`, type: 'uint8', value: i })),
    { name: 'e', type: 'enum', value: 1, enumOptions: texts.map((key, code) => ({ key: `${key}!`, code })) },
  ];
  const described = pexilane.parseMetaBlock(build({ metaName: 'é'.repeat(20), fields })).value;
  const expected = Object.fromEntries(fields.map(({ name, value }) => [name, value]));
  assert.deepStrictEqual(described.values, expected);
  assert.ok(Object.is(described.values.n8, -0));
  assert.deepStrictEqual(described.meta.fields.map((field) => field.name), fields.map((field) => field.name));
  assert.deepStrictEqual(described.meta.fields.at(-1).enumMapping,
    Object.fromEntries(texts.map((key, code) => [`${key}!`, code])));
  assert.equal(described.meta.name, 'é'.repeat(20));
});
