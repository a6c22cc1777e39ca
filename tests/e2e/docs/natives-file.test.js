// Tests of docs/natives-file.md: its examples run with this build's stvcc, its list of the shipped natives held against the shipped file.
'use strict';
// docs/natives-file.md as a reader uses it: every example run with this build's stvcc, and the
// natives and defines it lists for examples/config/pawn_natives.json written exactly as tessar.inc
// declares that file's entries, so that the list cannot drift from the file.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { section } = require('../support/markdown');
const { runDocumentExamples } = require('../support/document-examples');

const sourceDir = process.env.STV_SOURCE_DIR;
const binaryDir = process.env.STV_BINARY_DIR;
const DOCUMENT = path.join(sourceDir, 'docs/natives-file.md');

test('every example runs as the document says', () => {
  const examples = runDocumentExamples(DOCUMENT, { PATH: `${binaryDir}:${process.env.PATH}` });
  assert.ok(examples.length >= 2, `${examples.length} examples`);
});

test('the shipped natives are listed with their parameters, as the shipped file declares them', () => {
  const shipped = JSON.parse(fs.readFileSync(path.join(sourceDir, 'examples/config/pawn_natives.json'), 'utf8'));
  const text = section(fs.readFileSync(DOCUMENT, 'utf8'), 'What the shipped file declares');
  const listed = text.split('\n').filter((line) => line.startsWith('| `'))
    .map((line) => line.split(' | ').slice(0, 2).map((cell) => cell.replace(/^\| /, '').replaceAll('`', '')));
  // On a change of the file, the rows to write are in the message.
  const expected = shipped.natives.map((native) => [native.name, `native ${native.name}(${native.params.join(', ')}) = ${native.id};`]);
  assert.deepEqual(listed, expected, expected.map(([name, declaration]) => `| \`${name}\` | \`${declaration}\` |`).join('\n'));
  for (const define of shipped.defines) {
    assert.ok(text.includes(`\`#define ${define.name} ${define.value}\``), `#define ${define.name}`);
  }
  assert.ok(text.includes(`\`variable_substitution\` is \`"${shipped.variable_substitution}"\``));
});
