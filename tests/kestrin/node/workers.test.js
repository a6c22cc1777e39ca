// Worker threads load the same plug-in into one process and share its handle table.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { Worker } = require('node:worker_threads');

const WORKER = `
const { parentPort, workerData } = require('node:worker_threads');
const kestrin = require(workerData.addon);
const kept = [];
for (let i = 0; i < workerData.rounds; i++) {
  const h = kestrin.createDeviceSpec(4, 0, 1, BigInt(i), 0, 0);
  if (!kestrin.checkTrait(h, 'therm') || kestrin.getTraitsList(h).length === 0) throw new Error('lost core ' + h);
  if (i % 2 === 0) kestrin.destroy(h); else kept.push(h);
}
parentPort.postMessage(kept);
`;

function runWorker(addon, rounds) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(WORKER, { eval: true, workerData: { addon, rounds } });
    worker.once('message', resolve);
    worker.once('error', reject);
  });
}

test('several workers create, query and destroy at once', async () => {
  const addon = path.join(process.env.STV_ADDON_DIR, 'kestrin_addon.node');
  const kestrin = require(addon);
  const results = await Promise.all([1, 2, 3, 4].map(() => runWorker(addon, 2000)));
  const kept = results.flat();
  assert.equal(new Set(kept).size, kept.length, 'every handle is distinct');
  assert.equal(kept.length, 4 * 1000);
  for (const h of kept) {
    assert.equal(kestrin.isValid(h), true);
    kestrin.destroy(h);
  }
});
