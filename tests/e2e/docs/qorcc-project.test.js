// Tests of docs/qorcc-project.md: its examples run with this build's qorcc as a user of the repository would.
'use strict';
// docs/qorcc-project.md as a reader uses it: every example run with this build's qorcc, with no
// compiler worker and no natives include named in the environment, as a user of the repository
// has; the examples that name a worker ("$WORKER") get the stand-in the tests build.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { runDocumentExamples, checkStatusRows } = require('../support/document-examples');

const sourceDir = process.env.STV_SOURCE_DIR;
const binaryDir = process.env.STV_BINARY_DIR;

test('every example runs as the document says', () => {
  const examples = runDocumentExamples(path.join(sourceDir, 'docs/qorcc-project.md'), {
    PATH: `${binaryDir}:${process.env.PATH}`,
    QORCC_PAWN_WORKER_PATH: '',
    QORCC_NATIVES_INC_PATH: '',
    WORKER: path.join(binaryDir, 'tests/qorcc-worker/qorcc-pawn-worker'),
  });
  assert.ok(examples.length >= 3, `${examples.length} examples`);
});

test('every row of the status table is run by an example', () => {
  assert.ok(checkStatusRows(path.join(sourceDir, 'docs/qorcc-project.md'), 'qorcc').length >= 10);
});
