// The block plug-in's descriptions in Node: the fast and full roads describe blocks alike and whole.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pexilane, build, blob } = require('./support.js');

// A block of plain scalar fields is described without the full decoder; one list field sends the
// same block to the full decoder. Both must describe the fields they share identically.
test('plain blocks are described as the full decoder describes them', () => {
  const plain = {
    metaName: 'roads',
    fields: [
      { name: 'i8', type: 'int8', value: -128 },
      { name: 'i16', type: 'int16', value: -300 },
      { name: 'i64', type: 'int64', value: -9007199254740993n },
      { name: 'u64', type: 'uint64', value: 18446744073709551615n },
      { name: 'f', type: 'float', value: 0.1 },
      { name: 'a rather long field name', type: 'string', value: 'привет, a text of some length' },
      { name: 'state', type: 'enum', value: 9, enumOptions: [{ key: 'idle', code: 0 }, { key: 'ß', code: 9 },
        { key: 'an entry name longer than twelve', code: 7 }, { key: 'idle', code: 5 }] },
      { name: 'b', type: 'bool', value: false },
      { name: 'unset', type: 'uint8' },
    ],
    metaFields: [
      { name: '__uuid', type: 'string', value: '0123ABCD-EF01-2345-6789-ABCDEF012345' },
      { name: '__instance', type: 'uint32', value: 70000 },
      { name: '__uuidDescr', type: 'string', value: 'Descriptor-Text' },
      { name: 'ratio', type: 'float', value: -2.5 },
      { name: 'mode', type: 'enum', value: 1, enumOptions: [{ key: 'on', code: 1 }] },
    ],
  };
  const listed = { ...plain, fields: [...plain.fields, { name: 'list', type: 'uint8', repeated: true, value: [1] }] };
  const inPlace = pexilane.parseMetaBlock(build(plain)).value;
  const full = pexilane.parseMetaBlock(build(listed)).value;

  assert.equal(inPlace.uuid, '0123abcd-ef01-2345-6789-abcdef012345');
  assert.equal(inPlace.metaValues.__uuid, '0123ABCD-EF01-2345-6789-ABCDEF012345');
  assert.deepEqual(inPlace.meta.fields[6].enumMapping, { idle: 5, ß: 9, 'an entry name longer than twelve': 7 });
  // The meta's own fields follow the ordinary ones.
  assert.deepEqual(full.meta.fields.splice(plain.fields.length, 1),
    [{ name: 'list', type: 'uint8', repeated: true, isMeta: false }]);
  assert.deepEqual(full.values.list, [1]);
  delete full.values.list;
  for (const key of ['uuid', 'uuidRawBytes', 'instance', 'descriptorUuid', 'meta', 'values', 'metaValues']) {
    assert.deepStrictEqual(inPlace[key], full[key], key);
  }
  assert.deepEqual(Object.keys(inPlace), Object.keys(full));
  assert.deepEqual(Object.keys(inPlace.values), Object.keys(full.values));
});

// A stored UUID text already in canonical form is read straight into its bytes, any other by the
// general road; both must describe it as the full decoder does.
test('stored UUID texts of every form are described as the full decoder describes them', () => {
  const texts = [
    '0123abcd-ef01-2345-6789-abcdef012345',
    '0123ABCD-EF01-2345-6789-abcdef012345',
    '0123abcd-ef01-2345-6789-abcdef01234g',
    '0123abcd-ef01-2345-678g-abcdef012345',
    '0123abcd_ef01-2345-6789-abcdef012345',
    '00000000-0000-0000-0000-000000000000',
    '0123abcd-ef01-2345-6789-abcdef0123456',
  ];
  for (const text of texts) {
    const plain = { metaName: 'u', fields: [{ name: 'v', type: 'uint8', value: 1 }],
      metaFields: [{ name: '__uuid', type: 'string', value: text }] };
    const listed = { ...plain, fields: [...plain.fields, { name: 'list', type: 'uint8', repeated: true, value: [1] }] };
    const inPlace = pexilane.parseMetaBlock(build(plain)).value;
    const full = pexilane.parseMetaBlock(build(listed)).value;
    for (const key of ['uuid', 'uuidRawBytes', 'metaValues']) {
      assert.deepStrictEqual(inPlace[key], full[key], `${text}: ${key}`);
    }
    assert.deepEqual(Object.keys(inPlace), Object.keys(full), text);
  }
});

// A blob of many plain blocks is handed to the builder in parts; every description comes out whole.
test('parseConfigBlob describes long runs of plain blocks whole', () => {
  const blocks = Array.from({ length: 700 }, (_, n) => build({
    metaName: 'run',
    metaFields: [{ name: '__instance', type: 'uint16', value: n }],
    fields: Array.from({ length: 12 }, (_, i) => ({ name: `a non-inline name ${i}`, type: 'int32', value: -n - i })),
  }));
  const described = pexilane.parseConfigBlob(blob(...blocks)).value;
  assert.equal(described.length, blocks.length);
  described.forEach((dto, n) => {
    assert.equal(dto.instance, n);
    assert.equal(dto.values['a non-inline name 11'], -n - 11);
    assert.deepEqual(dto.rawBytes, blocks[n]);
  });
});

// A setter run by one of the builder's stores may describe other blocks before the outer
// description is done, or throw; every description must still carry its own block's names.
function namedBlock(n) {
  const names = Array.from({ length: 1 + (n % 4) }, (_, i) => `m${n}f${i}`);
  return { names, block: build({ metaName: `m${n}`, fields: names.map((name, i) => ({ name, type: 'uint8', value: i })) }) };
}

function expectNames(dto, names) {
  assert.deepEqual(dto.meta.fields.map((field) => field.name), names);
  assert.deepEqual(Object.keys(dto.values), names);
  assert.deepEqual(Object.values(dto.values), names.map((_, i) => i));
}

test('descriptions stay whole across failed builds and calls made during a build', (t) => {
  const metas = Array.from({ length: 7 }, (_, n) => namedBlock(n));
  let calls = 0;
  let nested = false;
  const inner = [];
  Object.defineProperty(Object.prototype, 'metaValues', {
    configurable: true,
    set(value) {
      if (!nested) {
        calls += 1;
        if (calls === 1) throw new Error('refused');
        nested = true;
        for (const n of [calls, calls + 1, calls]) {
          inner.push([pexilane.parseMetaBlock(metas[n].block).value, metas[n].names]);
        }
        nested = false;
      }
      Object.defineProperty(this, 'metaValues', { value, writable: true, enumerable: true, configurable: true });
    },
  });
  t.after(() => delete Object.prototype.metaValues);
  assert.deepEqual(pexilane.parseMetaBlock(metas[0].block).error,
    { code: 'INTERNAL', message: 'parseMetaBlock internal failure' });
  for (const n of [0, 1, 0, 3]) expectNames(pexilane.parseMetaBlock(metas[n].block).value, metas[n].names);
  delete Object.prototype.metaValues;
  assert.equal(inner.length, 12);
  for (const [dto, names] of inner) expectNames(dto, names);
  for (const { names, block } of metas) expectNames(pexilane.parseMetaBlock(block).value, names);
});
