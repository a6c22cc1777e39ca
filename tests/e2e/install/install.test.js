'use strict';
// `cmake --install` of this build tree into a scratch prefix, then the installed tools used as a
// user would: stvcc compiles the scripted example with no option, finding its natives file and
// standard include folder under the prefix; qorcc answers; the plug-ins load from lib/node.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const sourceDir = process.env.STV_SOURCE_DIR;
const binaryDir = process.env.STV_BINARY_DIR;

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', timeout: 120000, ...options });
  assert.equal(result.status, 0, `${command} ${args.join(' ')}\n${result.stdout}\n${result.stderr}`);
  return result;
}

test('an installed tree compiles the scripted example without options', () => {
  const scratch = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'stv-install-')));
  const prefix = path.join(scratch, 'prefix');
  run('cmake', ['--install', binaryDir, '--prefix', prefix]);
  for (const file of ['bin/stvcc', 'bin/qorcc', 'lib/node/pexilane.node', 'lib/node/kestrin_addon.node',
    'share/stvcc/pawn-include/float.inc', 'share/stvcc/config/pawn_natives.json',
    'share/doc/stavrolux_toolchain/README.md', 'share/doc/stavrolux_toolchain/natives-file.md']) {
    assert.ok(fs.existsSync(path.join(prefix, file)), file);
  }

  // The program and the script it imports, and nothing else that could be found from here.
  const work = path.join(scratch, 'work');
  fs.mkdirSync(path.join(work, 'scripts'), { recursive: true });
  fs.copyFileSync(path.join(sourceDir, 'examples/odometer.twc'), path.join(work, 'odometer.twc'));
  fs.copyFileSync(path.join(sourceDir, 'examples/scripts/trip_text.p'), path.join(work, 'scripts/trip_text.p'));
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

  const info = JSON.parse(run(path.join(prefix, 'bin/qorcc'), ['info']).stdout);
  assert.equal(typeof info, 'object');
  const loaded = run('node', ['-e',
    "console.log(require('pexilane.node').abiVersion(), typeof require('kestrin_addon.node').createDeviceSpec)"],
  { cwd: work, env: { ...process.env, NODE_PATH: path.join(prefix, 'lib/node') } });
  assert.equal(loaded.stdout, '0.1.0 function\n');
  fs.rmSync(scratch, { recursive: true, force: true });
});
