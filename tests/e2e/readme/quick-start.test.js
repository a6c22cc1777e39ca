'use strict';
// The README's quick start, run as written: every `sh` block in order in one shell, in a scratch
// folder that holds a copy of examples/ and a build/release that is this build tree. What a
// block prints must match the `text` block right under it, where "..." alone on a line stands
// for any lines and inside a line for any text.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const sourceDir = process.env.STV_SOURCE_DIR;
const binaryDir = process.env.STV_BINARY_DIR;
const STEP_END = '@@ step end @@\n';

function quickStartSteps(readme) {
  const section = readme.split(/^## Quick start\n/m)[1].split(/^## /m)[0];
  const blocks = [...section.matchAll(/^```(\w*)\n([\s\S]*?)^```\n/gm)].map((match) => ({
    lang: match[1], body: match[2], start: match.index, end: match.index + match[0].length,
  }));
  const steps = [];
  blocks.forEach((block, index) => {
    if (block.lang !== 'sh') return;
    const next = blocks[index + 1];
    const followed = next && next.lang === 'text' && section.slice(block.end, next.start).trim() === '';
    steps.push({ script: block.body, expected: followed ? next.body : null });
  });
  return steps;
}

function outputPattern(expected) {
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const lines = expected.split('\n').slice(0, -1);
  const source = lines.map((line) => (line === '...' ? '(?:.*\\n)*?' : escape(line).replaceAll('\\.\\.\\.', '.*') + '\\n'));
  return new RegExp('^' + source.join('') + '$');
}

test('outputPattern: ellipses stand for lines and for text', () => {
  const rows = [
    ['a\n...\nc\n', 'a\nb\nb\nc\n', true],
    ['a\n...\nc\n', 'a\nc\n', true],
    ['size (... bytes)\n', 'size (876 bytes)\n', true],
    ['size (... bytes)\n', 'size (876 bytes)\nmore\n', false],
    ['a.c\n', 'abc\n', false],
  ];
  for (const [expected, actual, matches] of rows) {
    assert.equal(outputPattern(expected).test(actual), matches, JSON.stringify([expected, actual]));
  }
});

test('the quick start runs as written and prints what the README shows', () => {
  const steps = quickStartSteps(fs.readFileSync(path.join(sourceDir, 'README.md'), 'utf8'));
  assert.ok(steps.length >= 8, `found ${steps.length} steps`);
  assert.ok(steps.filter((step) => step.expected !== null).length >= 7);

  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'stv-readme-'));
  fs.cpSync(path.join(sourceDir, 'examples'), path.join(scratch, 'examples'), { recursive: true });
  fs.mkdirSync(path.join(scratch, 'build'));
  fs.symlinkSync(binaryDir, path.join(scratch, 'build', 'release'));

  const script = 'set -euo pipefail\n' + steps.map((step) => `${step.script}printf '${STEP_END.trim()}\\n'\n`).join('');
  const run = spawnSync('bash', ['-c', script], { cwd: scratch, encoding: 'utf8', timeout: 300000 });
  const outputs = run.stdout.split(STEP_END);
  const ran = outputs.length - 1;
  assert.equal(run.status, 0,
    `step ${ran + 1} failed:\n${steps[ran] ? steps[ran].script : ''}\nstdout:\n${outputs[ran]}\nstderr:\n${run.stderr}`);
  assert.equal(ran, steps.length);
  steps.forEach((step, index) => {
    if (step.expected === null) return;
    assert.match(outputs[index], outputPattern(step.expected), `step ${index + 1}:\n${step.script}`);
  });
  fs.rmSync(scratch, { recursive: true, force: true });
});
