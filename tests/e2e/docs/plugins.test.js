// Tests of docs/plugins.md: its examples run by node with the plug-ins, and a row for each exported function.
'use strict';
// docs/plugins.md as a reader uses it: every example run by node with this build's plug-ins on
// NODE_PATH, and every exported function of both plug-ins named in the document.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { runDocumentExamples } = require('../support/document-examples');

const sourceDir = process.env.STV_SOURCE_DIR;
const addons = path.join(process.env.STV_BINARY_DIR, 'addons');
const DOCUMENT = path.join(sourceDir, 'docs/plugins.md');

test('every example prints what the document says', () => {
  const examples = runDocumentExamples(DOCUMENT, { NODE_PATH: addons });
  assert.ok(examples.length >= 3, `${examples.length} examples`);
});

test('every function of both plug-ins has its row', () => {
  const markdown = fs.readFileSync(DOCUMENT, 'utf8');
  for (const plugin of ['pexilane.node', 'kestrin_addon.node']) {
    for (const name of Object.keys(require(path.join(addons, plugin)))) {
      assert.match(markdown, new RegExp(`^\\| \`${name}\\(`, 'm'), `${plugin}: ${name}`);
    }
  }
});
