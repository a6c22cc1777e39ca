// Tests of docs/language.md: its examples compiled by stvcc, its reference tables held against the schema.
'use strict';
// docs/language.md as a reader uses it: every program example compiled by this build's stvcc with
// the command beside it, and the reference tables of triggers, blocks and enumerations held against
// the schema stvcc carries (as its editor profile shows it) and against how it reads a call.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { section } = require('../support/markdown');
const { runDocumentExamples, checkStatusRows } = require('../support/document-examples');

const sourceDir = process.env.STV_SOURCE_DIR;
const binaryDir = process.env.STV_BINARY_DIR;
const STVCC = path.join(binaryDir, 'stvcc');
const DOCUMENT = path.join(sourceDir, 'docs/language.md');
const markdown = fs.readFileSync(DOCUMENT, 'utf8');

test('every example compiles as the document says', () => {
  const examples = runDocumentExamples(DOCUMENT, { PATH: `${binaryDir}:${process.env.PATH}` },
    { 'alarm.tws': path.join(sourceDir, 'examples/alarm.tws') });
  assert.ok(examples.filter((example) => example.files.length > 0).length >= 30, `${examples.length} examples`);
});

test('every row of the status table is run by an example', () => {
  assert.ok(checkStatusRows(DOCUMENT, 'stvcc').length >= 10);
});

// One JSON-RPC session with the editor server: the answers to the requests, in order.
function serverAnswers(requests) {
  const input = requests.map((request, id) => JSON.stringify({ jsonrpc: '2.0', id, ...request }) + '\n').join('');
  const run = spawnSync(STVCC, ['--server'], { input, encoding: 'utf8', timeout: 60000 });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trim().split('\n').map((line) => JSON.parse(line));
}

// The rows of the table under a "### <title>" heading of the reference: first cell without its
// backticks, then the other cells as written.
function tableRows(title) {
  const text = section(markdown, 'Reference tables').split(`### ${title}\n`)[1].split(/^### /m)[0];
  return text.split('\n').filter((line) => line.startsWith('| `'))
    .map((line) => line.split('|').slice(1, -1).map((cell) => cell.trim()))
    .map(([name, ...cells]) => [name.replaceAll('`', ''), ...cells]);
}

// An arguments cell: the arguments written by position, and those the cell says are by name only.
function argumentsCell(cell) {
  const byPosition = [];
  const byName = [];
  let named = false;
  for (const piece of cell.split(/(`[^`]*`)/)) {
    if (piece.includes('by name only')) named = true;
    if (!piece.startsWith('`')) continue;
    for (const argument of piece.slice(1, -1).split(', ')) (named ? byName : byPosition).push(argument);
  }
  return { byPosition, byName };
}

// How the table writes one argument of the schema.
function written(name, field) {
  let text = name;
  if (field.variadic) text += '...';
  else if (!field.required) text += '?';
  if (field.enumType) text += `: ${field.enumType}`;
  return text;
}

const profile = serverAnswers([{ method: 'getEditorProfile', params: {} }])[0].result;

test('the triggers table is the schema’s', () => {
  const rows = tableRows('Triggers');
  assert.deepEqual(rows.map(([name]) => name).sort(), Object.keys(profile.triggers).sort());
  for (const [name, argumentText, localConstants, description] of rows) {
    const trigger = profile.triggers[name];
    const fields = trigger.fields || {};
    const order = trigger.fieldOrder || Object.keys(fields);
    const expected = order.map((field) => written(field, fields[field]));
    if (trigger.variadicField) expected.push(`${trigger.variadicField.prefix}...`);
    const { byPosition, byName } = argumentsCell(argumentText);
    assert.deepEqual([...byPosition, ...byName], expected, name);
    assert.deepEqual(localConstants.split(', ').filter((cell) => cell !== '').map((cell) => cell.replaceAll('`', '')),
      trigger.implicitLocalConst || [], name);
    assert.equal(description, trigger.description, name);
  }
});

test('the blocks table is the schema’s', () => {
  const rows = tableRows('Blocks');
  assert.deepEqual(rows.map(([name]) => name).sort(), Object.keys(profile.blocks).sort());
  for (const [name, argumentText, description] of rows) {
    const block = profile.blocks[name];
    const fields = block.fields || {};
    const { byPosition, byName } = argumentsCell(argumentText);
    const byNameSet = new Set(byName.map((argument) => argument.split(/[?.:]/)[0]));
    const order = (block.fieldOrder || Object.keys(fields));
    assert.deepEqual(byPosition, order.filter((field) => !byNameSet.has(field)).map((field) => written(field, fields[field])), name);
    assert.deepEqual(byName, order.filter((field) => byNameSet.has(field)).map((field) => written(field, fields[field])), name);
    assert.ok(description.startsWith(block.description), name);
    assert.equal(description.includes('Branches.'), block.nodeType === 'ifNode', name);
  }
});

test('the enumerations table is the schema’s', () => {
  const rows = tableRows('Enumerations');
  assert.deepEqual(rows.map(([name]) => name).sort(), Object.keys(profile.enums).sort());
  for (const [name, members] of rows) {
    assert.deepEqual(members.replaceAll('`', '').split(', ').sort(), Object.keys(profile.enums[name].values).sort(), name);
  }
});

// "By name only" is how the compiler reads a call: a block or trigger given a value by position
// is refused exactly when the table says so (a trigger without arguments takes none either way;
// the blocks named by keywords are written as statements, never called).
test('what the tables mark "by name only" takes no argument by position', () => {
  const keywords = new Set(['goto', 'if', 'return', 'wait_until']);
  const calls = [];
  for (const [name, argumentText] of tableRows('Blocks')) {
    if (argumentText === '' || keywords.has(name)) continue;
    calls.push({ name, onlyByName: argumentsCell(argumentText).byPosition.length === 0,
      source: `program "p"\nchain c on device_start {\n    ${name}(0)\n}\n` });
  }
  for (const [name, argumentText] of tableRows('Triggers')) {
    if (argumentText === '') continue;
    calls.push({ name, onlyByName: argumentsCell(argumentText).byPosition.length === 0,
      source: `program "p"\nchain c on ${name}(0) {\n    save_point\n}\n` });
  }
  const answers = serverAnswers(calls.map(({ source }) => ({ method: 'validateTwc', params: { source } })));
  calls.forEach(({ name, onlyByName }, index) => {
    const messages = answers[index].result.diagnostics.map((diagnostic) => diagnostic.message);
    const refused = messages.some((message) => message.startsWith('expected parameter name in call to') ||
      message.includes('after trigger parameters'));
    assert.equal(refused, onlyByName, `${name}: ${messages.join('; ')}`);
  });
});
