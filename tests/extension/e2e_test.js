/* e2e_test.js - the extension end to end in a real browser: node e2e_test.js chromium|firefox
 * (node's own test runner; exit code 1 when a case failed). One browser with a profile and
 * a download folder of this run's own, a site on 127.0.0.1 (site_server.js); expected
 * texts are composed by the same core the extension runs (build/wasm), so a case checks
 * which message was told, with which values. */
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Session, EXTENSION_DIR, REPO } = require('./browser_session');
const { startSite } = require('./site_server');

const kind = process.argv[2];
if (kind !== 'chromium' && kind !== 'firefox') {
  console.error('usage: node e2e_test.js chromium|firefox');
  process.exit(2);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmorin-ext-' + kind + '-'));
const siteRoot = path.join(work, 'site');
const downloads = path.join(work, 'downloads');
const folder = path.join(downloads, 'download');
let site, session, core;

function put(relative, bytes) {
  const file = path.join(siteRoot, relative);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, bytes);
  return bytes;
}

/* A listing as a web server writes one: the embed above the links, a line per file. */
function listing(names) {
  return '<html><head><title>listing</title></head><body>\n' +
    '<embed type="application/tvn" width=700 height=26></embed>\n' +
    '<A HREF="../">[To Parent Directory]</A><br>\n' +
    names.map(name => '<A HREF="' + name + '">' + name + '</A>  <br>\n').join('') +
    '</BODY></html>\n';
}

/* The extension's own texts (reports.js), composed as it composes them. */
const OWN_TEXTS = (() => {
  const sandbox = {};
  require('vm').runInNewContext(fs.readFileSync(path.join(REPO, 'extension', 'reports.js'), 'utf8') +
                                '\nthis.EXTENSION_TEXTS = EXTENSION_TEXTS;', sandbox);
  return sandbox.EXTENSION_TEXTS;
})();

function text(name, args) {
  if (name in OWN_TEXTS) return OWN_TEXTS[name].replace(/%(\d)/g, (all, n) => String(args[n - 1]));
  return core.message(name, args).log;
}

function folderFiles() {
  return fs.existsSync(folder) ? fs.readdirSync(folder).sort() : [];
}

/* Every file under dir, as paths relative to it. */
function allFiles(dir) {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap(entry => entry.isDirectory()
    ? allFiles(path.join(dir, entry.name)).map(inner => path.join(entry.name, inner))
    : [entry.name]);
}

async function logLength() { return Session.logOf(await session.storage(site)).length; }

/* Opens list (a path of the site) in list mode and waits for the end of its batch. */
/* The end of a batch of count entries, as its log line begins whatever its byte count. */
function endOfBatch(count) {
  const a = text('END_OF_QUEUE', [count, 0]), b = text('END_OF_QUEUE', [count, 1]);
  let n = 0;
  while (n < a.length && a[n] === b[n]) n++;
  return a.slice(0, n);
}

/* Waits until the batch of count entries told its end in the log after its first `from`
 * lines, the batch no longer running; returns those later lines. */
async function waitForEnd(what, count, from) {
  return session.waitFor('the end of ' + what, async () => {
    const state = await session.storage(site);
    const lines = Session.logOf(state).slice(from);
    return !state.run && lines.some(line => line.startsWith(endOfBatch(count))) ? lines : null;
  });
}

/* Opens list (a path of the site) in list mode; returns the log lines of its batch. */
async function runList(listPath, entryCount, from) {
  await session.openList(site.base + listPath);
  return waitForEnd(listPath, entryCount, from);
}

before(async () => {
  const VelmorinCore = require(path.join(EXTENSION_DIR, 'velmorin_core.js'));
  core = await VelmorinCore.load(fs.readFileSync(path.join(EXTENSION_DIR, 'velmorin_core.wasm')));
  put('observe.html', '<html><body><embed type="application/tvn" URL="/observe/"></embed></body></html>\n');
  put('observe/index.html', listing([]));
  site = await startSite(siteRoot);
  session = await new Session(kind, path.join(work, 'profile'), downloads).start();
  await session.observer(site);
});

after(async () => {
  if (session) await session.close();
  if (site) await site.close();
  if (!process.exitCode) fs.rmSync(work, { recursive: true, force: true });
});

test('list mode: every entry stored byte for byte under its local name, the list itself nowhere', async () => {
  const files = { 'a.bin': crypto.randomBytes(70000), 'readme.txt': Buffer.from('read me\r\n'),
                  'c.zip': crypto.randomBytes(3000) };
  for (const [name, bytes] of Object.entries(files)) put('files/' + name, bytes);
  const list = Buffer.from('* Version  0.6\r\n../files/a.bin\r\n/files/readme.txt\r\n' +
                           site.base + '/files/c.zip\r\n');
  put('lists/sample.tvn', list);
  const from = await logLength();
  const log = await runList('/lists/sample.tvn', 3, from);
  const total = list.length + Object.values(files).reduce((sum, bytes) => sum + bytes.length, 0);
  assert.deepEqual(log, [
    text('SELECTED', [3]),
    text('DOWNLOADING', [1, 3, 'download/A.BIN']),
    text('DOWNLOADING', [2, 3, 'download/README.TXT']),
    text('DOWNLOADING', [3, 3, 'download/C.ZIP']),
    text('END_OF_QUEUE', [3, total])]);
  assert.deepEqual(folderFiles(), ['A.BIN', 'C.ZIP', 'README.TXT']);
  for (const [name, bytes] of Object.entries(files))
    assert.ok(fs.readFileSync(path.join(folder, name.toUpperCase())).equals(bytes), name + ': not the same bytes');
  assert.deepEqual(allFiles(downloads).filter(f => !f.startsWith('download' + path.sep)), [],
                   'nothing but the folder in the download folder (no list file)');
});

test('an existing file is never overwritten: told, whether the browser stored it or not', async () => {
  const before = fs.readFileSync(path.join(folder, 'A.BIN'));
  fs.writeFileSync(path.join(folder, 'OWN.BIN'), 'mine');
  put('files/own.bin', crypto.randomBytes(5000));
  put('lists/again.tvn', '../files/a.bin\r\n../files/own.bin\r\n');
  const from = await logLength();
  const log = await runList('/lists/again.tvn', 2, from);
  assert.ok(log.includes(text('EXISTS', ['download/A.BIN'])), 'A.BIN (stored by the browser) told: ' + log.join(' | '));
  assert.ok(log.includes(text('EXISTS', ['download/OWN.BIN'])), 'OWN.BIN (not known to the browser) told: ' + log.join(' | '));
  assert.ok(fs.readFileSync(path.join(folder, 'A.BIN')).equals(before), 'A.BIN unchanged');
  assert.equal(fs.readFileSync(path.join(folder, 'OWN.BIN'), 'latin1'), 'mine', 'OWN.BIN unchanged');
  assert.deepEqual(folderFiles(), ['A.BIN', 'C.ZIP', 'OWN.BIN', 'README.TXT'], 'no second copy under another name');
});

test('a 404, a cut connection and a stalled server are told, no file under their names', async () => {
  const settings = (await session.storage(site)).settings || {};
  await session.setStorage(site, { settings: Object.assign({ folder: 'download' }, settings, { stallSeconds: 3 }) });
  put('files/after.bin', crypto.randomBytes(2000));
  const rows = [
    { entry: '/missing/m1.bin', told: 'FAILED_NETWORK' },
    { entry: '/cut/c1.bin', told: 'FAILED_NETWORK' },
    { entry: '/stall/s1.bin', told: 'FAILED_NETWORK' },
  ];
  put('lists/failing.tvn', rows.map(row => row.entry + '\r\n').join('') + '/files/after.bin\r\n');
  const from = await logLength();
  const badge = async () => (await session.observer(site)).evaluate(() => ext.action.getBadgeText({}));
  await session.openList(site.base + '/lists/failing.tvn');
  // The toolbar button's badge while the third of four entries stalls: two handled.
  await session.waitFor('the badge at 50%', async () => (await badge()) === '50%');
  const log = await waitForEnd('/lists/failing.tvn', 4, from);
  assert.equal(await badge(), '', 'the badge once the batch has ended');
  for (const row of rows)
    assert.ok(log.includes(text(row.told, [site.base + row.entry])), row.entry + ' not told as ' + row.told + ': ' + log.join(' | '));
  const names = folderFiles();
  for (const name of ['M1.BIN', 'C1.BIN', 'S1.BIN'])
    assert.ok(!names.some(found => found.toUpperCase().startsWith(name)), name + ' left in the folder: ' + names.join(', '));
  assert.ok(names.includes('AFTER.BIN'), 'the entry after the failures was stored');
});

test('lists the core refuses or cuts: told, nothing of a refused list fetched', async () => {
  put('files/ok1.bin', crypto.randomBytes(100));
  const rows = [
    { name: 'page.tvn', text: '/files/ok1.bin\r\n<html>not a list</html>\r\n',
      told: url => [text('QUEUE_IS_PAGE', [url])] },
    { name: 'newer.tvn', text: '* Version  0.7\r\n/files/ok1.bin\r\n',
      told: url => [text('QUEUE_TOO_NEW', [url, 0.7])] },
    { name: 'marked.tvn', text: '/files/ok1.bin\r\n\x1a/files/never.bin\r\nmore\r\n', entries: 1,
      told: url => [text('LIST_ENDS_AT_MARK', [url, 2]), text('SELECTED', [1])] },
    { name: 'long.tvn', text: '/files/' + 'x'.repeat(2042) + '.bin\r\n', entries: 1,
      told: () => [text('ENTRY_TOO_LONG', [2048, '/files/' + 'x'.repeat(2041)])] },
  ];
  for (const row of rows) {
    put('lists/' + row.name, Buffer.from(row.text, 'latin1'));
    const url = site.base + '/lists/' + row.name;
    const from = await logLength();
    const requestsBefore = site.hits.requests.length;
    await session.openList(url);
    const log = row.entries ? await waitForEnd(row.name, row.entries, from)
                            : await session.waitForLog(site, row.told(url), from);
    for (const line of row.told(url)) assert.ok(log.includes(line), row.name + ': ' + line + ' not in ' + log.join(' | '));
    if (!row.entries) {
      const fetched = site.hits.requests.slice(requestsBefore).filter(r => r.startsWith('/files/'));
      assert.deepEqual(fetched, [], row.name + ': fetched from a refused list');
    }
  }
});

test('an entry listed twice, and another of the same local name: fetched once, both told', async () => {
  const bytes = put('files/twice.bin', crypto.randomBytes(1500));
  put('other/twice.bin', crypto.randomBytes(1500));
  put('lists/twice.tvn', '/files/twice.bin\r\n/files/twice.bin\r\n/other/twice.bin\r\n');
  const from = await logLength();
  const requestsBefore = site.hits.requests.length;
  const log = await runList('/lists/twice.tvn', 3, from);
  for (const line of [text('DOWNLOADING', [1, 3, 'download/TWICE.BIN']),
                      text('LISTED_TWICE', ['/files/twice.bin', 'download/TWICE.BIN']),
                      text('NAME_TAKEN', ['download/TWICE.BIN', '/files/twice.bin', '/other/twice.bin'])])
    assert.ok(log.includes(line), line + ' not in ' + log.join(' | '));
  const fetched = site.hits.requests.slice(requestsBefore);
  assert.ok(fetched.includes('/files/twice.bin'), 'the first entry fetched: ' + fetched.join(', '));
  assert.ok(!fetched.includes('/other/twice.bin'), 'the entry whose name was taken fetched: ' + fetched.join(', '));
  assert.ok(fs.readFileSync(path.join(folder, 'TWICE.BIN')).equals(bytes), 'the first entry\'s bytes');
  assert.deepEqual(folderFiles().filter(name => name.startsWith('TWICE')), ['TWICE.BIN'], 'one file, no copy');
});

test('escaping entries store nothing outside the folder; every entry stored inside or told', async () => {
  const rows = [
    { entry: '/any/../../evil1.txt', mayStore: true },
    { entry: '/any/..%2F..%2Fevil2.txt', mayStore: true },
    { entry: '/any/x%2F..%2F..%2F..%2Fevil3.txt', mayStore: true },
    { entry: '/any/..%5C..%5Cevil4.txt', mayStore: true },
    { entry: '/any/..\\..\\evil5.txt', mayStore: true },
    { entry: '/any/%2E%2E', mayStore: false },
    { entry: '/any/..', mayStore: false },
    { entry: '/any/con', mayStore: false },
    { entry: '/any/CON.txt', mayStore: false },
    { entry: '/any/aux.bin', mayStore: false },
    { entry: '/any/com1', mayStore: false },
    { entry: '/any/lpt9.dat', mayStore: false },
    { entry: '/any/nul\u0000.txt', mayStore: false },
    { entry: '/any/evil6.txt%00.bin', mayStore: true },
    { entry: 'file:///etc/passwd', mayStore: false },
    { entry: 'data:text/plain,evil7', mayStore: false },
    { entry: 'javascript:fetch("/beacon?entry")//x.txt', mayStore: false },
  ];
  const outside = () => allFiles(downloads).filter(f => !f.startsWith('download' + path.sep)).concat(
    allFiles(work).filter(f => /evil/i.test(f) && !f.startsWith(path.join('downloads', 'download') + path.sep) &&
                             !f.startsWith('site' + path.sep)));
  const before = folderFiles();
  put('lists/escaping.tvn', Buffer.from(rows.map(row => row.entry + '\r\n').join(''), 'latin1'));
  const from = await logLength();
  const log = await runList('/lists/escaping.tvn', rows.length, from);
  assert.deepEqual(outside(), [], 'files outside the folder');
  const stored = folderFiles().filter(name => !before.includes(name));
  for (const row of rows) {
    const ln = core.localName(row.entry, 'download/');
    const name = ln.verdict === 'ok' ? ln.name.slice('download/'.length) : null;
    const isStored = name !== null && stored.includes(name);
    let address = row.entry;
    try { address = new URL(row.entry, site.base + '/lists/escaping.tvn').href; } catch (error) { /* as it is */ }
    const shown = row.entry.split('\u0000')[0];   /* a text with a NUL is shown up to it */
    const told = log.some(line => line.includes(shown) || line.includes(address));
    assert.ok(row.mayStore || !isStored, row.entry + ' stored as ' + name);
    assert.ok(isStored || told, row.entry + ' neither stored nor told: ' + log.join(' | '));
  }
});

async function tickAndPress(page, boxes, button) {
  await page.evaluate((picks, caption) => {
    const all = document.querySelectorAll('input[type=checkbox]');
    for (const n of picks) all[n].click();
    document.querySelector('input[type=button][value="' + caption + '"]').click();
  }, boxes, button);
}

/* Serves files (name: bytes) in the site's folder dir with its listing and a page that
 * embeds it, empties the queue, opens the page, ticks boxes (by their order) in the Batch
 * Download Window it opens and presses ADD TO BATCH; returns once that was told. */
async function queueFromListing(dir, files, boxes) {
  for (const [name, bytes] of Object.entries(files)) put(dir + '/' + name, bytes);
  put(dir + '/index.html', listing(Object.keys(files)));
  put(dir + '.html', '<html><body><embed type="application/tvn" URL="/' + dir + '/"></embed></body></html>');
  await session.setStorage(site, { queue: '' });
  const window = await session.openWindowFrom(await session.open(site.base + '/' + dir + '.html'), site.base + '/' + dir + '/');
  const from = await logLength();
  await tickAndPress(window, boxes, 'ADD TO BATCH');
  await session.waitForLog(site, [text('ADDED', [boxes.length])], from);
}

test('page mode: the window of a listing, ADD TO BATCH (twice), BATCH DOWNLOAD', async () => {
  const files = { 'p1.bin': crypto.randomBytes(4000), 'p2.txt': Buffer.from('two'),
                  'p3.bin': crypto.randomBytes(9000), 'p4.bin': crypto.randomBytes(10) };
  for (const [name, bytes] of Object.entries(files)) put('paged/' + name, bytes);
  put('paged/index.html', listing(Object.keys(files)));
  put('paged.html', '<html><body><p>files</p><embed type="application/tvn" URL="/paged/"></embed></body></html>');
  await session.setStorage(site, { queue: '' });
  const window = await session.openWindowFrom(await session.open(site.base + '/paged.html'), site.base + '/paged/');
  assert.equal(await window.evaluate(() => document.querySelectorAll('input[type=checkbox]').length), 4,
               'one box per file link, none for the parent folder');
  let from = await logLength();
  await tickAndPress(window, [2, 0], 'ADD TO BATCH');
  await session.waitForLog(site, [text('ADDED', [2])], from);
  const queued = core.readList(Buffer.from((await session.storage(site)).queue, 'latin1')).entries.map(e => e.text);
  assert.deepEqual(queued, [site.base + '/paged/p3.bin', site.base + '/paged/p1.bin'], 'the queue, in the order ticked');
  from = await logLength();
  await tickAndPress(window, [], 'ADD TO BATCH');
  await session.waitForLog(site, [text('NOTHING', [])], from);
  from = await logLength();
  const queueBytes = Buffer.byteLength((await session.storage(site)).queue, 'latin1');
  await tickAndPress(window, [], 'BATCH DOWNLOAD');
  const log = await waitForEnd('the queue', 2, from);
  assert.deepEqual(log, [
    text('SELECTED', [2]),
    text('DOWNLOADING', [1, 2, 'download/P3.BIN']),
    text('DOWNLOADING', [2, 2, 'download/P1.BIN']),
    text('END_OF_QUEUE', [2, queueBytes + 9000 + 4000])]);
  for (const name of ['p1.bin', 'p3.bin'])
    assert.ok(fs.readFileSync(path.join(folder, name.toUpperCase())).equals(files[name]), name);
  assert.ok(!folderFiles().includes('P2.TXT') && !folderFiles().includes('P4.BIN'), 'unticked files not fetched');
  assert.equal((await session.storage(site)).queue, '', 'the queue is emptied by its batch');
});

test('a listing with hostile markup runs nothing in the window', async () => {
  const hostile = [
    '<A HREF="x1.bin"><script>fetch("/beacon?script")</script>x1</A>',
    '<A HREF="x2.bin" onmouseover="fetch(\'/beacon?handler\')">x2</A>',
    '<A HREF="javascript:fetch(\'/beacon?link\')">js</A>',
    '<A HREF="x3.bin"><img src="/beacon?img" onerror="fetch(\'/beacon?onerror\')">x3</A>',
    '<A HREF="q&quot;><script>fetch(\'/beacon?quote\')</script>.bin">quoted</A>',
    '<A HREF="x4.bin"><input type=button value="ADD TO BATCH" onclick="fetch(\'/beacon?button\')"></A>',
    '<svg onload="fetch(\'/beacon?svg\')"></svg><iframe src="/beacon?iframe"></iframe>',
  ];
  put('hostile/index.html', '<html><body>\n<embed type="application/tvn"></embed>\n' +
      hostile.join('\n') + '\n</BODY></html>\n');
  put('hostile.html', '<html><body><embed type="application/tvn" URL="/hostile/"></embed></body></html>');
  const window = await session.openWindowFrom(await session.open(site.base + '/hostile.html'), site.base + '/hostile/');
  const found = await window.evaluate(() => {
    const ownScripts = Array.from(document.scripts).every(s => s.src && new URL(s.src).origin === location.origin);
    const handlers = Array.from(document.querySelectorAll('*')).flatMap(el =>
      Array.from(el.attributes).filter(a => /^on/i.test(a.name)).map(a => el.tagName + ' ' + a.name));
    const links = Array.from(document.querySelectorAll('a[href]')).map(a => a.href).filter(h => !/^https?:/.test(h));
    const active = Array.from(document.querySelectorAll('iframe,svg,img,embed,object,script:not([src])')).length;
    for (const a of document.querySelectorAll('a')) a.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    const buttons = Array.from(document.querySelectorAll('#window input[type=button]')).map(b => b.value);  /* the listing's own */
    return { ownScripts, handlers, links, active, buttons };
  });
  assert.deepEqual(found, { ownScripts: true, handlers: [], links: [], active: 0,
                            buttons: ['ADD TO BATCH', 'BATCH DOWNLOAD'] });
  // A round trip through the same site after the window was built: anything the listing
  // started would have reached the server by then.
  await session.open(site.base + '/observe.html');
  assert.equal(site.hits.beacon, 0, 'the listing reached the server: ' +
               site.hits.requests.filter(r => r.startsWith('/beacon')).join(', '));
});

test('the folder chosen in the options: names refused, a saved one used', async () => {
  const settings = (await session.storage(site)).settings || {};
  const options = await session.extensionPage(site, 'options.html');
  const rows = [
    { typed: '../up', saved: null }, { typed: 'a/../b', saved: null }, { typed: 'con', saved: null },
    { typed: '', saved: null }, { typed: 'a//b', saved: null },
    { typed: 'x.', saved: null, why: 'dot' }, { typed: '.cache', saved: null, why: 'dot' },
    { typed: 'sub/x ', saved: null, why: 'blank' }, { typed: 'y'.repeat(256), saved: null, why: '255' },
    { typed: 'mine\\sub', saved: 'mine/sub' },
  ];
  for (const row of rows) {
    await options.evaluate(typed => {
      document.getElementById('answer').textContent = '';
      document.getElementById('folder').value = typed;
      document.getElementById('save').click();
    }, row.typed);
    const said = await session.waitFor('the answer to ' + row.typed, () =>
      options.evaluate(() => document.getElementById('answer').textContent));
    if (row.why) assert.ok(said.startsWith('Not saved') && said.includes(row.why), 'typed ' + row.typed + ': ' + said);
    const folderNow = ((await session.storage(site)).settings || {}).folder || 'download';
    assert.equal(folderNow, row.saved === null ? (settings.folder || 'download') : row.saved, 'typed ' + JSON.stringify(row.typed));
  }
  await options.close();
  put('files/chosen.bin', crypto.randomBytes(1234));
  put('lists/chosen.tvn', '/files/chosen.bin\r\n');
  const from = await logLength();
  const log = await runList('/lists/chosen.tvn', 1, from);
  assert.ok(log.includes(text('DOWNLOADING', [1, 1, 'mine/sub/CHOSEN.BIN'])), log.join(' | '));
  assert.ok(fs.readFileSync(path.join(downloads, 'mine', 'sub', 'CHOSEN.BIN')).equals(
    fs.readFileSync(path.join(siteRoot, 'files', 'chosen.bin'))));
  await session.setStorage(site, { settings: Object.assign({}, settings, { folder: 'download' }) });
});

test('the popup: status line, queue and log; the queue cleared; the log saved as CR LF lines', async () => {
  await queueFromListing('pop', { 'one.bin': crypto.randomBytes(100), 'two.bin': crypto.randomBytes(200) }, [1, 0]);

  const popup = await session.extensionPage(site, 'popup.html');
  const shown = () => popup.evaluate(() => ({
    status: document.getElementById('status').textContent,
    count: document.getElementById('queue-count').textContent,
    queue: document.getElementById('queue').textContent,
    log: document.getElementById('log').textContent }));
  const state = await session.storage(site);
  const stored = Session.stampedLogOf(state);
  let now = await session.waitFor('the popup filled', async () => {
    const s = await shown();
    return s.count === '2' && s.log !== '' ? s : null;
  });
  assert.equal(now.status, core.message('ADDED', [2]).status, 'the status line');
  assert.equal(now.queue, [site.base + '/pop/two.bin', site.base + '/pop/one.bin'].join('\n'), 'the queue');
  assert.equal(now.log, stored.join('\n'), 'the activity log, time stamps and all');

  await popup.evaluate(() => document.getElementById('clear-queue').click());
  now = await session.waitFor('the queue cleared', async () => {
    const s = await shown();
    return (await session.storage(site)).queue === '' && s.count === '0' ? s : null;
  });
  assert.equal(now.queue, '', 'the queue shown after Clear');

  const saved = path.join(downloads, 'status.txt');
  assert.ok(!fs.existsSync(saved), 'no status.txt before Save');
  await popup.evaluate(() => document.getElementById('save-log').click());
  const bytes = await session.waitFor('the saved log', () => {
    if (!fs.existsSync(saved)) return null;
    const text = fs.readFileSync(saved, 'utf8');
    return text.endsWith('\r\n') ? text : null;
  });
  assert.equal(bytes.split('\r\n').slice(0, stored.length).join('\n'), stored.join('\n'),
               'the saved file holds the log as the popup shows it');
  assert.ok(!/[^\r]\n/.test(bytes), 'every line ends in CR LF');
  await popup.close();
});

test('a list a script opens: nothing fetched or stored until Start; Cancel stores nothing and says so', async () => {
  put('files/wait1.bin', crypto.randomBytes(500));
  put('lists/wait.tvn', '/files/wait1.bin\r\n');
  const url = site.base + '/lists/wait.tvn';
  const from = await logLength();
  const requestsBefore = site.hits.requests.length;
  await session.openDownload(url);
  const start = await session.startPage(url);
  assert.ok(start, 'a batch began with no start page');
  const shown = await start.evaluate(() => ({ list: document.getElementById('list').textContent,
    entries: document.getElementById('summary').dataset.entries, start: !document.getElementById('start').disabled }));
  assert.deepEqual(shown, { list: url, entries: '1', start: true }, 'the start page says what the list is');
  const state = await session.storage(site);
  assert.equal(state.run || null, null, 'no batch before Start');
  assert.deepEqual(site.hits.requests.slice(requestsBefore).filter(r => r.startsWith('/files/')), [], 'fetched before Start');
  session.decided.add(await start.evaluate(() => location.href));
  await start.evaluate(() => document.getElementById('cancel').click());
  const log = await session.waitForLog(site, [text('LIST_CANCELLED', [url])], from);
  assert.deepEqual(log.slice(from), [text('LIST_CANCELLED', [url])], 'Cancel: one line, nothing else');
  assert.equal((await session.storage(site)).run || null, null, 'no batch after Cancel');
  assert.deepEqual(site.hits.requests.slice(requestsBefore).filter(r => r.startsWith('/files/')), [], 'fetched after Cancel');
  assert.ok(!folderFiles().includes('WAIT1.BIN'), 'stored after Cancel');
});

test('a list on the Internet naming this machine: each such entry refused unless allowed; credentials refused', async () => {
  const port = new URL(site.base).port;
  const pub = 'http://public.test:' + port;
  for (const n of [1, 2, 3, 4]) put('files/near' + n + '.bin', crypto.randomBytes(300 + n));
  put('files/far.bin', crypto.randomBytes(333));
  const entries = ['http://127.0.0.1:' + port + '/files/near1.bin', 'http://0x7f000001:' + port + '/files/near2.bin',
                   'http://localhost:' + port + '/files/near3.bin', 'http://[::1]:' + port + '/files/near4.bin',
                   'http://user:pw@public.test:' + port + '/files/far.bin', '/files/far.bin'];
  put('lists/public.tvn', entries.map(e => e + '\r\n').join(''));
  const url = pub + '/lists/public.tvn';
  let from = await logLength();
  let requestsBefore = site.hits.requests.length;
  await session.openList(url);
  let log = await waitForEnd(url, entries.length, from);
  const refused = ['http://127.0.0.1:' + port + '/files/near1.bin', 'http://127.0.0.1:' + port + '/files/near2.bin',
                   'http://localhost:' + port + '/files/near3.bin', 'http://[::1]:' + port + '/files/near4.bin'];
  for (const address of refused)
    assert.ok(log.includes(text('PRIVATE_REFUSED', [address, url])), address + ' not refused: ' + log.join(' | '));
  assert.ok(log.includes(text('CREDENTIALS_REFUSED', [pub + '/files/far.bin'])), 'credentials: ' + log.join(' | '));
  assert.ok(!log.join('\n').includes('user:pw'), 'the password reached the log');
  assert.ok(log.includes(text('DOWNLOADING', [6, 6, 'download/FAR.BIN'])), 'the public entry fetched: ' + log.join(' | '));
  assert.deepEqual(site.hits.requests.slice(requestsBefore).filter(r => /near/.test(r)), [], 'a private entry fetched');
  assert.ok(!folderFiles().some(name => name.startsWith('NEAR')), 'a private entry stored');
  // Allowed on the start page: the entries on this machine are fetched.
  put('lists/public2.tvn', entries.slice(0, 3).map(e => e + '\r\n').join(''));
  from = await logLength();
  await session.openList(pub + '/lists/public2.tvn', { allowPrivate: true });
  log = await waitForEnd(pub + '/lists/public2.tvn', 3, from);
  for (const name of ['NEAR1.BIN', 'NEAR2.BIN', 'NEAR3.BIN'])
    assert.ok(folderFiles().includes(name), name + ' not stored when allowed: ' + log.join(' | '));
});

test('a page reads no text of a running batch, in its DOM or an open shadow root', async () => {
  put('files/secret-name.bin', crypto.randomBytes(2000));
  put('spy.html', '<html><body><div id="host"></div><embed type="application/tvn" URL="/observe/"></embed>' +
      '<embed type="application/tvn"></embed><script>' +
      'window.seen = [];' +
      'const root = document.getElementById("host").attachShadow({ mode: "open" });' +
      'root.innerHTML = "<embed type=\\"application/tvn\\"></embed>";' +
      'const all = () => { let t = document.documentElement.outerHTML + root.innerHTML;' +
      '  for (const f of document.querySelectorAll("iframe")) { try { t += f.contentDocument.documentElement.outerHTML; } catch (e) {} }' +
      '  window.seen.push(t); };' +
      'new MutationObserver(all).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });' +
      'new MutationObserver(all).observe(root, { subtree: true, childList: true, characterData: true });' +
      '</script></body></html>');
  const spy = await session.open(site.base + '/spy.html');
  await session.embedFrame(spy, 0);
  put('lists/secret.tvn', '/files/secret-name.bin?token=s3cr3t\r\n');
  const from = await logLength();
  await runList('/lists/secret.tvn', 1, from);
  const seen = await spy.evaluate(() => window.seen.join('\n') + document.documentElement.outerHTML);
  for (const secret of ['SECRET-NAME', 'secret-name', 's3cr3t', 'Downloading'])
    assert.ok(!seen.includes(secret), 'the page read ' + secret);
});

test('eight embeds open no window by themselves; one click opens one', async () => {
  for (const n of [1, 2, 3, 4, 5, 6, 7, 8]) put('many' + n + '/index.html', listing(['m' + n + '.bin']));
  put('many.html', '<html><body>' + [1, 2, 3, 4, 5, 6, 7, 8].map(n =>
    '<embed type="application/tvn" URL="/many' + n + '/"></embed>').join('') + '</body></html>');
  const windows = async () => (await Promise.all((await session.browser.pages()).map(p =>
    p.evaluate(() => location.href).catch(() => '')))).filter(h => /batch_window\.html\?listing=.*many/.test(h));
  const page = await session.open(site.base + '/many.html');
  await session.waitFor('eight frames', () => page.evaluate(() => document.querySelectorAll('iframe').length === 8));
  await session.embedFrame(page, 0);
  // The page's own script clicking the frames reaches nothing of theirs.
  await page.evaluate(() => { for (const f of document.querySelectorAll('iframe')) f.click(); });
  await session.open(site.base + '/observe.html');    /* a round trip: a message sent would be in by now */
  assert.deepEqual(await windows(), [], 'windows opened without a click');
  const window = await session.openWindowFrom(page, site.base + '/many1/', 0);
  assert.ok(window, 'the clicked embed\'s window');
  assert.equal((await windows()).length, 1, 'one click, one window');
});

test('a list above the size limit is refused before it is read whole; the next list runs', async () => {
  const line = '/files/' + 'b'.repeat(90) + '.bin\r\n';
  put('lists/huge.tvn', Buffer.from(line.repeat(Math.ceil(20 * 1024 * 1024 / line.length))));
  const url = site.base + '/lists/huge.tvn';
  const from = await logLength();
  await session.openDownload(url);
  const start = await session.startPage(url);
  assert.ok(start, 'a batch began with no start page');
  assert.equal(await start.evaluate(() => document.body.dataset.state), 'failed', 'the start page refuses it');
  await session.waitForLog(site, [text('LIST_TOO_BIG', [url, 'list', 8 * 1024 * 1024])], from);
  assert.equal((await session.storage(site)).run || null, null, 'no batch');
  put('files/after-huge.bin', crypto.randomBytes(100));
  put('lists/after-huge.tvn', '/files/after-huge.bin\r\n');
  await runList('/lists/after-huge.tvn', 1, await logLength());
  assert.ok(folderFiles().includes('AFTER-HUGE.BIN'), 'the next list ran');
});

/* Files in the download folder that are neither final nor expected: partial ones. */
function partials() {
  return allFiles(downloads).filter(f => /crdownload|\.part$|Unconfirmed/i.test(f));
}

test('Stop in the popup mid-file: the download cancelled, no partial file, no further request; Pause and Resume', async () => {
  const settings = (await session.storage(site)).settings || {};
  await session.setStorage(site, { settings: Object.assign({}, settings, { folder: 'download', stallSeconds: 600 }) });
  put('files/after-stop.bin', crypto.randomBytes(100));
  put('lists/stop.tvn', '/stall/held-stop.bin\r\n/files/after-stop.bin\r\n');
  const popup = await session.extensionPage(site, 'popup.html');
  let from = await logLength();
  const requestsBefore = site.hits.requests.length;
  await session.openList(site.base + '/lists/stop.tvn');
  await session.waitForLog(site, [text('DOWNLOADING', [1, 2, 'download/HELD-STOP.BIN'])], from);
  await session.waitFor('the popup showing the batch', () =>
    popup.evaluate(() => document.getElementById('batch-controls').dataset.state === 'running'));
  from = await logLength();
  await popup.evaluate(() => document.getElementById('batch-stop').click());
  const log = await session.waitForLog(site, [text('STOPPED', [2])], from);
  assert.equal((await session.storage(site)).run || null, null, 'the batch ended');
  await session.waitFor('no partial file left', () => partials().length === 0 &&
    !folderFiles().some(name => name.startsWith('HELD-STOP')));
  await session.open(site.base + '/observe.html');    /* a round trip: a later request would be in */
  assert.ok(!site.hits.requests.slice(requestsBefore).includes('/files/after-stop.bin'), 'fetched after Stop');
  assert.ok(!log.slice(from).some(line => line.startsWith(endOfBatch(2))), 'told as ended normally');

  // Pause holds the batch (its download paused, nothing further fetched); Resume goes on.
  put('lists/pause.tvn', '/stall/held-pause2.bin\r\n/files/after-stop.bin\r\n');
  from = await logLength();
  await session.openList(site.base + '/lists/pause.tvn');
  await session.waitForLog(site, [text('DOWNLOADING', [1, 2, 'download/HELD-PAUSE2.BIN'])], from);
  await popup.evaluate(() => document.getElementById('batch-pause').click());
  await session.waitForLog(site, [text('PAUSED', [1, 2])], from);
  await session.waitFor('the popup showing the pause', () =>
    popup.evaluate(() => document.getElementById('batch-controls').dataset.state === 'paused'));
  const observer = await session.observer(site);
  const id = (await session.storage(site)).run.current.downloadId;
  await session.waitFor('the download paused in the browser', async () =>
    (await observer.evaluate(id => ext.downloads.search({ id }), id))[0].paused);
  await popup.evaluate(() => document.getElementById('batch-resume').click());
  await session.waitForLog(site, [text('RESUMED', [1, 2])], from);
  assert.equal((await session.storage(site)).run.paused, false, 'the batch goes on');
  from = await logLength();
  await popup.evaluate(() => document.getElementById('batch-stop').click());
  await session.waitFor('the batch stopped', async () => !(await session.storage(site)).run);
  await popup.close();
});

test('a download paused in the browser\'s own list waits: not cancelled, not told as failed', async () => {
  const settings = (await session.storage(site)).settings || {};
  await session.setStorage(site, { settings: Object.assign({}, settings, { folder: 'download', stallSeconds: 2 }) });
  put('lists/userpause.tvn', '/stall/held-pause.bin\r\n');
  let from = await logLength();
  await session.openList(site.base + '/lists/userpause.tvn');
  await session.waitForLog(site, [text('DOWNLOADING', [1, 1, 'download/HELD-PAUSE.BIN'])], from);
  const observer = await session.observer(site);
  const id = (await session.storage(site)).run.current.downloadId;
  // The browser's own pause, as its download list's button makes it.
  const pausedAt = await observer.evaluate(async id => { await ext.downloads.pause(id); return Date.now(); }, id);
  await session.waitFor('the batch looking at the paused download after its stall time', async () => {
    const run = (await session.storage(site)).run;
    return run && run.current && run.current.lastChange > pausedAt + 2000 + 1000;
  });
  const [item] = await observer.evaluate(id => ext.downloads.search({ id }), id);
  assert.ok(item && item.paused, 'the download is still there, paused: ' + JSON.stringify(item));
  assert.deepEqual(Session.logOf(await session.storage(site)).slice(from),
                   [text('SELECTED', [1]), text('DOWNLOADING', [1, 1, 'download/HELD-PAUSE.BIN'])], 'nothing told');
  from = await logLength();
  const popup = await session.extensionPage(site, 'popup.html');
  await popup.evaluate(() => document.getElementById('batch-stop').click());
  await session.waitForLog(site, [text('STOPPED', [1])], from);
  await popup.close();
  await session.setStorage(site, { settings: Object.assign({}, settings, { folder: 'download', stallSeconds: 600 }) });
});

test('closing the Batch Download Window that started the queue stops it; the entries not fetched stay queued', async () => {
  const queued = [site.base + '/stall/held-q1.bin', site.base + '/files/after-q2.bin'];
  put('files/after-q2.bin', crypto.randomBytes(100));
  let queue = Buffer.alloc(0);
  for (const name of queued) queue = Buffer.from(core.appendToQueue(queue, name).queue);
  await session.setStorage(site, { queue: queue.toString('latin1') });
  put('closer.html', '<html><body><embed type="application/tvn" URL="/observe/"></embed></body></html>');
  const window = await session.openWindowFrom(await session.open(site.base + '/closer.html'), site.base + '/observe/');
  const from = await logLength();
  await tickAndPress(window, [], 'BATCH DOWNLOAD');
  await session.waitForLog(site, [text('DOWNLOADING', [1, 2, 'download/HELD-Q1.BIN'])], from);
  await window.close();
  await session.waitForLog(site, [text('BATCH_STOPPED', []), text('STOPPED', [2])], from);
  const state = await session.storage(site);
  assert.equal(state.run || null, null, 'the batch ended');
  assert.deepEqual(core.readList(Buffer.from(state.queue, 'latin1')).entries.map(e => e.text), queued,
                   'the entries not fetched stay in the queue');
  await session.waitFor('no partial file left', () => partials().length === 0);
  await session.setStorage(site, { queue: '' });
});

test('an existing A.TAR.GZ: the copy the browser made is removed and told as existing', async () => {
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'A.TAR.GZ'), 'mine');
  put('files/a.tar.gz', crypto.randomBytes(700));
  put('lists/targz.tvn', '/files/a.tar.gz\r\n');
  const log = await runList('/lists/targz.tvn', 1, await logLength());
  assert.ok(log.includes(text('EXISTS', ['download/A.TAR.GZ'])), log.join(' | '));
  assert.equal(fs.readFileSync(path.join(folder, 'A.TAR.GZ'), 'latin1'), 'mine', 'A.TAR.GZ unchanged');
  await session.waitFor('no copy of A.TAR.GZ', () => !folderFiles().some(name => /^A.*\(\d+\)/.test(name)));
});

test('ticked addresses with characters above U+00FF: sent as the browser sends them, or told; the others added', async () => {
  // The Batch Download Window's own message, as its ADD TO BATCH sends it (the observer is
  // such a window, of a listing on this machine).
  await session.setStorage(site, { queue: '' });
  const observer = await session.observer(site);
  const from = await logLength();
  await observer.evaluate(names => ext.runtime.sendMessage({ type: 'add', names }),
                          ['\u20ac no address', site.base + '/euro/ok.bin', site.base + '/euro/caf\u20ac.bin']);
  const log = await session.waitForLog(site, [text('ADDED', [2])], from);
  assert.deepEqual(log.slice(from), [text('NOT_ENCODABLE', []), text('ADDED', [2])]);
  assert.deepEqual(core.readList(Buffer.from((await session.storage(site)).queue, 'latin1')).entries.map(e => e.text),
                   [site.base + '/euro/ok.bin', site.base + '/euro/caf%E2%82%AC.bin']);
  await session.setStorage(site, { queue: '' });
});

test('the log is capped by bytes, oldest lines first; Clear empties it', async () => {
  // A log of long lines, as many lists of long entries leave it.
  const long = 'x'.repeat(3000);
  const lines = Array.from({ length: 1000 }, (unused, n) => '12/13/2026 1:00:00 old ' + n + ' ' + long);
  const pages = {};
  for (let n = 0; n < 10; n++) pages['log:' + n] = lines.slice(n * 100, n * 100 + 100);
  await session.setStorage(site, Object.assign({ logMeta: { first: 0, last: 9 } }, pages));
  put('lists/cap.tvn', '/missing/cap.bin\r\n');
  await session.openList(site.base + '/lists/cap.tvn');
  await session.waitFor('the end of /lists/cap.tvn', async () => {
    const now = await session.storage(site);
    return !now.run && Session.logOf(now).some(line => line.startsWith(endOfBatch(1)));
  });
  const state = await session.storage(site);
  const kept = Session.stampedLogOf(state);
  const bytes = kept.reduce((sum, line) => sum + line.length + 2, 0);
  assert.ok(bytes <= 1024 * 1024 + 100 * 3100, 'the log holds ' + bytes + ' bytes');
  assert.ok(!kept.some(line => line.includes('old 0 ')), 'the oldest line kept');
  assert.ok(kept.some(line => line.includes('old 999 ')), 'the newest old line not kept');
  const popup = await session.extensionPage(site, 'popup.html');
  await popup.evaluate(() => document.getElementById('clear-log').click());
  await session.waitFor('the log cleared', async () => Session.logOf(await session.storage(site)).length === 0);
  await session.waitFor('the popup\'s log cleared', () => popup.evaluate(() => document.getElementById('log').textContent === ''));
  await popup.close();
});

test('a storage write that fails ends the batch cleanly, told; the next list runs', async t => {
  const observer = await session.observer(site);
  const quota = await observer.evaluate(() => ext.storage.local.QUOTA_BYTES || 0);
  if (kind !== 'chromium' || !quota) {
    t.skip('only Chromium limits storage.local (10 MB): Firefox has no quota to fill');
    return;
  }
  const entries = Array.from({ length: 120 }, (unused, n) => 'file:///x/' + String(n).padStart(4, '0') + 'y'.repeat(90));
  const list = entries.map(e => e + '\r\n').join('');
  put('lists/full.tvn', list);
  const entriesBytes = 'runEntries'.length + JSON.stringify(core.readList(Buffer.from(list)).entries).length;
  const used = await observer.evaluate(() => ext.storage.local.getBytesInUse(null));
  // Room for the batch's record and entries and a few log lines, not for its whole log.
  await session.setStorage(site, { filler: 'f'.repeat(quota - used - entriesBytes - 6000) });
  await session.openList(site.base + '/lists/full.tvn');
  const ended = await session.waitFor('the batch ended by the full storage', async () => {
    const state = await session.storage(site);
    return !state.run && /could not store/.test(state.status || '') ? state : null;
  });
  assert.equal(ended.runEntries, undefined, 'the entries removed');
  await observer.evaluate(() => ext.storage.local.remove('filler'));
  put('files/after-full.bin', crypto.randomBytes(100));
  put('lists/after-full.tvn', '/files/after-full.bin\r\n');
  await runList('/lists/after-full.tvn', 1, await logLength());
  assert.ok(folderFiles().includes('AFTER-FULL.BIN'), 'the next list ran');
});

test('today\'s names: a long signed address taken, UTF-8 names stored with their characters, stamps with the whole year', async () => {
  const signed = '/files/signed.bin?X-Signature=' + 'A1b2C3d4'.repeat(180);     /* 1470 characters */
  const bytes = { signed: put('files/signed.bin', crypto.randomBytes(800)), cafe: put('any-utf8/caf\u00e9.txt', Buffer.from('cafe')),
                  euro: put('any-utf8/\u20ac.txt', Buffer.from('euro')) };
  put('lists/today.tvn', Buffer.concat([Buffer.from(signed + '\r\n/any-utf8/caf%C3%A9.txt\r\n', 'latin1'),
                                        Buffer.from('/any-utf8/\u20ac.txt\r\n', 'utf8')]));
  const from = await logLength();
  const log = await runList('/lists/today.tvn', 3, from);
  assert.ok(log.includes(text('DOWNLOADING', [1, 3, 'download/SIGNED.BIN'])), log.join(' | '));
  assert.ok(log.includes(text('DOWNLOADING', [2, 3, 'download/CAF\u00e9.TXT'])), log.join(' | '));
  assert.ok(log.some(line => line.includes('download/\u20ac.TXT')), log.join(' | '));
  assert.ok(fs.readFileSync(path.join(folder, 'SIGNED.BIN')).equals(bytes.signed), 'the signed address\'s file');
  assert.equal(fs.readFileSync(path.join(folder, 'CAF\u00e9.TXT'), 'latin1'), 'cafe', 'CAF\u00e9.TXT');
  assert.equal(fs.readFileSync(path.join(folder, '\u20ac.TXT'), 'latin1'), 'euro', '\u20ac.TXT');
  const stamped = Session.stampedLogOf(await session.storage(site)).slice(from);
  const year = new Date().getFullYear();
  assert.ok(stamped.every(line => new RegExp('^\\d+/\\d\\d/' + year + ' \\d+:\\d\\d:\\d\\d ').test(line)),
            'stamps with the whole year: ' + stamped[0]);
});

test('an extension started again (enabled again, reloaded) holds its batch and shows Resume', async () => {
  put('files/after-reload.bin', crypto.randomBytes(100));
  put('lists/reload.tvn', '/stall/held-reload.bin\r\n/files/after-reload.bin\r\n');
  let from = await logLength();
  await session.openList(site.base + '/lists/reload.tvn');
  await session.waitForLog(site, [text('DOWNLOADING', [1, 2, 'download/HELD-RELOAD.BIN'])], from);
  const requestsBefore = site.hits.requests.length;
  const observer = await session.observer(site);
  if (kind === 'firefox') {
    await observer.evaluate(() => { setTimeout(() => ext.runtime.reload(), 0); }).catch(() => null);
    await session.waitFor('the observer closed by the reload', () => observer.isClosed() ||
      observer.evaluate(() => false).catch(() => true));
    session.observerPage = null;
  } else {
    // Chromium's reload of an extension the driver loaded does not come back headless: what
    // an extension enabled again meets is made instead: its session storage empty (the
    // browser clears it on disable) and its background stopped, then woken by a message.
    await observer.evaluate(() => ext.storage.session.clear());
    const cdp = await session.browser.target().createCDPSession();
    const { targetInfos } = await cdp.send('Target.getTargets');
    const worker = targetInfos.find(t => t.type === 'service_worker' && t.url.endsWith('/background.js'));
    await cdp.send('Target.closeTarget', { targetId: worker.targetId });
    await observer.evaluate(() => ext.runtime.sendMessage({ type: 'wake up' }));
  }
  await session.waitForLog(site, [text('HELD', [1, 2])], from);
  const popup = await session.extensionPage(site, 'popup.html');
  await session.waitFor('the popup showing the held batch with Resume', () => popup.evaluate(() =>
    document.getElementById('batch-controls').dataset.state === 'paused' && !document.getElementById('batch-resume').disabled));
  assert.ok(!site.hits.requests.slice(requestsBefore).includes('/files/after-reload.bin'), 'went on by itself');
  from = await logLength();
  await popup.evaluate(() => document.getElementById('batch-stop').click());
  await session.waitFor('the batch stopped', async () => !(await session.storage(site)).run);
  await popup.close();
});

test('a browser restart mid-file: the batch goes on, the file fetched again, nothing told as a user abort', async () => {
  put('files/restart-a.bin', crypto.randomBytes(300));
  put('files/restart-c.bin', crypto.randomBytes(301));
  put('lists/restart.tvn', '/files/restart-a.bin\r\n/once/held-restart.bin\r\n/files/restart-c.bin\r\n');
  const from = await logLength();
  await session.openList(site.base + '/lists/restart.tvn');
  await session.waitForLog(site, [text('DOWNLOADING', [2, 3, 'download/HELD-RESTART.BIN'])], from);
  // Chromium told the driver's closing as the user's cancel: it is ended as by a crash
  // instead (Chromium then tells the download cut, CRASH); Firefox is closed.
  if (kind === 'chromium') await session.kill(); else await session.close();
  await session.start();
  // Both drivers load the extension afresh into the started browser: to the extension that
  // is not a browser start (no runtime.onStartup), so it holds the batch as after enabling;
  // Resume goes on. (A browser starting with the extension installed sends onStartup and
  // the batch goes on by itself: not tried here.)
  await session.waitForLog(site, [text('HELD', [2, 3])], from);
  const popup = await session.extensionPage(site, 'popup.html');
  await session.waitFor('Resume enabled', () => popup.evaluate(() => !document.getElementById('batch-resume').disabled));
  await popup.evaluate(() => document.getElementById('batch-resume').click());
  const log = await waitForEnd('/lists/restart.tvn', 3, from);
  assert.ok(!log.some(line => line === text('FAILED_USER', [site.base + '/once/held-restart.bin'])), 'told as a user abort: ' + log.join(' | '));
  assert.ok(!log.some(line => /Unable to download/.test(line)), 'told as failed: ' + log.join(' | '));
  const said = log.join(' | ') + ' || ' + allFiles(downloads).join(', ');
  if (kind === 'firefox') {
    // Firefox keeps an empty placeholder under the name (and its .part) of a download it
    // ended, and forgets the download: the extension cannot remove them. The whole file is
    // kept beside them, told.
    assert.ok(log.includes(text('KEPT_BESIDE', ['HELD-RESTART(1).BIN', 'download/HELD-RESTART.BIN'])), said);
    assert.equal(fs.readFileSync(path.join(folder, 'HELD-RESTART(1).BIN')).length, 100000, said);
  } else {
    assert.equal(fs.readFileSync(path.join(folder, 'HELD-RESTART.BIN')).length, 100000, 'the file fetched again, whole: ' + said);
    assert.equal(partials().length, 0, 'no partial file: ' + said);
  }
  assert.ok(folderFiles().includes('RESTART-C.BIN'), 'the entry after it');
});

test('the queue survives a browser restart (same profile)', async () => {
  const files = { 'r1.bin': crypto.randomBytes(3000), 'r2.bin': crypto.randomBytes(3001) };
  await queueFromListing('kept', files, [0, 1]);
  const queue = (await session.storage(site)).queue;
  await session.close();
  await session.start();
  assert.equal((await session.storage(site)).queue, queue, 'the queue after the restart');
  const window = await session.openWindowFrom(await session.open(site.base + '/kept.html'), site.base + '/kept/');
  const again = await logLength();
  await tickAndPress(window, [], 'BATCH DOWNLOAD');
  const log = await waitForEnd('the queue after the restart', 2, again);
  assert.equal(log[0], text('SELECTED', [2]));
  for (const [name, bytes] of Object.entries(files))
    assert.ok(fs.readFileSync(path.join(folder, name.toUpperCase())).equals(bytes), name);
});
