/* bench_as_user.js - the extension measured as a user runs it, beside its peers, in one run:
 * FILES files of BYTES each served by bench/extension/plain_server.py (Python's threaded
 * HTTP/1.1 keep-alive server on 127.0.0.1), once as it answers and once answering each
 * request after 50 ms, and fetched by
 *   extension  Debian's chromium, headless, started by this script as a user starts it (no
 *              driver, no DevTools connection, no download settings but the profile's
 *              download folder), with build/extension loaded; a page of the server, once
 *              the extension shows on it (its status line in place of an embed), opens the
 *              list in its tab, as a click on a link does. Timed from the server's request
 *              for the list to the last file stored under its final name (its time);
 *   browser    the same browser without the extension, a page of the server whose plain
 *              script starts every file's download at once (a frame for each file; the
 *              profile lets that site download several files). Timed from the
 *              server's request for the page to the last file stored;
 *   wget       `wget -nc -i LIST` (Debian's wget), its run;
 *   aria2c     `aria2c -i LIST -j 4` (Debian's aria2), its run.
 * For the extension it also gives the gaps between two requests of files on the server (the
 * longest, and how many were longer than 1 s), the time from a file's request to the file
 * stored under its final name (the browser's part) and from there to the next file's
 * request (the extension's part).
 * Prints each time, per file, and the ratios.
 *   node bench/extension/bench_as_user.js [FILES] [BYTES] [DELAYS_MS]
 * (defaults 200, 65536, "0,50"); BENCH_CHROMIUM_FLAGS adds flags to chromium's command line,
 * BENCH_CHROMIUM_PREFS (JSON) preferences to its profiles; BENCH_DEVTOOLS_DOWNLOADS=1 runs the
 * browser driven instead, with DevTools' download events on (see driveDownloads). Needs build/extension (scripts/pack_extension.sh), python3,
 * chromium, wget and aria2c. Benchmarks only: nothing here is a test. */
'use strict';
const { spawn, spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');

const REPO = path.resolve(__dirname, '../..');
const EXTENSION_DIR = process.env.VELMORIN_EXTENSION_DIR ||
  path.join(process.env.VELMORIN_BUILD_ROOT || path.join(REPO, 'build'), 'extension');
const FILES = Number(process.argv[2] || 200);
const BYTES = Number(process.argv[3] || 65536);
const DELAYS = String(process.argv[4] || '0,50').split(',').map(Number);
const LIMIT_MS = Number(process.env.BENCH_LIMIT_SECONDS || 900) * 1000;   /* a run past it fails */

function pause(ms) { return new Promise(resolve => setTimeout(resolve, ms)); }

/* Starts the plain server over root; returns { base, log, stop }. */
async function startServer(root, log, delayMs) {
  const child = spawn('python3', [path.join(__dirname, 'plain_server.py'), root, log, String(delayMs)],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', chunk => {
      text += chunk;
      const found = /port (\d+)/.exec(text);
      if (found) resolve(Number(found[1]));
    });
    child.on('exit', code => reject(new Error('the server ended (' + code + ')')));
  });
  return { base: 'http://127.0.0.1:' + port, log,
           stop: () => new Promise(resolve => { child.on('exit', resolve); child.kill(); }) };
}

/* The server's requests since its start: [{ t (ms since 1970), path }]. */
function requests(log) {
  return fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map(line => {
    const [t, p] = line.split(' ');
    return { t: Number(t) * 1000, path: p };
  });
}

/* The names of the files of folder that end (case aside) in .bin: the browsers write to
 * another name until a file is complete. */
function storedFiles(folder) {
  return fs.existsSync(folder) ? fs.readdirSync(folder).filter(name => /\.bin$/i.test(name)) : [];
}

/* Runs a command, returns its seconds; fails when it fails. */
function timedCommand(command, args, cwd) {
  const start = process.hrtime.bigint();
  const done = spawnSync(command, args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (done.status !== 0) throw new Error(command + ' failed (' + done.status + '): ' + done.stderr);
  return seconds;
}

/* A new profile whose download folder is downloads; origin (or null) may start several
 * downloads without asking. */
function makeProfile(work, downloads, origin) {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  fs.mkdirSync(downloads, { recursive: true });
  fs.mkdirSync(path.join(profile, 'Default'), { recursive: true });
  const prefs = {
    download: { default_directory: downloads, prompt_for_download: false, directory_upgrade: true },
    savefile: { default_directory: downloads } };
  if (origin) {
    prefs.profile = { content_settings: { exceptions: { automatic_downloads: {
      [origin + ',*']: { setting: 1 } } } } };
  }
  Object.assign(prefs, JSON.parse(process.env.BENCH_CHROMIUM_PREFS || '{}'));
  fs.writeFileSync(path.join(profile, 'Default', 'Preferences'), JSON.stringify(prefs));
  return profile;
}

/* Runs headless chromium in profile on url (with the extension when withExtension), as a
 * user starts it, until watch() (called every 20 ms) gives a value; then ends it (as the
 * system ends it at shut down) and returns that value. */
async function runChromium(profile, url, withExtension, what, watch) {
  const args = ['--headless', '--no-first-run', '--disable-gpu', '--disable-dev-shm-usage',
                '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  args.push(...(process.env.BENCH_CHROMIUM_FLAGS || '').split(' ').filter(Boolean));
  if (withExtension) args.push('--load-extension=' + EXTENSION_DIR, '--disable-extensions-except=' + EXTENSION_DIR);
  if (DEVTOOLS_DOWNLOADS) args.push('--remote-debugging-port=0', 'about:blank');
  else args.push(url);
  fs.rmSync(path.join(profile, 'DevToolsActivePort'), { force: true });   /* an earlier start's */
  const browser = spawn('/usr/bin/chromium', args, { stdio: 'ignore' });
  let ended = false, driver = null;
  const exited = new Promise(resolve => browser.on('exit', () => { ended = true; resolve(); }));
  try {
    if (DEVTOOLS_DOWNLOADS) driver = await driveDownloads(profile, url);
    const limit = Date.now() + LIMIT_MS;
    for (;;) {
      const value = watch(Date.now());
      if (value) return value;
      if (ended) throw new Error('chromium ended before ' + what);
      if (Date.now() > limit) throw new Error('chromium did not reach ' + what + ' in time');
      await pause(20);
    }
  } finally {
    if (driver) driver.disconnect();
    if (!ended) browser.kill();
    await exited;
  }
}

/* BENCH_DEVTOOLS_DOWNLOADS=1: the comparison with a driven browser, as the tests and
 * bench_extension.js run it: a DevTools connection that turns on the download events
 * (Browser.setDownloadBehavior "default", eventsEnabled) and then opens url in a tab. */
const DEVTOOLS_DOWNLOADS = process.env.BENCH_DEVTOOLS_DOWNLOADS === '1';

async function driveDownloads(profile, url) {
  const portFile = path.join(profile, 'DevToolsActivePort');
  const limit = Date.now() + LIMIT_MS;
  while (!fs.existsSync(portFile) || !fs.readFileSync(portFile, 'utf8').includes('\n')) {
    if (Date.now() > limit) throw new Error('chromium opened no DevTools port');
    await pause(50);
  }
  const puppeteer = require(path.join(REPO, 'tests/extension/node_modules/puppeteer-core'));
  const port = fs.readFileSync(portFile, 'utf8').split('\n')[0];
  const driver = await puppeteer.connect({ browserURL: 'http://127.0.0.1:' + port });
  const cdp = await driver.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'default', eventsEnabled: true });
  cdp.on('Browser.downloadProgress', () => {});
  const page = await driver.newPage();
  page.goto(url).catch(() => {});
  return driver;
}

/* A watch for runChromium: FILES files in folder, then [{ name, t (ms since 1970: when this
 * script first saw it under its final name) }]. */
function filesWatch(folder) {
  const seen = new Map();
  return now => {
    for (const name of storedFiles(folder)) if (!seen.has(name)) seen.set(name, now);
    return seen.size >= FILES ? Array.from(seen, ([name, t]) => ({ name, t })) : null;
  };
}

/* The extension's run: returns { seconds, gaps, turns } (see the top). A user opens lists
 * with the extension installed before: a first start of the browser installs it (its page
 * told the server once the extension showed on it, and some seconds more for its background
 * to register what it listens to), the second one is timed. */
async function extensionRun(work, site) {
  const downloads = fs.mkdtempSync(path.join(work, 'ext-downloads-'));
  const profile = makeProfile(work, downloads, null);
  let shownAt = 0;
  await runChromium(profile, site.base + '/install.html', true, 'the extension installed', now => {
    if (!shownAt && requests(site.log).some(r => r.path === '/extension-shown')) shownAt = now;
    return shownAt && now - shownAt > 3000;
  });
  const files = await runChromium(profile, site.base + '/start.html', true, FILES + ' files',
                                  filesWatch(path.join(downloads, 'download')));
  if (fs.existsSync(path.join(downloads, 'list.tvn')))
    throw new Error('the list was stored as a file: the extension did not take it');
  const log = requests(site.log);
  const listAt = log.find(r => r.path === '/list.tvn');
  const fileRequests = log.filter(r => r.path.startsWith('/files/') && r.t >= listAt.t);
  const end = Math.max(...files.map(f => f.t));
  const gaps = [];
  for (let i = 1; i < fileRequests.length; i++) gaps.push(fileRequests[i].t - fileRequests[i - 1].t);
  /* From each file's request to its file stored (seen under its final name: the browser's
   * part), and from there to the request of the next one (the extension's part). */
  const byName = new Map(files.map(f => [f.name.toLowerCase(), f.t]));
  const turns = [], fetches = [];
  for (let i = 0; i < fileRequests.length; i++) {
    const stored = byName.get(path.basename(fileRequests[i].path).toLowerCase());
    if (stored === undefined) continue;
    fetches.push(stored - fileRequests[i].t);
    if (i + 1 < fileRequests.length) turns.push(fileRequests[i + 1].t - stored);
  }
  return { seconds: (end - listAt.t) / 1000, gaps, turns, fetches };
}

/* The browser's own downloads, all started at once by the page's script. */
async function browserRun(work, site) {
  const downloads = fs.mkdtempSync(path.join(work, 'own-downloads-'));
  const profile = makeProfile(work, downloads, site.base);
  const files = await runChromium(profile, site.base + '/all.html', false, FILES + ' files', filesWatch(downloads));
  const log = requests(site.log);
  const pageAt = log.filter(r => r.path === '/all.html').pop();
  return { seconds: (Math.max(...files.map(f => f.t)) - pageAt.t) / 1000 };
}

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
}

async function measure(work, root, names, delayMs) {
  const site = await startServer(root, path.join(work, 'requests-' + delayMs + '.log'), delayMs);
  try {
    fs.writeFileSync(path.join(root, 'list.tvn'), names.map(n => site.base + '/files/' + n + '\r\n').join(''));
    fs.writeFileSync(path.join(root, 'list.txt'), names.map(n => site.base + '/files/' + n + '\n').join(''));
    const results = {};
    const wgetDir = fs.mkdtempSync(path.join(work, 'wget-'));
    results.wget = { seconds: timedCommand('wget', ['-q', '-nc', '-i', path.join(root, 'list.txt')], wgetDir) };
    const ariaDir = fs.mkdtempSync(path.join(work, 'aria2c-'));
    results.aria2c = { seconds: timedCommand('aria2c', ['-q', '-i', path.join(root, 'list.txt'), '-j', '4'], ariaDir) };
    for (const [name, dir] of [['wget', wgetDir], ['aria2c', ariaDir]]) {
      const count = storedFiles(dir).length;
      if (count !== FILES) throw new Error(name + ' stored ' + count + ' of ' + FILES + ' files');
    }
    results.browser = await browserRun(work, site);
    results.extension = await extensionRun(work, site);
    return results;
  } finally {
    await site.stop();
  }
}

function show(label, seconds) {
  console.log('  ' + label.padEnd(44) + seconds.toFixed(2).padStart(8) + ' s ' +
              (seconds / FILES * 1000).toFixed(1).padStart(8) + ' ms per file');
}

async function main() {
  if (!fs.existsSync(path.join(EXTENSION_DIR, 'manifest.json')))
    throw new Error(EXTENSION_DIR + ' is missing: scripts/pack_extension.sh makes it');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmorin-bench-user-'));
  try {
    const root = path.join(work, 'site');
    fs.mkdirSync(path.join(root, 'files'), { recursive: true });
    const names = [];
    for (let i = 0; i < FILES; i++) {
      names.push('f' + String(i).padStart(5, '0') + '.bin');
      fs.writeFileSync(path.join(root, 'files', names[i]), crypto.randomBytes(BYTES));
    }
    /* The extension's page: once its content script put its status line in place of the
     * embed (the extension is loaded), the list is opened in this tab. */
    fs.writeFileSync(path.join(root, 'install.html'),
      '<!DOCTYPE html><html><body><embed type="application/tvn"><script>\n' +
      'const look = () => { if (!document.querySelector(".velmorin-status-line")) return setTimeout(look, 50);\n' +
      '  fetch("/extension-shown"); };\nlook();\n</script></body></html>\n');
    fs.writeFileSync(path.join(root, 'start.html'),
      '<!DOCTYPE html><html><body><embed type="application/tvn"><script>\n' +
      'const look = () => { const line = document.querySelector(".velmorin-status-line");\n' +
      '  if (!line) return setTimeout(look, 50); line.remove(); location.href = "/list.tvn"; };\n' +
      'look();\n</script></body></html>\n');
    /* The browser's own: every file's download started at once, each file the address of a
     * frame of the page (links with "download" clicked by the script: Chromium starts 10). */
    fs.writeFileSync(path.join(root, 'all.html'),
      '<!DOCTYPE html><html><body><script>\n' +
      'for (const name of ' + JSON.stringify(names) + ') {\n' +
      '  const frame = document.createElement("iframe"); frame.src = "/files/" + name;\n' +
      '  document.body.append(frame); }\n</script></body></html>\n');
    const version = spawnSync('/usr/bin/chromium', ['--version'], { encoding: 'utf8' }).stdout.trim();
    console.log('as a user runs it: ' + FILES + ' files of ' + BYTES + ' bytes, Python\'s threaded HTTP/1.1 ' +
                'keep-alive server on 127.0.0.1, ' + version + ' headless ' +
                (DEVTOOLS_DOWNLOADS ? 'DRIVEN, DevTools download events on, ' : 'without driver, ') +
                os.cpus().length + ' cores, load ' + os.loadavg()[0].toFixed(1));
    for (const delay of DELAYS) {
      const r = await measure(work, root, names, delay);
      const e = r.extension;
      console.log('server answers after ' + delay + ' ms:');
      show('extension (list opened in a tab, one at a time)', e.seconds);
      show('browser\'s own, all started at once by a script', r.browser.seconds);
      show('wget -nc -i LIST', r.wget.seconds);
      show('aria2c -i LIST -j 4', r.aria2c.seconds);
      console.log('  extension: gaps between two requests: median ' + median(e.gaps).toFixed(0) + ' ms, longest ' +
                  Math.max(...e.gaps).toFixed(0) + ' ms, ' + e.gaps.filter(g => g > 1000).length + ' over 1 s; ' +
                  'from a request to its file stored: median ' + median(e.fetches).toFixed(0) + ' ms, longest ' +
                  Math.max(...e.fetches).toFixed(0) + ' ms; ' +
                  'from a file stored to the next request: median ' + median(e.turns).toFixed(0) + ' ms, longest ' +
                  Math.max(...e.turns).toFixed(0) + ' ms');
      console.log('  ratios: extension / wget ' + (e.seconds / r.wget.seconds).toFixed(2) +
                  ', extension / browser\'s own ' + (e.seconds / r.browser.seconds).toFixed(2) +
                  ', extension / aria2c ' + (e.seconds / r.aria2c.seconds).toFixed(2));
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch(error => { console.error(error); process.exit(1); });
