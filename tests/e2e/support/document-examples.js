// Runs the file and console examples of a docs/ document in scratch folders and checks what they print.
'use strict';
// Runs the examples of a document in docs/ as its reader would. An example is one or more file
// blocks followed by a `console` block:
//   - a file block is a fenced block whose line above is "`<path>`:" (saved under that path), or a
//     `twc` block, saved under the first `<name>.twc` that the console block's first command names;
//   - a `console` block holds commands, each on a line that starts with "$ ", followed by what it
//     prints on standard output and standard error together, as a terminal shows them.
// Each example runs in an empty folder of its own holding its files; a console block with no file
// block before it goes on in the folder of the example before. Every command must end with status
// 0 (one that fails is written `... || echo "exit status $?"`) and print what the block shows.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { fencedBlocks, outputPattern } = require('./markdown');

const LABEL = /^`([^`]+)`:$/;

// The commands of a console block, each with the lines it prints.
function consoleCommands(body) {
  const commands = [];
  for (const line of body.split('\n').slice(0, -1)) {
    if (line.startsWith('$ ')) {
      commands.push({ command: line.slice(2), expected: '' });
    } else if (commands.length > 0) {
      commands[commands.length - 1].expected += line + '\n';
    } else {
      throw new Error(`console block starts with output: ${line}`);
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

// Runs every example of the document; env: the variables added to the commands' environment.
function runDocumentExamples(documentPath, env) {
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
      for (const { command, expected } of example.commands) {
        const where = `${path.basename(documentPath)} line ${example.line}: $ ${command}`;
        const run = spawnSync('bash', ['-c', `exec 2>&1\n${command}`],
          { cwd: folder, encoding: 'utf8', timeout: 60000, env: { ...process.env, ...env } });
        assert.equal(run.status, 0, `${where}\n${run.stdout}`);
        assert.ok(outputPattern(expected).test(run.stdout), `${where}\nprints:\n${run.stdout}`);
      }
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  return examples;
}

module.exports = { documentExamples, runDocumentExamples };
