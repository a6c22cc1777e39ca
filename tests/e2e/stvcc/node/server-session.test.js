// A session with `stvcc --server` driven by an independent JSON-RPC 2.0 client (the npm
// package json-rpc-2.0), one request per line over the child's standard input and output.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const { JSONRPCClient, JSONRPCErrorException } = require('json-rpc-2.0');

const STVCC = process.env.STV_STVCC;
const PROGRAMS = path.join(process.env.STV_SOURCE_DIR, 'tests', 'e2e', 'stvcc', 'server');

function program(name) {
  return fs.readFileSync(path.join(PROGRAMS, name), 'utf8');
}

// The server as a child process with a client bound to its pipes.
function startServer() {
  const child = spawn(STVCC, ['--server'], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const client = new JSONRPCClient((request) => {
    child.stdin.write(JSON.stringify(request) + '\n');
  });
  const lines = [];
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    lines.push(line);
    client.receive(JSON.parse(line));
  });
  const exited = new Promise((resolve) => child.on('close', (code) => resolve(code)));
  return {
    client,
    lines,
    async stop() {
      child.stdin.end();
      const code = await exited;
      return { code, stderr };
    },
  };
}

test('a session of every method', async () => {
  const server = startServer();
  const { client } = server;

  const initialized = await client.request('initialize', {});
  assert.equal(initialized.protocolVersion, '1.2.0');
  assert.equal(initialized.editorGraphVersion, 1);
  assert.equal(initialized.commands.length, 10);
  assert.equal(initialized.commands.at(-1), 'checkStructure');

  const info = await client.request('getServerInfo');
  assert.equal(info.profileVersion, '1.0.0');
  assert.deepEqual(info.capabilities.graphModes, ['structured', 'flat']);

  const profile = await client.request('getEditorProfile');
  assert.equal(Object.keys(profile.blocks).length, 56);
  assert.equal(profile.blocks.if.nodeType, 'ifNode');
  assert.deepEqual(profile.blocks.if.outputPorts.map((port) => port.label), ['True', 'False']);
  assert.equal(profile.triggers.incoming_call.variadicField.prefix, 'phone');

  const clean = await client.request('validateTwc', { source: program('fleet.twc') });
  assert.deepEqual(clean, { diagnostics: [] });

  const faulty = await client.request('validateTwc', { source: program('faulty.twc') });
  assert.deepEqual(faulty.diagnostics.map((d) => d.code), ['E108', 'E101', 'E104', 'E104']);
  assert.ok(faulty.diagnostics.every((d) => d.severity === 'error' && d.spans.length === 1));

  // The printed text is the program's canonical form: formatting it again changes nothing.
  const formatted = await client.request('formatTwc', { source: program('fleet.twc') });
  assert.equal(formatted.ok, true);
  assert.equal(formatted.fullyStructured, true);
  assert.deepEqual(formatted.fallback, []);
  assert.deepEqual(await client.request('formatTwc', { source: formatted.twc }), formatted);
  assert.deepEqual(await client.request('validateTwc', { source: formatted.twc }), { diagnostics: [] });

  const irreducible = await client.request('formatTwc', { source: program('irreducible.twc') });
  assert.equal(irreducible.ok, true);
  assert.equal(irreducible.fullyStructured, false);
  assert.deepEqual(irreducible.fallback, [{ chain: 'resend', detail: '', page: '', reason: 'irreducible' }]);

  const broken = await client.request('formatTwc', { source: 'program "x" {' });
  assert.equal(broken.ok, false);
  assert.equal('twc' in broken, false);
  assert.ok(broken.diagnostics.some((d) => d.severity === 'error'));

  // Each graph and back: the editor graph in both modes and the flow graph print the program again.
  for (const mode of ['structured', 'flat']) {
    const editor = await client.request('parseToEditorGraph', { source: program('fleet.twc'), mode });
    assert.equal(editor.editable, true);
    assert.equal(editor.graphKind, mode);
    assert.equal(editor.graph.version, 1);
    const printed = await client.request('printFromEditorGraph', { graph: editor.graph, format: 'twc' });
    assert.equal(printed.ok, true);
    assert.deepEqual(await client.request('validateTwc', { source: printed.twc }), { diagnostics: [] });
  }
  const flow = await client.request('parseToFlowGraph', { source: program('irreducible.twc') });
  assert.equal(flow.graphKind, 'structured');
  assert.ok(flow.graph.nodes.length > 0 && flow.graph.edges.length > 0);
  const fromFlow = await client.request('printFromFlowGraph', { flowGraph: flow.graph });
  assert.equal(fromFlow.ok, true);
  assert.equal(fromFlow.fullyStructured, false);
  assert.deepEqual(await client.request('checkStructure', { flowGraph: flow.graph }), {
    diagnostics: fromFlow.diagnostics,
    fallback: fromFlow.fallback,
    fullyStructured: false,
    violations: [{ message: 'Control flow requires explicit goto lowering', type: 'unstructured_control_flow' }],
  });
  const refused = await client.request('checkStructure', { flowGraph: [] });
  assert.deepEqual(refused.violations.map((v) => v.type), ['parse_error']);

  // Errors of the envelope reach the client as JSON-RPC errors of its own request.
  await assert.rejects(client.request('parseToFlowGraph', { source: '', format: 'TWC' }), (error) => {
    assert.ok(error instanceof JSONRPCErrorException);
    assert.equal(error.code, -32602);
    assert.equal(error.message, 'Unsupported format: TWC');
    return true;
  });
  await assert.rejects(client.request('getFlowGraph', {}), (error) => {
    assert.equal(error.code, -32601);
    assert.equal(error.message, 'Method not found: getFlowGraph');
    return true;
  });
  await assert.rejects(client.request('validateTwc', { source: 42 }), (error) => {
    assert.equal(error.code, -32602);
    assert.equal(error.message, 'source must be a string');
    return true;
  });

  // Requests sent together come back in their order, each under its own id.
  const burst = await Promise.all([
    client.request('validateTwc', { source: program('unreachable.twc') }),
    client.request('initialize'),
    client.request('validateTwc', { source: 'program "x" {' }),
  ]);
  assert.deepEqual(burst[0].diagnostics.map((d) => d.code), ['E301']);
  assert.equal(burst[1].protocolVersion, '1.2.0');
  assert.ok(burst[2].diagnostics.length > 0);
  const ids = server.lines.slice(-3).map((line) => JSON.parse(line).id);
  assert.deepEqual(ids, [...ids].sort((a, b) => a - b));

  const { code, stderr } = await server.stop();
  assert.equal(code, 0);
  assert.match(stderr, /^\[stvcc-server\] Starting JSON-RPC server \(protocol 1\.2\.0\)\n/);
  assert.equal(stderr.match(/Loading embedded schema/g).length, 1);
  assert.match(stderr, /\[stvcc-server\] Server stopped\n$/);
});
