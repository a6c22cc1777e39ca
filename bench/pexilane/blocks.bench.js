// Throughput of the plug-in on 1 MiB configuration blobs, the cost of decoding one block and of
// buildBlock, and crc32 beside Node's own zlib.crc32 on 64 MiB.
// Run after a build: node bench/pexilane/blocks.bench.js [addon directory]
// (the directory defaults to $STV_ADDON_DIR, then build/plain/addons).
'use strict';
const path = require('node:path');
const { performance } = require('node:perf_hooks');
const zlib = require('node:zlib');

const addonDir = process.argv[2] || process.env.STV_ADDON_DIR ||
  path.join(__dirname, '..', '..', 'build', 'plain', 'addons');
const pexilane = require(path.resolve(addonDir, 'pexilane.node'));

const BLOB_LIMIT = 1048576;

function uuidOf(n) {
  const digits = n.toString(16).padStart(32, '0');
  return `${digits.slice(0, 8)}-${digits.slice(8, 12)}-${digits.slice(12, 16)}-${digits.slice(16, 20)}-${digits.slice(20)}`;
}

function spec(n, payloadBytes) {
  return {
    metaName: 'bench',
    metaFields: [
      { name: '__uuid', type: 'string', value: uuidOf(n + 1) },
      { name: '__instance', type: 'uint16', value: n & 0xFFFF },
    ],
    fields: [
      { name: 'speed', type: 'uint32', value: n },
      { name: 'payload', type: 'string', value: 'p'.repeat(payloadBytes) },
    ],
  };
}

// Fills a blob up to 1 MiB with blocks whose string payload has the given size.
function makeBlob(payloadBytes) {
  const parts = [];
  let total = 0;
  for (let n = 0; ; ++n) {
    const result = pexilane.buildBlock(spec(n, payloadBytes));
    if (!result.ok) throw new Error(JSON.stringify(result.error));
    const block = result.value;
    if (total + 2 + block.length > BLOB_LIMIT) break;
    const size = Buffer.alloc(2);
    size.writeUInt16LE(block.length);
    parts.push(size, block);
    total += 2 + block.length;
  }
  return { blob: Buffer.concat(parts), blocks: parts.length / 2 };
}

function measure(run, minimumMs = 1000) {
  run();  // warm-up
  let iterations = 0;
  const start = performance.now();
  let elapsed = 0;
  do {
    run();
    ++iterations;
    elapsed = performance.now() - start;
  } while (elapsed < minimumMs);
  return elapsed / iterations;
}

for (const [label, payloadBytes] of [['small blocks', 8], ['large blocks', 60000]]) {
  const { blob, blocks } = makeBlob(payloadBytes);
  const mib = blob.length / 1048576;
  for (const name of ['parseConfigBlob', 'calcQorConfigHash']) {
    const check = pexilane[name](blob);
    if (!check.ok) throw new Error(`${name}: ${JSON.stringify(check.error)}`);
    const ms = measure(() => pexilane[name](blob));
    console.log(`${name.padEnd(18)} ${label.padEnd(13)} ${blocks.toString().padStart(6)} blocks ` +
      `${(mib / (ms / 1000)).toFixed(1).padStart(8)} MB/s`);
  }
}

for (const [label, payloadBytes] of [['small', 8], ['60 KB string', 60000]]) {
  const blockSpec = spec(1, payloadBytes);
  const ms = measure(() => pexilane.buildBlock(blockSpec));
  console.log(`buildBlock ${label.padEnd(14)} ${(ms * 1000).toFixed(2).padStart(10)} µs per call`);
}

for (const [label, payloadBytes] of [['127-byte block', 8], ['60 KB block', 60000]]) {
  const built = pexilane.buildBlock(spec(1, payloadBytes));
  if (!built.ok) throw new Error(JSON.stringify(built.error));
  const block = built.value;
  const check = pexilane.parseMetaBlock(block);
  if (!check.ok) throw new Error(JSON.stringify(check.error));
  const ms = measure(() => pexilane.parseMetaBlock(block));
  console.log(`parseMetaBlock ${label.padEnd(14)} ${block.length.toString().padStart(6)} bytes ` +
    `${(ms * 1000).toFixed(2).padStart(10)} µs per call ${(block.length / 1048576 / (ms / 1000)).toFixed(1).padStart(8)} MB/s`);
}

{
  const data = Buffer.alloc(64 << 20);
  for (let i = 0, x = 0x12345678; i < data.length; ++i) {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    data[i] = x >>> 24;
  }
  if (typeof zlib.crc32 === 'function' && (~pexilane.crc32(data) >>> 0) !== zlib.crc32(data)) {
    throw new Error('crc32 differs from zlib.crc32');
  }
  const rows = [['pexilane.crc32', () => pexilane.crc32(data)]];
  if (typeof zlib.crc32 === 'function') rows.push(['zlib.crc32', () => zlib.crc32(data)]);
  for (const [name, run] of rows) {
    const ms = measure(run);
    console.log(`${name.padEnd(18)} 64 MiB ${(64 / (ms / 1000)).toFixed(0).padStart(8)} MB/s`);
  }
}

// A spec with more fields than a block can hold is refused early, not after a quadratic read.
for (const count of [1000, 8000, 100000]) {
  const fields = Array.from({ length: count }, (_, i) => ({ name: `f${i}`, type: 'uint8', value: i & 255 }));
  const result = pexilane.buildBlock({ metaName: 'many', fields });
  const ms = measure(() => pexilane.buildBlock({ metaName: 'many', fields }), 500);
  console.log(`buildBlock ${count.toString().padStart(6)} fields ${(ms).toFixed(2).padStart(10)} ms per call ` +
    `(${result.ok ? `${result.value.length} bytes` : result.error.code})`);
}
