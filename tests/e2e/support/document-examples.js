// Runs the file and console examples of a docs/ document in scratch folders and checks what they print.
'use strict';
// Runs the examples of a document in docs/ as its reader would. An example is one or more file
// blocks followed by a `console` block:
//   - a file block is a fenced block whose line above is "`<path>`:" (saved under that path), or a
//     `twc` block, saved under the first `<name>.twc` that the console block's first command names;
//   - a `console` block holds commands, each on a line that starts with "$ ", followed by what it
//     prints, in the order a terminal shows it: a line it writes on standard error starts with
//     "[stderr] ", every other line is standard output.
// Each example runs in an empty folder of its own holding its files; a console block with no file
// block before it goes on in the folder of the example before. Every command must end with status
// 0 (one that fails is written `... || echo "exit status $?"`) and print on each stream what the
// block shows there, compared apart.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { fencedBlocks, outputPattern } = require('./markdown');

const LABEL = /^`([^`]+)`:$/;

const STDERR = /^\[stderr\](?: |$)/;

// The commands of a console block, each with the lines it prints on standard output (expected)
// and on standard error (expectedError).
function consoleCommands(body) {
  const commands = [];
  for (const line of body.split('\n').slice(0, -1)) {
    if (line.startsWith('$ ')) {
      commands.push({ command: line.slice(2), expected: '', expectedError: '' });
    } else if (commands.length === 0) {
      throw new Error(`console block starts with output: ${line}`);
    } else if (STDERR.test(line)) {
      commands[commands.length - 1].expectedError += line.replace(STDERR, '') + '\n';
    } else {
      commands[commands.length - 1].expected += line + '\n';
    }
  }
  return commands;
}

// The examples of a document: [{ line, files: [{ name, body }], commands, folder }], where examples
// with the same folder number run in one folder.
function documentExamples(markdown) {
  const examples = [];
  let files = [];
  for (const block of fencedBlocks(markdown)) {
    const label = LABEL.exec(block.lineAbove);
    if (block.lang === 'console') {
      const commands = consoleCommands(block.body);
      assert.ok(commands.length > 0, `line ${block.line}: a console block without a command`);
      const unnamed = files.filter((file) => file.name === null);
      assert.ok(unnamed.length <= 1, `line ${block.line}: two twc blocks without a name`);
      if (unnamed.length === 1) {
        const named = /(\S+\.twc)\b/.exec(commands[0].command);
        assert.ok(named, `line ${block.line}: the command names no .twc file for the program above`);
        unnamed[0].name = named[1];
      }
      assert.ok(files.length > 0 || examples.length > 0, `line ${block.line}: a command before any file`);
      examples.push({ line: block.line, files, commands, folder: files.length > 0 ? examples.length : examples[examples.length - 1].folder });
      files = [];
    } else if (label) {
      files.push({ name: label[1], body: block.body });
    } else if (block.lang === 'twc') {
      files.push({ name: null, body: block.body });
    }
  }
  assert.deepEqual(files, [], 'every program is followed by the command that runs it');
  return examples;
}

// Runs every example of the document; env: the variables added to the commands' environment;
// copies: files put into every example's folder, { name: path of the file to copy }.
function runDocumentExamples(documentPath, env, copies = {}) {
  const examples = documentExamples(fs.readFileSync(documentPath, 'utf8'));
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'stv-doc-'));
  try {
    for (const example of examples) {
      const folder = path.join(scratch, String(example.folder));
      for (const file of example.files) {
        fs.mkdirSync(path.dirname(path.join(folder, file.name)), { recursive: true });
        fs.writeFileSync(path.join(folder, file.name), file.body);
      }
      fs.mkdirSync(folder, { recursive: true });
      if (example.files.length > 0) {
        for (const [name, from] of Object.entries(copies)) fs.copyFileSync(from, path.join(folder, name));
      }
      for (const { command, expected, expectedError } of example.commands) {
        const where = `${path.basename(documentPath)} line ${example.line}: $ ${command}`;
        const run = spawnSync('bash', ['-c', command],
          { cwd: folder, encoding: 'utf8', timeout: 60000, env: { ...process.env, ...env } });
        const shown = `standard output:\n${run.stdout}standard error:\n${run.stderr}`;
        assert.equal(run.status, 0, `${where}\n${shown}`);
        assert.ok(outputPattern(expected).test(run.stdout), `${where}\nprints on standard output:\n${run.stdout}`);
        assert.ok(outputPattern(expectedError).test(run.stderr), `${where}\nprints on standard error:\n${run.stderr}`);
      }
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  return examples;
}

// The rows of a status table (a table headed "| Run | Standard output | Standard error | Exit
// status |") of a document: its command (the first code span of the first cell that runs
// `program`, after any variables it sets), whether each stream is said to get nothing, and the status the row starts with.
function statusRows(markdown, program) {
  const rows = [];
  let inTable = false;
  for (const line of markdown.split('\n')) {
    if (line.startsWith('| Run | Standard output | Standard error | Exit status |')) {
      inTable = true;
    } else if (!line.startsWith('|')) {
      inTable = false;
    } else if (inTable && !line.startsWith('|---')) {
      const [run, out, err, status] = line.split(' | ').map((cell) => cell.replace(/^\| ?| ?\|$/g, ''));
      const runs = new RegExp(`^(?:\\w+=\\S+ )*${program}(?: |$)`);
      const command = [...run.matchAll(/`([^`]+)`/g)].map((match) => match[1]).find((code) => runs.test(code));
      rows.push({ line, command, noOutput: out === 'nothing', noError: err === 'nothing', status: Number(/^\d+/.exec(status)) });
    }
  }
  return rows;
}

// Every status row of the document, held against the example that runs its command: the example
// ends with the row's status and shows nothing on a stream the row says gets nothing. The
// examples themselves are run by runDocumentExamples.
function checkStatusRows(documentPath, program) {
  const markdown = fs.readFileSync(documentPath, 'utf8');
  const commands = documentExamples(markdown).flatMap((example) => example.commands);
  const rows = statusRows(markdown, program);
  for (const row of rows) {
    assert.ok(row.command, `a status row names no ${program} command: ${row.line}`);
    const example = commands.find(({ command }) => command === row.command ||
      command === `${row.command} || echo "exit status $?"`);
    assert.ok(example, `no example runs the status row's command: ${row.command}`);
    const output = example.expected.split('\n').slice(0, -1);
    const shownStatus = output.length > 0 && /^exit status \d+$/.test(output[output.length - 1])
      ? Number(output.pop().slice('exit status '.length)) : 0;
    assert.equal(shownStatus, row.status, `${row.command}: the status of its row`);
    if (row.noOutput) assert.deepEqual(output, [], `${row.command}: its row says nothing on standard output`);
    if (row.noError) assert.equal(example.expectedError, '', `${row.command}: its row says nothing on standard error`);
  }
  return rows;
}

module.exports = { documentExamples, runDocumentExamples, checkStatusRows };
