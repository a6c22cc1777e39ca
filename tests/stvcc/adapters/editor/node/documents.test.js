// Tests of the written editor documents against the JSON Schemas, and of the schemas refusing wrong shapes.
'use strict';
// Validates every document the C++ writers produced for the fixture programs and the program
// corpus against the project's JSON Schemas. The documents come from stvcc_editor_document_writer, which ctest runs
// first (fixture "editor_documents").

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const Ajv = require('ajv');

const schemaDir = path.join(__dirname, '..', 'schema');
const documentsDir = process.env.STV_EDITOR_DOCUMENTS_DIR;

function loadSchema(name) {
  return JSON.parse(fs.readFileSync(path.join(schemaDir, name), 'utf8'));
}

const ajv = new Ajv({ allErrors: true, strict: true, allowUnionTypes: true, strictRequired: false });
ajv.addSchema(loadSchema('meta-config.schema.json'));
const validators = {
  '.editor-graph.json': ajv.compile(loadSchema('editor-graph.schema.json')),
  '.readonly-graph.json': ajv.compile(loadSchema('readonly-graph.schema.json')),
  '.meta-config.json': ajv.getSchema('meta-config.schema.json'),
  '.flow-graph.json': ajv.compile(loadSchema('flow-graph.schema.json')),
};

function kindOf(file) {
  return Object.keys(validators).find((suffix) => file.endsWith(suffix));
}

function errorsOf(validate, document) {
  return validate(document) ? [] : validate.errors.map((e) => `${e.instancePath} ${e.message}`);
}

function chains(document) {
  return document.program.pages.flatMap((page) => page.chains);
}

function firstLoop(document) {
  for (const chain of chains(document)) {
    const step = chain.steps.find((s) => s.loop && s.loop.kind === 'while');
    if (step) return step.loop;
  }
  throw new Error('no while loop');
}

function chainWithEdges(document) {
  return chains(document).find((chain) => chain.cfgEdges);
}

function readDocument(file) {
  return JSON.parse(fs.readFileSync(path.join(documentsDir, file), 'utf8'));
}

test('the writer produced the documents of every fixture program', () => {
  assert.ok(documentsDir, 'STV_EDITOR_DOCUMENTS_DIR is not set');
  const files = fs.readdirSync(documentsDir);
  for (const name of ['empty', 'labels', 'declarations', 'tracker', 'hello', 'configured']) {
    assert.ok(files.includes(`${name}.editor-graph.json`), `${name}.editor-graph.json missing`);
    assert.ok(files.includes(`${name}.readonly-graph.json`), `${name}.readonly-graph.json missing`);
  }
  for (const name of ['declarations', 'configured']) {
    assert.ok(files.includes(`${name}.meta-config.json`), `${name}.meta-config.json missing`);
  }
  for (const name of ['empty', 'labels', 'declarations', 'tracker', 'hello', 'configured', 'statements', 'jumps']) {
    assert.ok(files.includes(`${name}.structured.editor-graph.json`), `${name}.structured.editor-graph.json missing`);
  }
  // The labels fixture jumps to labels it lacks: the flow-graph writer refuses it.
  const flowGraphs = ['empty', 'declarations', 'tracker', 'hello', 'configured', 'statements', 'blocks', 'filters',
    'triggers', 'jumps', 'config', 'declared-names'];
  for (const name of flowGraphs) {
    assert.ok(files.includes(`${name}.flow-graph.json`), `${name}.flow-graph.json missing`);
  }
  assert.ok(!files.includes('labels.flow-graph.json'));
});

// Every structured shape the writer has: loops of each kind, break, continue, and the graph's edges.
test('the structured documents hold loops, break, continue and edges', () => {
  const seen = new Set();
  const walk = (steps) => {
    for (const step of steps) {
      if (step.loop) {
        seen.add(`loop:${step.loop.kind}`);
        walk(step.loop.body || []);
      } else {
        seen.add(step.block.name);
        walk(step.then || []);
        walk(step.else || []);
      }
    }
  };
  const document = readDocument('statements.structured.editor-graph.json');
  for (const page of document.program.pages) {
    for (const chain of page.chains) {
      walk(chain.steps);
      if (chain.cfgEdges) seen.add('cfgEdges');
    }
  }
  for (const shape of ['loop:while', 'loop:do_while', 'loop:infinite', 'break', 'continue', 'cfgEdges']) {
    assert.ok(seen.has(shape), `${shape} missing from statements.structured.editor-graph.json`);
  }
});

test('every written document validates against its schema', () => {
  const files = fs.readdirSync(documentsDir).filter(kindOf);
  assert.ok(files.length >= 45);
  for (const file of files) {
    assert.deepStrictEqual(errorsOf(validators[kindOf(file)], readDocument(file)), [], file);
  }
});

// The schemas must be able to fail: each broken copy of a written document is refused.
test('the schemas refuse documents of the wrong shape', () => {
  const cases = [
    ['labels.editor-graph.json', (d) => { d.version = 2; }],
    ['labels.editor-graph.json', (d) => { delete d.program.pages[0].chains[0].steps[0]['x-ui']; }],
    ['labels.editor-graph.json', (d) => { d.program.pages[0].chains[0].steps[0].block.name = ''; }],
    ['labels.editor-graph.json', (d) => { d.program.pages[0].chains[0].steps[0].block.referenceHints = {}; }],
    ['declarations.editor-graph.json', (d) => { d.program.meta.consts = []; }],
    ['declarations.editor-graph.json', (d) => { delete d.program.meta.config.params[3].values; }],
    ['declarations.meta-config.json', (d) => { d.params[4].size = 6; }],
    ['declarations.meta-config.json', (d) => { d.params[0].min = 1; }],
    ['declarations.meta-config.json', (d) => { d.scriptId = d.scriptId.toUpperCase(); }],
    ['labels.readonly-graph.json', (d) => { d.edges[0].type = 'then'; }],
    ['statements.structured.editor-graph.json', (d) => { firstLoop(d).kind = 'until'; }],
    ['statements.structured.editor-graph.json', (d) => { delete firstLoop(d).condition; }],
    ['statements.structured.editor-graph.json', (d) => { firstLoop(d).headerLabel = 'L'; }],
    ['statements.structured.editor-graph.json', (d) => { chainWithEdges(d).cfgEdges[0].kind = 'next'; }],
    ['statements.flow-graph.json', (d) => { delete d.nodes[0].position; }],
    ['statements.flow-graph.json', (d) => { d.nodes[1].type = 'loopNode'; }],
    ['statements.flow-graph.json', (d) => { d.nodes[0].data.event = ''; }],
    ['statements.flow-graph.json', (d) => { d.nodes[1].data.pageIndex = -1; }],
    ['statements.flow-graph.json', (d) => { d.edges[0].sourceHandle = 'default'; }],
    ['statements.flow-graph.json', (d) => { d.nodes[1].data.referenceHints = { result: { kind: 4, name: 'a' } }; }],
    ['statements.flow-graph.json', (d) => { delete d.meta.vars.counter.type; }],
    ['statements.flow-graph.json', (d) => { delete d.meta.pages; }],
    ['declarations.flow-graph.json', (d) => { d.meta.scripts.main = { sourceName: 'x' }; }],
    ['declarations.flow-graph.json', (d) => { delete d.meta.config.scriptId; }],
  ];
  for (const [file, breakIt] of cases) {
    const document = readDocument(file);
    breakIt(document);
    assert.notDeepStrictEqual(errorsOf(validators[kindOf(file)], document), [], `${file}: ${breakIt}`);
  }
});
