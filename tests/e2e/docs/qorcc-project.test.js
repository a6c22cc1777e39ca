// Tests of docs/qorcc-project.md: its examples run with this build's qorcc as a user of the repository would.
'use strict';
// docs/qorcc-project.md as a reader uses it: every example run with this build's qorcc, with no
// compiler worker and no natives include named in the environment, as a user of the repository has.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { runDocumentExamples } = require('../support/document-examples');

const sourceDir = process.env.STV_SOURCE_DIR;
const binaryDir = process.env.STV_BINARY_DIR;

test('every example runs as the document says', () => {
  const examples = runDocumentExamples(path.join(sourceDir, 'docs/qorcc-project.md'), {
    PATH: `${binaryDir}:${process.env.PATH}`,
    QORCC_PAWN_WORKER_PATH: '',
    QORCC_NATIVES_INC_PATH: '',
  });
  assert.ok(examples.length >= 3, `${examples.length} examples`);
});
