/* store.js - everything the extension keeps, in storage.local (the background can be
 * stopped at any moment, so nothing lives only in its memory):
 *   settings  { folder, stallSeconds }   the options page's choices
 *   queue     binary string               the Batch Download Queue (ADD TO BATCH appends)
 *   status    text                        the status line
 *   run       record or null              the batch that is running (batch_runner.js),
 *   runEntries                            its entries,
 *   stored:NAME  entry text               the files it stored, one key each (a batch of
 *                                         a thousand files rewrites none of them)
 *   logMeta   { first, last, bytes }      the activity log, in pages "log:N" of LOG_PAGE_LINES
 *                                         lines; bytes: each kept page's size, oldest first
 * and serial(), which runs the background's changes one after another. */
'use strict';
var SETTINGS_DEFAULTS = { folder: 'download', stallSeconds: 60 };
var LOG_PAGE_LINES = 100;      /* lines per stored page of the activity log */
var LOG_BYTES_KEPT = 1024 * 1024;   /* the oldest pages go while the log holds more */
var LOG_LINE_CHARS = 4096;     /* a longer line is cut (its end replaced by "...") */

var serialTail = Promise.resolve();

/* Runs fn (which returns a promise) after every change queued before it; returns its
 * promise. A failing fn does not stop the ones after it. */
function serial(fn) {
  const result = serialTail.then(fn);
  serialTail = result.catch(() => {});
  return result;
}

async function getSettings() {
  const { settings } = await ext.storage.local.get('settings');
  return Object.assign({}, SETTINGS_DEFAULTS, settings || {});
}

async function setSettings(changes) {
  const settings = Object.assign(await getSettings(), changes);
  await ext.storage.local.set({ settings });
  return settings;
}

async function getQueue() {
  const { queue } = await ext.storage.local.get('queue');
  return typeof queue === 'string' ? queue : '';
}

function setQueue(text) { return ext.storage.local.set({ queue: text }); }

/* The running batch: its small record under "run", rewritten at every step, and its
 * entries under "runEntries", written once when it starts. Only the background writes
 * them, so the copy it read last stays true while it lives (runLoaded). */
var runLoaded = undefined;

async function getRun() {
  if (runLoaded === undefined) {
    const { run, runEntries } = await ext.storage.local.get(['run', 'runEntries']);
    runLoaded = run ? Object.assign({}, run, { entries: runEntries || [] }) : null;
  }
  return runLoaded;
}

/* Saves run (null: no batch runs); withEntries writes its entries too (a new batch). */
async function setRun(run, withEntries) {
  runLoaded = run;
  if (run === null) {
    await ext.storage.local.set({ run: null });
    await ext.storage.local.remove('runEntries');
    return;
  }
  const record = Object.assign({}, run);
  delete record.entries;
  await ext.storage.local.set(withEntries ? { run: record, runEntries: run.entries } : { run: record });
}

/* The entry whose file the running batch stored under name, or undefined. */
async function storedEntry(name) {
  const key = 'stored:' + name;
  return (await ext.storage.local.get(key))[key];
}

function noteStored(name, entry) { return ext.storage.local.set({ ['stored:' + name]: entry }); }

/* Forgets every file a batch stored (at its start and its end). */
async function forgetStored() {
  const keys = Object.keys(await ext.storage.local.get(null)).filter(key => key.startsWith('stored:'));
  if (keys.length) await ext.storage.local.remove(keys);
}

/* The log's page being filled and its place, as the background read or wrote them last
 * (only the background writes the log). */
var logLoaded = null;

function pageBytes(page) { return page.reduce((sum, line) => sum + line.length + 2, 0); }

/* Appends lines (texts with their stamps) to the activity log; with more, the same write
 * sets those keys too (the status line goes with its log line). The oldest pages are
 * dropped while the log holds more than LOG_BYTES_KEPT (the page being filled stays). */
async function appendLog(lines, more) {
  if (logLoaded === null) {
    const { logMeta } = await ext.storage.local.get('logMeta');
    const meta = logMeta || { first: 0, last: 0 };
    const key = 'log:' + meta.last;
    const page = (await ext.storage.local.get(key))[key] || [];
    if (!Array.isArray(meta.bytes) || meta.bytes.length !== meta.last - meta.first + 1) {
      const keys = [];
      for (let n = meta.first; n <= meta.last; n++) keys.push('log:' + n);
      const pages = await ext.storage.local.get(keys);
      meta.bytes = keys.map(k => pageBytes(pages[k] || []));
    }
    logLoaded = { meta, page };
  }
  const meta = Object.assign({}, logLoaded.meta, { bytes: logLoaded.meta.bytes.slice() });
  let page = logLoaded.page.slice();
  const writes = Object.assign({}, more || {});
  for (let line of lines) {
    if (line.length > LOG_LINE_CHARS) line = line.slice(0, LOG_LINE_CHARS - 3) + '...';
    if (page.length >= LOG_PAGE_LINES) {
      writes['log:' + meta.last] = page;
      meta.last++;
      meta.bytes.push(0);
      page = [];
    }
    page.push(line);
    meta.bytes[meta.bytes.length - 1] = pageBytes(page);
  }
  writes['log:' + meta.last] = page;
  const dropped = [];
  let total = meta.bytes.reduce((sum, n) => sum + n, 0);
  while (meta.first < meta.last && total > LOG_BYTES_KEPT) {
    total -= meta.bytes.shift();
    dropped.push('log:' + meta.first++);
  }
  for (const key of dropped) delete writes[key];
  writes.logMeta = meta;
  await ext.storage.local.set(writes);
  logLoaded = { meta, page };
  if (dropped.length) await ext.storage.local.remove(dropped);
}

/* Empties the activity log (the popup's Clear). */
async function clearLog() {
  const { logMeta } = await ext.storage.local.get('logMeta');
  const keys = [];
  if (logMeta) for (let n = logMeta.first; n <= logMeta.last; n++) keys.push('log:' + n);
  const meta = { first: logMeta ? logMeta.last + 1 : 0, last: logMeta ? logMeta.last + 1 : 0, bytes: [0] };
  await ext.storage.local.set({ logMeta: meta, ['log:' + meta.last]: [] });
  logLoaded = { meta, page: [] };
  if (keys.length) await ext.storage.local.remove(keys);
}

/* Returns every kept line of the activity log, oldest first. */
async function readLog() {
  const { logMeta } = await ext.storage.local.get('logMeta');
  if (!logMeta) return [];
  const keys = [];
  for (let n = logMeta.first; n <= logMeta.last; n++) keys.push('log:' + n);
  const pages = await ext.storage.local.get(keys);
  return keys.flatMap(key => pages[key] || []);
}
