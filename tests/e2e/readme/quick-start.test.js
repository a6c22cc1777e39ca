// Tests of the README's quick start run as written, then the tests that read examples/ on its copy.
'use strict';
// The README's quick start, run as written: every `sh` block in order in one shell, in a scratch
// folder that holds a copy of the shipped examples and a build/release that is this build tree.
// What a block prints must match the `text` block right under it. Then the project's tests that
// read examples/ run again on the scratch folder's examples, as `scripts/test.sh` would after a
// user followed the quick start in a clone.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { section, shellSteps, outputPattern } = require('../support/markdown');
const { runShellSteps } = require('../support/shell-steps');

const sourceDir = process.env.STV_SOURCE_DIR;
const binaryDir = process.env.STV_BINARY_DIR;
const exampleFiles = process.env.STV_EXAMPLE_FILES.split(',');
const exampleSuites = process.env.STV_EXAMPLES_SUITES.split(',').filter((suite) => suite !== '');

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

test('the quick start runs as written, and the tests that read examples/ pass after it', () => {
  const steps = shellSteps(section(fs.readFileSync(path.join(sourceDir, 'README.md'), 'utf8'), 'Quick start'));
  assert.ok(steps.length >= 8, `found ${steps.length} steps`);
  assert.ok(steps.filter((step) => step.expected !== null).length >= 7);

  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'stv-readme-'));
  for (const file of exampleFiles) {
    fs.mkdirSync(path.dirname(path.join(scratch, 'examples', file)), { recursive: true });
    fs.copyFileSync(path.join(sourceDir, 'examples', file), path.join(scratch, 'examples', file));
  }
  fs.mkdirSync(path.join(scratch, 'build'));
  fs.symlinkSync(binaryDir, path.join(scratch, 'build', 'release'));

  runShellSteps(steps, { cwd: scratch });

  // The quick start adds files beside the examples (a project.inc) and changes none of them.
  for (const file of exampleFiles) {
    assert.deepEqual(fs.readFileSync(path.join(scratch, 'examples', file)),
      fs.readFileSync(path.join(sourceDir, 'examples', file)), file);
  }
  assert.ok(fs.existsSync(path.join(scratch, 'examples/qorcc/coldchain/project.inc')));
  assert.ok(exampleSuites.length > 0);
  for (const suite of exampleSuites) {
    const run = spawnSync(suite, ['--gtest_brief=1'], {
      cwd: binaryDir, encoding: 'utf8', timeout: 300000,
      env: { ...process.env, STV_EXAMPLES_DIR: path.join(scratch, 'examples') },
    });
    assert.equal(run.status, 0, `${suite} on the quick start's examples:\n${run.stdout}\n${run.stderr}`);
  }
  fs.rmSync(scratch, { recursive: true, force: true });
});
