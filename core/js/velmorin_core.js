/* velmorin_core.js - the batch core (velmorin_core.wasm) for JavaScript: loads the module and
 * converts between JS values and the C API of core/core_api.cpp. No dependencies; a
 * classic script: importScripts() in a worker, <script src> in a page (both define
 * globalThis.VelmorinCore), require() in node (module.exports). Texts are "binary strings":
 * every character one byte 0x00-0xFF. */
(function (root) {
  'use strict';

  const REFUSALS = [null, 'web-page', 'too-new'];           /* QUEUE_RUNS, QUEUE_IS_* */
  const KINDS = ['url', 'empty', 'too-long', 'nul'];         /* ENTRY_* (ClassifyEntry) */
  const VERDICTS = ['ok', 'empty', 'unsafe', 'too-long'];    /* LOCAL_NAME_* */
  const APPENDS = ['added', 'listed', 'refused', 'queue-is-page', 'queue-too-new'];   /* APPEND_* */
  const ARGUMENT_BYTES = 16;                                 /* MessageArgument in wasm32 */

  /* Stub imports: the core reaches for nothing outside its arguments; whatever the C
   * runtime still names is answered as "not available" and never needed. */
  function stubImports(module) {
    const imports = {};
    for (const entry of WebAssembly.Module.imports(module)) {
      if (entry.kind !== 'function')
        throw new Error('velmorin_core: unexpected import ' + entry.module + '.' + entry.name);
      imports[entry.module] = imports[entry.module] || {};
      imports[entry.module][entry.name] = entry.name === 'proc_exit'
        ? function (code) { throw new Error('velmorin_core: exit ' + code); }
        : function () { return 52; };                        /* WASI: function not supported */
    }
    return imports;
  }

  function toBytes(value, what) {
    if (value instanceof Uint8Array)
      return value;
    if (value instanceof ArrayBuffer)
      return new Uint8Array(value);
    if (typeof value === 'string')
      return binaryBytes(value, what);
    throw new TypeError('velmorin_core: ' + what + ' must be a Uint8Array');
  }

  function binaryBytes(text, what) {
    if (typeof text !== 'string')
      throw new TypeError('velmorin_core: ' + what + ' must be a string');
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) {
      const code = text.charCodeAt(i);
      if (code > 0xFF)
        throw new RangeError('velmorin_core: ' + what + ' holds a character above U+00FF at ' + i);
      bytes[i] = code;
    }
    return bytes;
  }

  /* Each byte one character: node's Buffer decodes latin1 as exactly that, in one call;
   * elsewhere the bytes go to String.fromCharCode in pieces (faster in browsers than a
   * TextDecoder, whose "latin1" is windows-1252 and would change 0x80-0x9F). */
  const NodeBuffer = typeof Buffer === 'function' && typeof Buffer.from === 'function' ? Buffer : null;
  function binaryString(bytes) {
    if (NodeBuffer !== null)
      return NodeBuffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('latin1');
    let text = '';
    for (let at = 0; at < bytes.length; at += 8192)
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
    return text;
  }

  function Core(instance) {
    const x = instance.exports;
    const memory = x.memory;
    const u8 = () => new Uint8Array(memory.buffer);
    const view = () => new DataView(memory.buffer);

    /* Copies bytes into the module with a NUL after them; returns the pointer. */
    function put(bytes) {
      const at = x.malloc(bytes.length + 1);
      if (at === 0)
        throw new Error('velmorin_core: out of memory');
      u8().set(bytes, at);
      u8()[at + bytes.length] = 0;
      return at;
    }

    /* Runs body with scratch pointers freed after it, whatever happens. */
    function withScratch(body) {
      const held = [];
      const alloc = (n) => {
        const at = x.malloc(n);
        if (at === 0)
          throw new Error('velmorin_core: out of memory');
        held.push(at);
        return at;
      };
      const hold = (bytes) => { const at = put(bytes); held.push(at); return at; };
      try {
        return body(alloc, hold);
      } finally {
        for (const at of held)
          x.free(at);
      }
    }

    /* Reads the block at pointer (length at lengthAt) and frees it. */
    function takeBlock(pointer, lengthAt, what) {
      if (pointer === 0)
        throw new Error('velmorin_core: ' + what + ' failed (out of memory)');
      const length = view().getUint32(lengthAt, true);
      const copy = u8().slice(pointer, pointer + length);
      x.free(pointer);
      return copy;
    }

    function cString(pointer) {
      const bytes = u8();
      let end = pointer;
      while (bytes[end] !== 0)
        end++;
      return binaryString(bytes.subarray(pointer, end));
    }

    const names = [];
    for (let i = 0, n = x.vc_message_count(); i < n; i++)
      names.push(cString(x.vc_message_name(i)));

    /* options.entryLimit: the longest entry taken, in characters (the plug-in's
     * entryTextLimit unless given; at most 65536). */
    function readList(list, options) {
      const bytes = toBytes(list, 'the list');
      const limit = options && options.entryLimit !== undefined ? options.entryLimit : entryTextLimit;
      if (!Number.isInteger(limit) || limit < 1 || limit > 65536)
        throw new RangeError('velmorin_core: an entry limit is a whole number from 1 to 65536');
      const block = withScratch((alloc, hold) => {
        const lengthAt = alloc(4);
        return takeBlock(x.vc_read_list_within(hold(bytes), bytes.length, limit, lengthAt), lengthAt, 'readList');
      });
      const v = new DataView(block.buffer, block.byteOffset, block.byteLength);
      const stops = v.getUint32(0, true);
      const version = v.getFloat64(16, true);
      const count = v.getUint32(8, true);
      const entries = [];
      const text = binaryString(block);      /* once: each entry is a slice of it */
      let at = 24;
      for (let i = 0; i < count; i++) {
        const kind = v.getUint32(at, true);
        const length = v.getUint32(at + 4, true);
        entries.push({ text: text.slice(at + 8, at + 8 + length), kind: KINDS[kind] });
        at += 8 + length;
      }
      return {
        refusal: stops === 0 ? null : { reason: REFUSALS[stops], version: version },
        version: version,
        entries: entries,
        linesAfterMark: v.getUint32(4, true),
      };
    }

    function localName(entryText, folder) {
      const entry = binaryBytes(entryText, 'the entry');
      const dir = binaryBytes(folder === undefined ? '' : folder, 'the folder');
      return withScratch((alloc, hold) => {
        const outputBytes = x.vc_local_path_bytes();
        const output = alloc(outputBytes);
        const verdict = x.vc_local_name(hold(entry), entry.length, hold(dir), output, outputBytes);
        return { verdict: VERDICTS[verdict], name: verdict === 0 ? cString(output) : '' };
      });
    }

    function isListed(queueBytes, entryText) {
      const queue = toBytes(queueBytes, 'the queue');
      const entry = binaryBytes(entryText, 'the entry');
      return withScratch((alloc, hold) =>
        x.vc_is_listed(hold(queue), queue.length, hold(entry), entry.length) !== 0);
    }

    /* ADD TO BATCH onto the queue text: the new text, or why nothing was appended. */
    function appendToQueue(queueBytes, entryText) {
      const queue = toBytes(queueBytes, 'the queue');
      const entry = binaryBytes(entryText, 'the entry');
      const block = withScratch((alloc, hold) => {
        const lengthAt = alloc(4);
        return takeBlock(x.vc_append_to_queue(hold(queue), queue.length, hold(entry), entry.length,
                                              lengthAt), lengthAt, 'appendToQueue');
      });
      const v = new DataView(block.buffer, block.byteOffset, block.byteLength);
      return {
        verdict: APPENDS[v.getUint32(0, true)],
        version: v.getFloat64(8, true),
        queue: block.slice(16),
      };
    }

    function batchPage(listingBytes, listUrl) {
      const listing = toBytes(listingBytes, 'the listing');
      const url = binaryBytes(listUrl === undefined ? '' : listUrl, 'the list URL');
      const page = withScratch((alloc, hold) => {
        const lengthAt = alloc(4);
        return takeBlock(x.vc_batch_page(hold(listing), listing.length, hold(url), lengthAt),
                         lengthAt, 'batchPage');
      });
      return binaryString(page);
    }

    function message(name, args) {
      if (args === undefined)
        args = [];
      if (typeof name !== 'string' || names.indexOf(name) < 0)
        throw new Error('velmorin_core: no message named ' + JSON.stringify(name));
      if (!Array.isArray(args))
        throw new TypeError('velmorin_core: the arguments of ' + name + ' must be an array');
      return withScratch((alloc, hold) => {
        const kinds = cString(x.vc_message_kinds(hold(binaryBytes(name, 'the name'))));
        const wrong = (why) => new Error('velmorin_core: message ' + name + ' takes (' +
          kinds.split('').map((k) => (k === 's' ? 'string' : 'number')).join(', ') + '): ' + why);
        if (args.length !== kinds.length)
          throw wrong(args.length + ' arguments given');
        const table = alloc(Math.max(1, args.length) * ARGUMENT_BYTES);
        for (let i = 0; i < args.length; i++) {
          const kind = kinds[i];
          const arg = args[i];
          const at = table + i * ARGUMENT_BYTES;
          let text = 0;
          let number = 0;
          if (kind === 's') {
            if (typeof arg !== 'string')
              throw wrong('argument ' + (i + 1) + ' is not a string');
            text = hold(binaryBytes(arg, 'argument ' + (i + 1)));
          } else {
            number = typeof arg === 'bigint' ? Number(arg) : arg;
            if (typeof number !== 'number' || !Number.isFinite(number) ||
                (kind !== 'f' && !Number.isInteger(number)))
              throw wrong('argument ' + (i + 1) + ' is not ' + (kind === 'f' ? 'a number' : 'an integer'));
          }
          view().setUint32(at, text, true);
          view().setUint32(at + 4, 0, true);
          view().setFloat64(at + 8, number, true);
        }
        const lengthAt = alloc(4);
        const block = x.vc_message(hold(binaryBytes(name, 'the name')), table, args.length, lengthAt);
        if (block === 0)
          throw wrong('an argument is out of range');
        const bytes = takeBlock(block, lengthAt, 'message');
        const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        const statusLength = v.getUint32(0, true);
        const logLength = v.getUint32(4, true);
        return {
          status: binaryString(bytes.subarray(8, 8 + statusLength)),
          log: binaryString(bytes.subarray(8 + statusLength, 8 + statusLength + logLength)),
        };
      });
    }

    /* The activity log's stamp of a Date, in its local time: "10/28/96 14:05:07" as the
     * plug-in's "\status.txt" has it (the year less 1900), or with options.fullYear the
     * whole year ("10/28/1996 14:05:07"). */
    function logStamp(date, options) {
      if (!(date instanceof Date) || Number.isNaN(date.getTime()))
        throw new TypeError('velmorin_core: the time of a log stamp must be a valid Date');
      return withScratch((alloc) => {
        const stampBytes = x.vc_log_stamp_bytes();
        const stamp = alloc(stampBytes);
        const length = x.vc_log_stamp_as(date.getMonth(), date.getDate(), date.getFullYear() - 1900,
                                         date.getHours(), date.getMinutes(), date.getSeconds(),
                                         options && options.fullYear ? 1 : 0, stamp, stampBytes);
        return binaryString(u8().slice(stamp, stamp + length));
      });
    }

    const entryTextLimit = x.vc_entry_text_limit();
    return {
      readList: readList,
      localName: localName,
      isListed: isListed,
      appendToQueue: appendToQueue,
      batchPage: batchPage,
      message: message,
      logStamp: logStamp,
      messageNames: () => names.slice(),
      entryTextLimit: entryTextLimit,   /* the plug-in's, in characters; a longer entry is 'too-long' */
    };
  }

  const VelmorinCore = {
    /* Compiles and instantiates the module from its bytes; resolves to the core's calls. */
    load: async function (wasmBytes) {
      const bytes = wasmBytes instanceof ArrayBuffer ? new Uint8Array(wasmBytes) : wasmBytes;
      const module = await WebAssembly.compile(bytes);
      const instance = await WebAssembly.instantiate(module, stubImports(module));
      if (typeof instance.exports._initialize === 'function')
        instance.exports._initialize();
      return Core(instance);
    },
  };

  if (typeof module === 'object' && module && typeof module.exports === 'object')
    module.exports = VelmorinCore;
  else
    root.VelmorinCore = VelmorinCore;
})(typeof globalThis !== 'undefined' ? globalThis : this);
