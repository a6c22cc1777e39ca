#!/usr/bin/env node
// Throughput of trait queries and memory held after many create/destroy pairs.
// Run after a build:  STV_ADDON_DIR=build/plain/addons node bench/kestrin/kestrin_addon.bench.js
'use strict';
const path = require('node:path');

const addonDir = process.env.STV_ADDON_DIR || path.join(__dirname, '..', '..', 'build', 'plain', 'addons');
const kestrin = require(path.join(addonDir, 'kestrin_addon.node'));

const indexed = (prefix, count) => Array.from({ length: count }, (_, n) => prefix + n);
const TRAITS = [
  'therm', 'mems', 'acc', 'gyro', 'gnss', 'gnssant', 'gnssantext', 'gnssantint', 'gnssgal', 'gnssbds', 'gnssdefreb',
  'gsm', 'gsm2g', 'gsm3g', 'gsm4g', 'gsm4glte', 'gsmant', 'gsmantext', 'gsmantin', 'ins',
  ...indexed('in', 14), ...indexed('incur', 14), ...indexed('involt', 14), 'outs', ...indexed('out', 14),
  'flash', 'archive', 'rs485', 'rs4850', 'rs4851', 'rs232', 'rs2320', 'rs2321', 'can', 'can0', 'can1', 'can2',
  'canfd', 'canfd0', 'canfd1', 'canfd2', 'battery', '1wire', 'sdhc', 'sd', 'emmc', 'fs', 'sound', 'voice',
  'autoinfo', 'wifi', 'wifihub', 'wificlient', 'wifiantext', 'wifiantint', 'ble', 'bleantext', 'bleantint',
  'iridium', 'usbpower', 'caps', 'simchip', 'esim', 'rf868', 'conn', 'conn0', 'conn1', 'sign', 'mesh',
];
const UNKNOWN = ['', 'therm ', 'out14', 'out15', 'canfd3', 'unknown-trait-name', 'X'.repeat(64)];

function callsPerSecond(handle, names, minimumMs) {
  let calls = 0;
  let hits = 0;
  const start = process.hrtime.bigint();
  let elapsedMs = 0;
  while (elapsedMs < minimumMs) {
    for (const name of names) {
      if (kestrin.checkTrait(handle, name)) hits++;
    }
    calls += names.length;
    elapsedMs = Number(process.hrtime.bigint() - start) / 1e6;
  }
  return { perSecond: Math.round((calls * 1000) / elapsedMs), hits };
}

function megabytes(bytes) {
  return (bytes / (1024 * 1024)).toFixed(1) + ' MiB';
}

function main() {
  if (TRAITS.length !== 121) throw new Error(`expected 121 trait names, have ${TRAITS.length}`);
  const handle = kestrin.createDeviceSpec(5, 0, 48, 0xffffffffn, 2048, 0xfffffn);

  const known = callsPerSecond(handle, TRAITS, 1000);
  const upper = callsPerSecond(handle, TRAITS.map((name) => name.toUpperCase()), 1000);
  const unknown = callsPerSecond(handle, UNKNOWN, 1000);
  console.log(`checkTrait, all 121 names:       ${known.perSecond.toLocaleString('en')} calls/s`);
  console.log(`checkTrait, upper-case names:    ${upper.perSecond.toLocaleString('en')} calls/s`);
  console.log(`checkTrait, unknown names:       ${unknown.perSecond.toLocaleString('en')} calls/s`);
  kestrin.destroy(handle);

  const pairs = 1_000_000;
  global.gc?.();
  const before = process.memoryUsage();
  const start = process.hrtime.bigint();
  for (let i = 0; i < pairs; i++) {
    const h = i % 2 === 0
      ? kestrin.createDeviceSpec(4, 0, 1, BigInt(i), 2048, 5n)
      : kestrin.createLegacyDeviceSpec(3, 156, i, 'Tessarwind K4Q.3');
    kestrin.destroy(h);
  }
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  global.gc?.();
  const after = process.memoryUsage();
  console.log(`create/destroy pairs:            ${Math.round(pairs / seconds).toLocaleString('en')} pairs/s`);
  console.log(`resident set before:             ${megabytes(before.rss)}`);
  console.log(`resident set after 10^6 pairs:   ${megabytes(after.rss)} (${megabytes(after.rss - before.rss)} more)`);
  console.log(`JavaScript heap after:           ${megabytes(after.heapUsed)}`);
}

main();
