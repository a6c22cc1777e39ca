// The block plug-in's buildBlock in Node: the worked example, spec errors, round trips, size limits.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pexilane, hex, WORKED_BLOCK, build, expectError } = require('./support.js');

test('buildBlock produces the worked example byte for byte', () => {
  assert.deepEqual(build({ metaName: 'abc', fields: [{ name: 'x', type: 'int8', value: -1 }] }), WORKED_BLOCK);
});

test('a spec with only a name builds a header-only block that the readers refuse', () => {
  const block = build({ metaName: 'm' });
  assert.deepEqual(block.subarray(-3), hex('0a 00 00'));
  assert.equal(block.length, 18 + 3);
  expectError(assert, pexilane.validateBlock(block), 'TRUNCATED', 'block smaller than minimum header size');
});

test('hasCrc must be the Boolean true', () => {
  const flagged = build({ metaName: 'abc', hasCrc: true, fields: [{ name: 'x', type: 'int8' }] });
  assert.equal(flagged[5], 1);
  const unflagged = build({ metaName: 'abc', hasCrc: 1, fields: [{ name: 'x', type: 'int8' }] });
  assert.equal(unflagged[5], 0);
  assert.equal(unflagged.length, flagged.length - 2);
});

test('BlockSpec reader errors', () => {
  const rows = [
    [{ metaName: 5 }, 'INVALID_ARGUMENT', 'BlockSpec.metaName must be a string'],
    [{ metaName: 'm', fields: null }, 'INVALID_ARGUMENT', 'BlockSpec.fields must be an array (or omitted)'],
    [{ metaName: 'm', fields: [3] }, 'INVALID_ARGUMENT', 'BlockSpec.fields[i] must be an object'],
    [{ metaName: 'm', fields: [{ name: 'a' }] }, 'INVALID_ARGUMENT', 'field.name / field.type must be strings'],
    [{ metaName: 'm', fields: [{ name: 'a', type: 'INT8' }] }, 'UNKNOWN_FIELD_TYPE', 'unknown field type: INT8'],
    [{ metaName: 'm', fields: [{ name: 'e', type: 'enum' }] }, 'INTERNAL', "Meta::addField failed for 'e'"],
    [{ metaName: 'm', fields: [{ name: 'e', type: 'enum', enumOptions: [] }] }, 'INTERNAL', "Meta::addField failed for 'e'"],
    [{ metaName: 'm', fields: [{ name: 'e', type: 'enum', enumOptions: [{ key: 'a', code: 256 }] }] },
      'INVALID_ARGUMENT', "invalid enumOptions on field 'e'"],
    [{ metaName: 'm', fields: [{ name: 'e', type: 'enum', enumOptions: [{ key: 'a', code: -1 }] }] },
      'INVALID_ARGUMENT', "invalid enumOptions on field 'e'"],
    [{ metaName: 'm', fields: [{ name: 'e', type: 'enum', enumOptions: [{ key: 'a', code: NaN }] }] },
      'INVALID_ARGUMENT', "invalid enumOptions on field 'e'"],
    [{ metaName: 'm', fields: [{ name: 'e', type: 'enum', enumOptions: {} }] },
      'INVALID_ARGUMENT', "invalid enumOptions on field 'e'"],
    [{ metaName: 'm', fields: [{ name: 'd', type: 'datamap' }] },
      'INVALID_ARGUMENT', "datamap field 'd' requires nested BlockSpec"],
    [{ metaName: 'm', fields: [{ name: 'd', type: 'datamap', nested: { metaName: 7 } }] },
      'INVALID_ARGUMENT', 'BlockSpec.metaName must be a string'],
    [{ metaName: 'm', fields: [{ name: 'a', type: 'int8' }, { name: 'a', type: 'uint8' }] },
      'INTERNAL', "Meta::addField failed for 'a'"],
    [{ metaName: 'm', metaFields: 'x' }, 'INVALID_ARGUMENT', 'BlockSpec.metaFields must be an array (or omitted)'],
    [{ metaName: 'm', metaFields: [null] }, 'INVALID_ARGUMENT', 'metaFields[i] must be an object'],
    [{ metaName: 'm', metaFields: [{ name: 1, type: 'int8' }] }, 'INVALID_ARGUMENT', 'metaField.name / type must be strings'],
    [{ metaName: 'm', metaFields: [{ name: 'k', type: 'text' }] }, 'UNKNOWN_FIELD_TYPE', 'unknown meta-field type: text'],
    [{ metaName: 'm', metaFields: [{ name: 'k', type: 'enum', enumOptions: 'x', value: 1 }] },
      'INVALID_ARGUMENT', "invalid enumOptions on metaField 'k'"],
    [{ metaName: 'm', metaFields: [{ name: 'k', type: 'int8' }] }, 'INVALID_ARGUMENT', "metaField 'k' value type mismatch"],
    [{ metaName: 'm', metaFields: [{ name: 'k', type: 'datamap', value: {} }] },
      'INVALID_ARGUMENT', "metaField 'k' value type mismatch"],
    [{ metaName: 'm', metaFields: [{ name: 'k', type: 'enum', value: 1 }] }, 'INTERNAL', "Meta::addMetaField failed for 'k'"],
    [{ metaName: 'm', fields: [{ name: 'n', type: 'uint8', value: 300 }] },
      'INVALID_ARGUMENT', "value type mismatch for field 'n'"],
  ];
  for (const [spec, code, message] of rows) {
    expectError(assert, pexilane.buildBlock(spec), code, message);
  }
  for (const bad of [undefined, null, 1, 'spec', true]) {
    expectError(assert, pexilane.buildBlock(bad), 'INVALID_ARGUMENT', 'buildBlock expects a BlockSpec object');
  }
});

test('enum options truncate codes and later values replace earlier ones', () => {
  const block = build({
    metaName: 'opts',
    fields: [
      { name: 'mode', type: 'enum', enumOptions: [{ key: 'on', code: 1.9 }, { key: 'off', code: 0 }], value: 1 },
      { name: 'n', type: 'uint8', value: 1 },
      { name: 'n', type: 'uint8', value: 2 },
    ],
  });
  const dto = pexilane.parseMetaBlock(block).value;
  assert.deepEqual(dto.meta.fields[0].enumMapping, { on: 1, off: 0 });
  assert.equal(dto.meta.fields.length, 2);
  assert.deepEqual(dto.values, { mode: 1, n: 2 });
});

test('a cyclic or too deep nested spec is refused instead of recursing without end', () => {
  const cyclic = { metaName: 'loop', fields: [{ name: 'self', type: 'datamap' }] };
  cyclic.fields[0].nested = cyclic;
  expectError(assert, pexilane.buildBlock(cyclic), 'INVALID_ARGUMENT', 'BlockSpec nesting exceeds the maximum depth (4)');

  const chain = (levels) => {
    let spec = { metaName: 'leaf', fields: [{ name: 'v', type: 'uint8' }] };
    for (let i = 0; i < levels; ++i) {
      spec = { metaName: `level${i}`, fields: [{ name: 'child', type: 'datamap', nested: spec }] };
    }
    return spec;
  };
  assert.equal(pexilane.buildBlock(chain(4)).ok, true);
  expectError(assert, pexilane.buildBlock(chain(5)), 'INVALID_ARGUMENT', 'BlockSpec nesting exceeds the maximum depth (4)');
});

test('a nested spec with hasCrc still reads back', () => {
  const block = build({
    metaName: 'outer',
    fields: [{
      name: 'inner', type: 'datamap', value: { v: 4 },
      nested: { metaName: 'inner', hasCrc: true, fields: [{ name: 'v', type: 'uint8' }] },
    }],
  });
  const parsed = pexilane.parseMetaBlock(block);
  assert.equal(parsed.ok, true);
  assert.deepEqual(parsed.value.values, { inner: { v: 4 } });
});

test('build, parse and pack round trip every type', () => {
  const spec = {
    metaName: 'everything',
    hasCrc: true,
    fields: [
      { name: 'i8', type: 'int8', value: -128 },
      { name: 'i16', type: 'int16', value: -300 },
      { name: 'i32', type: 'int32', value: 2147483647 },
      { name: 'i64', type: 'int64', value: -9007199254740993n },
      { name: 'u8', type: 'uint8', value: 255 },
      { name: 'u16', type: 'uint16', value: 65535 },
      { name: 'u32', type: 'uint32', value: 4294967295 },
      { name: 'u64', type: 'uint64', value: 18446744073709551615n },
      { name: 'f', type: 'float', value: 0.1 },
      { name: 's', type: 'string', value: 'привет' },
      { name: 'e', type: 'enum', enumOptions: [{ key: 'a', code: 3 }], value: 3 },
      { name: 'b', type: 'bool', value: true },
      { name: 'list', type: 'uint16', repeated: true, value: [1, 2n, 65535] },
      { name: 'texts', type: 'string', repeated: true, value: ['x', ''] },
      { name: 'bigs', type: 'int64', repeated: true, value: [-1n, 5] },
      {
        name: 'points', type: 'datamap', repeated: true, value: [{ x: 1 }, { x: 2 }],
        nested: { metaName: 'point', fields: [{ name: 'x', type: 'int32' }] },
      },
      { name: 'unset', type: 'bool' },
    ],
    metaFields: [
      { name: '__uuid', type: 'string', value: '0123ABCD-EF01-2345-6789-ABCDEF012345' },
      { name: '__instance', type: 'uint32', value: 70000 },
      { name: '__uuidDescr', type: 'string', value: 'Descriptor-Text' },
      { name: 'tags', type: 'uint8', repeated: true, value: [1, 2] },
    ],
  };
  const block = build(spec);
  const dto = pexilane.parseMetaBlock(block).value;
  assert.equal(dto.uuid, '0123abcd-ef01-2345-6789-abcdef012345');
  assert.deepEqual(dto.uuidRawBytes, hex('0123abcdef0123456789abcdef012345'));
  assert.equal(dto.instance, 70000);
  assert.equal(dto.descriptorUuid, 'Descriptor-Text');
  assert.deepEqual(Object.keys(dto), [
    'uuid', 'uuidRawBytes', 'instance', 'descriptorUuid', 'meta', 'values', 'metaValues', 'raw', 'rawBytes',
  ]);
  assert.deepEqual(dto.values, {
    i8: -128, i16: -300, i32: 2147483647, i64: -9007199254740993n, u8: 255, u16: 65535, u32: 4294967295,
    u64: 18446744073709551615n, f: 0.10000000149011612, s: 'привет', e: 3, b: true, list: [1, 2, 65535],
    texts: ['x', ''], bigs: [-1n, 5n], points: [{ x: 1 }, { x: 2 }],
  });
  assert.deepEqual(dto.metaValues, {
    __uuid: '0123ABCD-EF01-2345-6789-ABCDEF012345', __instance: 70000, __uuidDescr: 'Descriptor-Text', tags: [1, 2],
  });
  const points = dto.meta.fields.find((f) => f.name === 'points');
  assert.deepEqual(points, {
    name: 'points', type: 'datamap', repeated: true, isMeta: false,
    nested: { name: 'point', fields: [{ name: 'x', type: 'int32', repeated: false, isMeta: false }] },
  });

  const repacked = pexilane.packMetaBlock(dto);
  assert.deepEqual(repacked, { ok: true, value: block });
  const edited = pexilane.packMetaBlock({ ...dto, values: { ...dto.values, s: 'changed', points: [] } });
  const reread = pexilane.parseMetaBlock(edited.value).value;
  assert.equal(reread.values.s, 'changed');
  assert.deepEqual(reread.values.points, []);
  assert.deepEqual(reread.metaValues, dto.metaValues);
});

test('a built block above the size cap is refused', () => {
  expectError(assert, pexilane.buildBlock({
    metaName: 'big', fields: [{ name: 's', type: 'string', value: 'z'.repeat(70000) }],
  }), 'BLOCK_TOO_LARGE', 'built block exceeds MAX_META_BLOCK_BYTES (65536)');
});

test('an exception from a getter becomes an INTERNAL envelope', () => {
  const spec = { get metaName() { throw new Error('boom'); } };
  expectError(assert, pexilane.buildBlock(spec), 'INTERNAL', 'buildBlock internal failure');
});

// A spec with far more fields than a block can hold is refused once the fields read so far
// cannot fit, not after every field was read, indexed and hashed.
test('a spec with 100,000 fields is refused as too large', () => {
  const tooLarge = ['BLOCK_TOO_LARGE', 'built block exceeds MAX_META_BLOCK_BYTES (65536)'];
  const fields = Array.from({ length: 100000 }, (_, i) => ({ name: `f${i}`, type: 'uint8', value: i & 255 }));
  expectError(assert, pexilane.buildBlock({ metaName: 'many', fields }), ...tooLarge);
  const metaFields = fields.map(({ name }) => ({ name, type: 'bool', value: true }));
  expectError(assert, pexilane.buildBlock({ metaName: 'many', metaFields }), ...tooLarge);
  const nested = { metaName: 'inner', fields };
  expectError(assert, pexilane.buildBlock({ metaName: 'outer', fields: [{ name: 'n', type: 'datamap', nested }] }),
    ...tooLarge);
});

// Only what goes into the block counts: a later field of a name already given adds nothing (its
// nested spec included), and a later value replaces an earlier one.
test('parts a block does not keep do not count against its size', () => {
  const fields = Array.from({ length: 12000 }, (_, i) => ({ name: `f${i}`, type: 'uint8' }));
  const small = { metaName: 'small', fields: [{ name: 'x', type: 'int8' }] };
  const kept = build({ metaName: 'm', fields: [{ name: 'p', type: 'datamap', nested: small }] });
  assert.deepEqual(build({
    metaName: 'm',
    fields: [
      { name: 'p', type: 'datamap', nested: small },
      { name: 'p', type: 'datamap', nested: { metaName: 'huge', fields } },
    ],
  }), kept);
  const pointless = fields.map(({ name }) => ({ name, type: 'uint8' }));
  assert.equal(build({ metaName: 'm', fields: [{ name: 'q', type: 'int8', nested: { metaName: 'h', fields: pointless } }] })
    .length, build({ metaName: 'm', fields: [{ name: 'q', type: 'int8' }] }).length);
  const replaced = build({
    metaName: 'm',
    fields: [{ name: 's', type: 'string', value: 'y'.repeat(70000) }, { name: 's', type: 'string', value: 'short' }],
  });
  assert.deepEqual(pexilane.parseMetaBlock(replaced).value.values, { s: 'short' });
});
