// kestrel lsp with the protocol's reference client (vscode-languageserver-protocol from npm):
// it starts the server, opens a C file, asks for its tokens, edits it, asks for the delta and a
// range, and for the bracket pair at a position, all in UTF-16 columns, and decodes the tokens
// with the legend the server gave. The painted columns are checked against kestrel cat.
// usage: node client_test.mjs KESTREL NODE_MODULES   (exit 77: the package is not installed)
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [kestrel, modules] = process.argv.slice(2);
let protocol;
try {
  protocol = createRequire(path.join(modules, 'index.js'))('vscode-languageserver-protocol/node');
} catch {
  console.log(`SKIP: vscode-languageserver-protocol is not installed in ${modules} ` +
              '(scripts/test installs it with npm)');
  process.exit(77);
}
const {
  createProtocolConnection, StreamMessageReader, StreamMessageWriter, InitializeRequest,
  InitializedNotification, DidOpenTextDocumentNotification, DidChangeTextDocumentNotification,
  SemanticTokensRequest, SemanticTokensDeltaRequest, SemanticTokensRangeRequest,
  DocumentHighlightRequest, ShutdownRequest, ExitNotification,
} = protocol;

setTimeout(() => { console.error('FAIL: no answer within 60 s'); process.exit(1); }, 60000).unref();

// Token data to one row per line: the type name at each UTF-16 column, or null.
function decode(data, legend, lines) {
  const rows = lines.map(line => new Array(line.length).fill(null));
  let line = 0, start = 0;
  for (let i = 0; i < data.length; i += 5) {
    line += data[i];
    start = data[i] === 0 ? start + data[i + 1] : data[i + 1];
    for (let c = start; c < start + data[i + 2]; ++c) rows[line][c] = legend[data[i + 3]];
  }
  return rows;
}

function applyEdits(data, edits) {
  const result = [...data];
  for (const edit of [...edits].sort((a, b) => b.start - a.start))
    result.splice(edit.start, edit.deleteCount, ...(edit.data ?? []));
  return result;
}

// The text of a row's columns that carry type.
function textOf(row, line, type) {
  return line.split('').filter((_, i) => row[i] === type).join('');  // UTF-16 units
}

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrel-lsp-'));
const file = path.join(folder, 'sample.c');
const text = [
  '#include <stdio.h>',
  '/* a comment */',
  'int main(void) {',
  '    const char *s = "é😀"; return 42;',
  '}',
  '',
].join('\n');
fs.writeFileSync(file, text);
const uri = pathToFileURL(file).href;

const server = spawn(kestrel, ['lsp'], { stdio: ['pipe', 'pipe', 'inherit'] });
const connection = createProtocolConnection(new StreamMessageReader(server.stdout),
                                            new StreamMessageWriter(server.stdin));
connection.listen();
try {
  const init = await connection.sendRequest(InitializeRequest.type, {
    processId: process.pid, rootUri: null, capabilities: {},
  });
  const capabilities = init.capabilities;
  assert.equal(capabilities.positionEncoding, 'utf-16');
  assert.equal(capabilities.textDocumentSync.change, 2);
  assert.deepEqual(capabilities.semanticTokensProvider.full, { delta: true });
  const legend = capabilities.semanticTokensProvider.legend.tokenTypes;
  for (const type of ['comment', 'string', 'number', 'keyword', 'type', 'macro'])
    assert.ok(legend.includes(type), `the legend has ${type}`);
  await connection.sendNotification(InitializedNotification.type, {});

  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId: 'c', version: 1, text },
  });
  const full = await connection.sendRequest(SemanticTokensRequest.type, { textDocument: { uri } });
  let lines = text.split('\n');
  let rows = decode(full.data, legend, lines);
  assert.equal(textOf(rows[0], lines[0], 'macro'), '#include <stdio.h>');
  assert.equal(textOf(rows[1], lines[1], 'comment'), '/* a comment */');
  assert.equal(textOf(rows[2], lines[2], 'type'), 'intvoid');
  assert.equal(textOf(rows[3], lines[3], 'string'), '"é😀"');  // UTF-16 columns
  assert.equal(textOf(rows[3], lines[3], 'number'), '42');
  assert.equal(textOf(rows[3], lines[3], 'keyword'), 'constreturn');

  // The columns with a token are those kestrel cat paints in another colour than the text's.
  // (kestrel cat counts bytes; the ASCII lines compare directly.)
  const attrs = execFileSync(kestrel, ['cat', '--format=attrs', file]).toString().split('\n');
  for (const n of [0, 1, 2, 4]) {
    const painted = lines[n].split('').map((_, c) => attrs[n].substr(2 * c, 2) !== '07');
    assert.deepEqual(rows[n].map(type => type !== null), painted, `line ${n + 1}`);
  }

  // An edit that opens a comment on line 3 (after "int ma"), in UTF-16 columns.
  await connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 },
    contentChanges: [{ range: { start: { line: 2, character: 6 }, end: { line: 2, character: 6 } },
                       text: '/*' }],
  });
  const delta = await connection.sendRequest(SemanticTokensDeltaRequest.type, {
    textDocument: { uri }, previousResultId: full.resultId,
  });
  assert.ok(Array.isArray(delta.edits), 'full/delta answers with edits');
  lines = [lines[0], lines[1], 'int ma/*in(void) {', ...lines.slice(3)];
  rows = decode(applyEdits(full.data, delta.edits), legend, lines);
  assert.equal(textOf(rows[2], lines[2], 'comment'), '/*in(void) {');
  assert.equal(textOf(rows[3], lines[3], 'comment'), lines[3]);
  assert.equal(textOf(rows[3], lines[3], 'keyword'), '');

  // The range of lines 3 and 4 holds the same tokens as the full answer there.
  const range = await connection.sendRequest(SemanticTokensRangeRequest.type, {
    textDocument: { uri }, range: { start: { line: 2, character: 0 }, end: { line: 3, character: 5 } },
  });
  const rangeRows = decode(range.data, legend, lines);
  assert.deepEqual(rangeRows.slice(2, 4), rows.slice(2, 4));
  assert.ok(rangeRows[0].every(type => type === null), 'nothing outside the range');

  // The comment closed again, and the bracket pair of "(void)" on line 3.
  await connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 3 },
    contentChanges: [{ range: { start: { line: 2, character: 6 }, end: { line: 2, character: 8 } },
                       text: '' }],
  });
  const highlights = await connection.sendRequest(DocumentHighlightRequest.type, {
    textDocument: { uri }, position: { line: 2, character: 8 },
  });
  assert.deepEqual(highlights.map(h => [h.range.start.line, h.range.start.character]),
                   [[2, 8], [2, 13]]);

  await connection.sendRequest(ShutdownRequest.type);
  await connection.sendNotification(ExitNotification.type);
  const code = await new Promise(resolve => server.on('exit', resolve));
  assert.equal(code, 0);
  console.log('1 passed, 0 failed');
} catch (error) {
  console.error('FAIL:', error);
  server.kill();
  process.exitCode = 1;
} finally {
  fs.rmSync(folder, { recursive: true, force: true });
  connection.dispose();
}
