// Shared fixtures for the plug-in tests: the loaded module and small block builders.
'use strict';
const path = require('node:path');

const addonDir = process.env.STV_ADDON_DIR;
if (!addonDir) {
  throw new Error('STV_ADDON_DIR must name the directory holding pexilane.node');
}
const pexilane = require(path.join(addonDir, 'pexilane.node'));

const hex = (text) => Buffer.from(text.replace(/\s+/g, ''), 'hex');

// The worked example: meta "abc" with one int8 field "x" holding -1.
const WORKED_META = hex('4d484353 0a 00 0a00 f4fd1e8e 01000000 03 616263 01000000 78 00 00');
const WORKED_PACKET = hex('0a 00 02 00 ff');
const WORKED_BLOCK = Buffer.concat([WORKED_META, WORKED_PACKET]);

function build(spec) {
  const result = pexilane.buildBlock(spec);
  if (!result.ok) {
    throw new Error(`buildBlock failed: ${result.error.code} ${result.error.message}`);
  }
  return result.value;
}

// A block carrying the identity the configuration hash needs.
function configBlock(uuid, instance, { instanceType = 'uint16', speed = 1, extra = [] } = {}) {
  return build({
    metaName: 'cfg',
    metaFields: [
      { name: '__uuid', type: 'string', value: uuid },
      { name: '__instance', type: instanceType, value: instance },
      ...extra,
    ],
    fields: [{ name: 'speed', type: 'uint32', value: speed }],
  });
}

function blob(...blocks) {
  return Buffer.concat(blocks.flatMap((block) => {
    const size = Buffer.alloc(2);
    size.writeUInt16LE(block.length);
    return [size, block];
  }));
}

function expectError(assert, result, code, message, extra = {}) {
  assert.deepStrictEqual(result, { ok: false, error: { code, message, ...extra } });
}

module.exports = { pexilane, hex, WORKED_META, WORKED_PACKET, WORKED_BLOCK, build, configBlock, blob, expectError };
