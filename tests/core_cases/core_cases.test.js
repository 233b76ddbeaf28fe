/* core_cases.test.js - the core's case tables (tests/core_cases/*.json) against the
 * WebAssembly build, through its wrapper, with node's own test runner:
 *   VELMORIN_WASM_DIR=build/wasm node --test tests/core_cases/
 * core_cases_test.cpp runs the same tables against the native build. Texts in the tables
 * are binary strings: each character U+0000-U+00FF stands for one byte. */
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const wasmDir = process.env.VELMORIN_WASM_DIR || path.join(__dirname, '..', '..', 'build', 'wasm');
const VelmorinCore = require(path.resolve(wasmDir, 'velmorin_core.js'));
const table = (name) => JSON.parse(fs.readFileSync(path.join(__dirname, name), 'latin1'));
const bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));

let core;
test.before(async () => {
  core = await VelmorinCore.load(fs.readFileSync(path.join(wasmDir, 'velmorin_core.wasm')));
});

test('entries', () => {
  for (const row of table('entries.json').rows) {
    const got = row.entryLimit === undefined ? core.readList(bytes(row.list))
                                             : core.readList(bytes(row.list), { entryLimit: row.entryLimit });
    assert.deepEqual(got.refusal, row.refusal, row.name);
    assert.equal(got.version, row.version, row.name);
    assert.equal(got.linesAfterMark, row.linesAfterMark, row.name);
    assert.deepEqual(got.entries.map((e) => [e.text, e.kind]), row.entries, row.name);
  }
});

test('local names', () => {
  for (const row of table('local_names.json').rows) {
    assert.deepEqual(core.localName(row.entry, row.folder), { verdict: row.verdict, name: row.name },
                     JSON.stringify(row.entry));
  }
});

test('duplicates', () => {
  for (const row of table('duplicates.json').rows)
    assert.equal(core.isListed(bytes(row.queue), row.entry), row.listed, row.name);
});

test('appends', () => {
  for (const row of table('appends.json').rows) {
    const got = core.appendToQueue(bytes(row.queue), row.entry);
    assert.deepEqual([got.verdict, got.version, Buffer.from(got.queue).toString('latin1')],
                     [row.verdict, row.version, row.after], row.name);
  }
});

test('pages', () => {
  const formStart = '</SCRIPT>\n<BODY>\n<FORM>\n';
  const statusEmbed = '<br><embed name="Simple"';
  for (const row of table('pages.json').rows) {
    const page = core.batchPage(bytes(row.listing), row.listUrl);
    if (row.page !== undefined) {
      assert.equal(page, row.page, row.name);
      continue;
    }
    const base = row.base !== undefined ? row.base : row.listUrl;
    const head = '<HTML><HEAD><TITLE>Batch Download Window</TITLE><BASE href="' + base + '"></HEAD>\n';
    assert.equal(page.slice(0, head.length), head, row.name);
    const start = page.indexOf(formStart);
    const end = page.lastIndexOf(statusEmbed);
    assert.ok(start >= 0 && end >= start + formStart.length, row.name);
    assert.equal(page.slice(start + formStart.length, end), row.body, row.name);
  }
});

test('messages', () => {
  const messages = table('messages.json');
  assert.deepEqual(core.messageNames(), messages.names);
  for (const row of messages.rows) {
    const what = row.name + ' ' + JSON.stringify(row.args);
    if (row.error) {
      assert.throws(() => core.message(row.name, row.args), (e) => e instanceof Error &&
                    e.message.includes(row.name), what);
      continue;
    }
    assert.deepEqual(core.message(row.name, row.args), { status: row.status, log: row.log }, what);
  }
});

test('log stamps', () => {
  for (const row of table('messages.json').stamps) {
    const [month, day, year, hour, minute, second] = row.time;
    const when = new Date(year + 1900, month, day, hour, minute, second);
    assert.equal(row.fullYear ? core.logStamp(when, { fullYear: true }) : core.logStamp(when), row.stamp,
                 JSON.stringify(row.time));
  }
  for (const limit of [0, 65537, 1.5, '9'])
    assert.throws(() => core.readList(bytes('a\n'), { entryLimit: limit }), RangeError, String(limit));
  assert.throws(() => core.logStamp('10/28/96'), TypeError);
  assert.throws(() => core.logStamp(new Date(NaN)), TypeError);
});

test('the wrapper refuses a text that is no binary string', () => {
  assert.throws(() => core.localName('http://h/\u0100.zip'), RangeError);
  assert.throws(() => core.isListed(42, 'a'), TypeError);
});

/* In a page or a worker the wrapper is a classic script: it defines globalThis.VelmorinCore
 * and has no node Buffer to decode with. Loaded so in a context of its own, it must read
 * every table row alike. */
test('as a classic script without node, the wrapper reads the tables alike', async () => {
  const vm = require('node:vm');
  const sandbox = vm.createContext({});
  vm.runInContext(fs.readFileSync(path.join(wasmDir, 'velmorin_core.js'), 'latin1'), sandbox);
  assert.equal(typeof sandbox.VelmorinCore.load, 'function');
  sandbox.wasm = Array.from(fs.readFileSync(path.join(wasmDir, 'velmorin_core.wasm')));
  sandbox.lists = table('entries.json').rows.map((row) => Array.from(bytes(row.list)));
  sandbox.pages = table('pages.json').rows.map((row) => [Array.from(bytes(row.listing)), row.listUrl]);
  const got = await vm.runInContext(`VelmorinCore.load(new Uint8Array(wasm)).then((core) => JSON.stringify({
      lists: lists.map((list) => core.readList(new Uint8Array(list))),
      pages: pages.map(([listing, url]) => core.batchPage(new Uint8Array(listing), url)) }))`, sandbox);
  const expected = {
    lists: table('entries.json').rows.map((row) => core.readList(bytes(row.list))),
    pages: table('pages.json').rows.map((row) => core.batchPage(bytes(row.listing), row.listUrl)),
  };
  assert.deepEqual(JSON.parse(got), JSON.parse(JSON.stringify(expected)));
});
