// Runs a document's `sh` blocks in one bash and checks that each prints what its `text` block shows.
'use strict';
// Runs a document's `sh` blocks in order in one bash, as a user pasting them would, and checks that
// each prints what the `text` block under it shows.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { outputPattern } = require('./markdown');

const STEP_END = '@@ step end @@';

// steps: [{ script, expected }] (shellSteps); options: spawnSync's (cwd, env).
function runShellSteps(steps, options) {
  const script = 'set -euo pipefail\n' + steps.map((step) => `${step.script}printf '${STEP_END}\\n'\n`).join('');
  const run = spawnSync('bash', ['-c', script], { encoding: 'utf8', timeout: 300000, ...options });
  const outputs = run.stdout.split(STEP_END + '\n');
  const ran = outputs.length - 1;
  assert.equal(run.status, 0,
    `step ${ran + 1} failed:\n${steps[ran] ? steps[ran].script : ''}\nstdout:\n${outputs[ran]}\nstderr:\n${run.stderr}`);
  assert.equal(ran, steps.length);
  steps.forEach((step, index) => {
    if (step.expected === null) return;
    assert.match(outputs[index], outputPattern(step.expected), `step ${index + 1}:\n${step.script}`);
  });
}

module.exports = { runShellSteps };
