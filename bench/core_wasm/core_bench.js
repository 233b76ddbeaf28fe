/* core_bench.js - the WebAssembly side of the core's benchmark (run_core_bench.sh): the same
 * inputs as core_bench.cpp, through the module's exports (the core alone) and through the
 * wrapper (what the extension calls: bytes in, JS values out). Prints one line per task:
 * its name, the best of ROUNDS timed rounds in milliseconds, and the check figure.
 *   node core_bench.js build/wasm */
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const ENTRY_LINES = 100000;
const LISTING_LINKS = 100000;
const ROUNDS = 7;
const wasmDir = path.resolve(process.argv[2] || 'build/wasm');
const VelmorinCore = require(path.join(wasmDir, 'velmorin_core.js'));
const bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const pad = (n, width, fill) => String(n).padStart(width, fill);

function makeList() {
  const parts = ['*VERSION: 0.5\r\n'];
  for (let i = 0; i < ENTRY_LINES; i++) {
    const entry = 'http://host/files/dir' + (i % 97) + '/file' + pad(i, 6, '0') + '.zip';
    parts.push(i % 10 === 0 ? '  ' + entry + ' \t\r\n' : entry + '\r\n');
  }
  return bytes(parts.join(''));
}

function makeListing() {
  const parts = ['<html><body>\n<embed src="b.tvn" type=application/tvn></embed>\n<pre>\n'];
  for (let i = 0; i < LISTING_LINKS; i++) {
    const name = 'file' + pad(i, 6, '0');
    parts.push(' 10/12/96  3:05 PM  ' + pad(i * 7, 8, ' ') + ' <A HREF="' + name + '&amp;v=' + (i % 13) +
               '.zip">' + name + '.zip</A>     x\n');
  }
  parts.push('</pre></BODY></html>\n');
  return bytes(parts.join(''));
}

function best(task) {
  let fastest = Infinity;
  let check = 0;
  for (let round = 0; round < ROUNDS; round++) {
    const start = process.hrtime.bigint();
    check = task();
    const spent = Number(process.hrtime.bigint() - start) / 1e6;
    fastest = Math.min(fastest, spent);
  }
  return fastest.toFixed(2) + ' ' + check;
}

(async () => {
  const wasm = fs.readFileSync(path.join(wasmDir, 'velmorin_core.wasm'));
  const module = await WebAssembly.compile(wasm);
  const imports = { env: { emscripten_notify_memory_growth: () => {} } };
  const x = (await WebAssembly.instantiate(module, imports)).exports;
  if (x._initialize)
    x._initialize();
  const core = await VelmorinCore.load(wasm);
  const list = makeList();
  const listing = makeListing();

  /* The core alone: the input copied in once, each round one call and its block freed. */
  const raw = (input, call, entriesAt) => {
    const at = x.malloc(input.length + 1);
    new Uint8Array(x.memory.buffer).set(input, at);
    const lengthAt = x.malloc(4);
    const url = x.malloc(32);
    new Uint8Array(x.memory.buffer).set(bytes('http://host/files/\0'), url);
    const result = best(() => {
      const block = call(at, input.length, url, lengthAt);
      const view = new DataView(x.memory.buffer);
      const figure = entriesAt ? view.getUint32(block + 8, true) : view.getUint32(lengthAt, true);
      x.free(block);
      return figure;
    });
    x.free(at); x.free(lengthAt); x.free(url);
    return result;
  };
  console.log('entries ' + raw(list, (at, n, url, lengthAt) => x.vc_read_list(at, n, lengthAt), true));
  console.log('page ' + raw(listing, (at, n, url, lengthAt) => x.vc_batch_page(at, n, url, lengthAt), false));
  console.log('entries-wrapper ' + best(() => core.readList(list).entries.length));
  console.log('page-wrapper ' + best(() => core.batchPage(listing, 'http://host/files/').length));
})();
