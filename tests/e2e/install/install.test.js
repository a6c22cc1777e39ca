// Tests of the install: what lands under the prefix, and the installed stvcc and quick start at work.
'use strict';
// `cmake --install` of this build tree into a scratch prefix, then the installed tools used as a
// user would: stvcc compiles the scripted example with no option, finding its natives file and
// standard include folder under the prefix; the installed README's quick start runs from a copy
// of the installed examples, as its Install section says.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { section, fencedBlocks, shellSteps } = require('../support/markdown');
const { runShellSteps } = require('../support/shell-steps');

const sourceDir = process.env.STV_SOURCE_DIR;
const binaryDir = process.env.STV_BINARY_DIR;
const exampleFiles = process.env.STV_EXAMPLE_FILES.split(',');
const DOCS = 'share/doc/stavrolux_toolchain';

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', timeout: 120000, ...options });
  assert.equal(result.status, 0, `${command} ${args.join(' ')}\n${result.stdout}\n${result.stderr}`);
  return result;
}

// Every file below a folder, relative and sorted.
function listing(folder) {
  return fs.readdirSync(folder, { recursive: true })
    .filter((entry) => fs.statSync(path.join(folder, entry)).isFile())
    .sort();
}

const scratch = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'stv-install-')));
const prefix = path.join(scratch, 'prefix');
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

test('the install puts every deliverable, the documents and the shipped examples under the prefix', () => {
  run('cmake', ['--install', binaryDir, '--prefix', prefix]);
  for (const file of ['bin/stvcc', 'bin/qorcc', 'lib/node/pexilane.node', 'lib/node/kestrin_addon.node',
    'share/stvcc/pawn-include/float.inc', 'share/stvcc/config/pawn_natives.json', `${DOCS}/README.md`]) {
    assert.ok(fs.existsSync(path.join(prefix, file)), file);
  }
  assert.deepEqual(listing(path.join(prefix, DOCS, 'docs')),
    fs.readdirSync(path.join(sourceDir, 'docs')).filter((name) => name.endsWith('.md')).sort());
  assert.deepEqual(listing(path.join(prefix, DOCS, 'examples')), [...exampleFiles].sort());

  // The list of shipped examples is the repository's, in a checkout where git can tell.
  const tracked = spawnSync('git', ['-C', sourceDir, 'ls-files', 'examples'], { encoding: 'utf8' });
  if (tracked.status === 0 && tracked.stdout !== '') {
    assert.deepEqual(tracked.stdout.trim().split('\n').map((file) => file.slice('examples/'.length)).sort(),
      [...exampleFiles].sort());
  }

  // The README's and the documents' links to files lead to installed files.
  for (const document of ['README.md', ...listing(path.join(prefix, DOCS, 'docs')).map((name) => `docs/${name}`)]) {
    const text = fs.readFileSync(path.join(prefix, DOCS, document), 'utf8');
    for (const [, target] of text.matchAll(/\]\(([^)#:]+)(?:#[^)]*)?\)/g)) {
      const linked = path.join(prefix, DOCS, path.dirname(document), target);
      assert.ok(fs.existsSync(linked), `${document} links to ${target}`);
    }
  }
});

test('an installed tree compiles the scripted example without options', () => {
  // The program and the script it imports, and nothing else that could be found from here.
  const work = path.join(scratch, 'work');
  fs.mkdirSync(path.join(work, 'scripts'), { recursive: true });
  fs.copyFileSync(path.join(prefix, DOCS, 'examples/odometer.twc'), path.join(work, 'odometer.twc'));
  fs.copyFileSync(path.join(prefix, DOCS, 'examples/scripts/trip_text.p'), path.join(work, 'scripts/trip_text.p'));
  const stvcc = path.join(prefix, 'bin/stvcc');
  const plain = run(stvcc, ['odometer.twc'], { cwd: work });
  assert.equal(plain.stdout, 'odometer.bin\n');
  assert.equal(plain.stderr, '');
  // The scripts' images name what they call: natives from the natives file, float ones from float.inc.
  const image = fs.readFileSync(path.join(work, 'odometer.bin')).toString('latin1');
  for (const name of ['GetVar', 'SetVar', 'SetStringVar', 'FormatFloat', 'floatdiv']) {
    assert.ok(image.includes(name + '\0'), name);
  }
  const verbose = run(stvcc, ['-v', 'odometer.twc', '-o', 'again.bin'], { cwd: work });
  assert.ok(verbose.stdout.includes(`  Using natives: ${prefix}/share/stvcc/config/pawn_natives.json\n` +
    '  Natives loaded: 7\n  Compiled 2 scripts\n'), verbose.stdout);
  assert.deepEqual(fs.readFileSync(path.join(work, 'again.bin')), fs.readFileSync(path.join(work, 'odometer.bin')));
});

test("the installed README's quick start runs on the installed tree", () => {
  const readme = fs.readFileSync(path.join(prefix, DOCS, 'README.md'), 'utf8');
  const start = fencedBlocks(section(readme, 'Install')).find((block) => block.body.includes('cp -r '));
  assert.ok(start, "the Install section's block that starts the quick start on an installed tree");
  const steps = shellSteps(section(readme, 'Quick start'));
  // The installed tree's first block in place of the build tree's; the rest as written.
  steps[0] = { script: start.body.replaceAll('/usr/local', prefix), expected: null };
  const home = path.join(scratch, 'home');
  fs.mkdirSync(home);
  runShellSteps(steps, { cwd: home, env: { ...process.env, HOME: home } });
});
