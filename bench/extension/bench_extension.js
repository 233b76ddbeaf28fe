/* bench_extension.js - the extension's time per file against the browser's own downloads,
 * same run, same headless Chromium, same files from 127.0.0.1:
 *   extension: a list of FILES entries opened in list mode, from the list's opening to its
 *              end of queue in the log, divided by FILES;
 *   browser:   the same URLs downloaded by the browser itself, one after another, each
 *              started by this plain script (the tab sent to the file's address, as a typed
 *              address is) once the browser reported the one before complete (DevTools
 *              download events). A page's own script clicking links is stopped by
 *              Chromium after a few downloads (it asks the user to allow more).
 * Prints both and their ratio (goal: at most 1.2).
 *   node bench/extension/bench_extension.js [FILES] [BYTES_PER_FILE]
 * Needs build/extension (scripts/pack_extension.sh) and tests/extension's node modules. */
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Session } = require('../../tests/extension/browser_session');
const { startSite } = require('../../tests/extension/site_server');

const FILES = Number(process.argv[2] || 1000);
const BYTES = Number(process.argv[3] || 16384);

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmorin-bench-ext-'));
  const siteRoot = path.join(work, 'site');
  fs.mkdirSync(path.join(siteRoot, 'files'), { recursive: true });
  fs.mkdirSync(path.join(siteRoot, 'observe'), { recursive: true });
  const names = [];
  for (let i = 0; i < FILES; i++) {
    names.push('f' + String(i).padStart(5, '0') + '.bin');
    fs.writeFileSync(path.join(siteRoot, 'files', names[i]), crypto.randomBytes(BYTES));
  }
  fs.writeFileSync(path.join(siteRoot, 'observe.html'),
                   '<html><body><embed type="application/tvn" URL="/observe/"></embed></body></html>');
  fs.writeFileSync(path.join(siteRoot, 'observe', 'index.html'),
                   '<html><body>\n<embed type="application/tvn"></embed>\n</BODY></html>\n');
  const site = await startSite(siteRoot);
  fs.writeFileSync(path.join(siteRoot, 'bench.tvn'),
                   names.map(name => site.base + '/files/' + name + '\r\n').join(''));
  const downloads = path.join(work, 'downloads');
  const session = await new Session('chromium', path.join(work, 'profile'), downloads).start();
  try {
    // Both halves run with DevTools' download events on (the browser's own half needs
    // them to know when a file is complete). Without them headless Chromium takes about
    // 450 ms more for every download, the extension's and its own alike.
    const cdp = await session.browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'default', eventsEnabled: true });
    let finished = null;
    cdp.on('Browser.downloadProgress', event => {
      if ((event.state === 'completed' || event.state === 'canceled') && finished) finished(event.state);
    });
    await session.observer(site);
    // The extension: from the start page's Start to the batch's end (the list opened and
    // described before, as the user reads the page before pressing Start).
    await session.openDownload(site.base + '/bench.tvn');
    const startPage = await session.startPage(site.base + '/bench.tvn');
    session.decided.add(await startPage.evaluate(() => location.href));
    const extStart = process.hrtime.bigint();
    await startPage.evaluate(() => document.getElementById('start').click());
    const folder = path.join(downloads, 'download');
    const observer = await session.observer(site);
    await session.waitFor('the end of the benchmark list', async () => {
      if (!fs.existsSync(folder) || fs.readdirSync(folder).filter(n => n.endsWith('.BIN')).length < FILES) return false;
      return (await observer.evaluate(() => ext.storage.local.get('run'))).run === null;
    });
    const extSeconds = Number(process.hrtime.bigint() - extStart) / 1e9;
    const stored = fs.readdirSync(path.join(downloads, 'download')).length;
    if (stored !== FILES) throw new Error('the extension stored ' + stored + ' of ' + FILES + ' files');

    // The browser's own downloads of the same URLs, one after another.
    // (into the download folder itself, beside the extension's folder)
    const page = await session.browser.newPage();
    const ownStart = process.hrtime.bigint();
    for (const name of names) {
      const done = new Promise(resolve => { finished = resolve; });
      page.goto(site.base + '/files/' + name).catch(() => {});   /* a download: no page loads */
      if (await done !== 'completed') throw new Error('the browser did not complete ' + name);
    }
    const ownSeconds = Number(process.hrtime.bigint() - ownStart) / 1e9;
    const ownStored = fs.readdirSync(downloads).filter(name => name.endsWith('.bin')).length;
    if (ownStored !== FILES) throw new Error('the browser stored ' + ownStored + ' of ' + FILES + ' files');

    const perExt = extSeconds / FILES * 1000, perOwn = ownSeconds / FILES * 1000;
    console.log('extension benchmark: ' + FILES + ' files of ' + BYTES + ' bytes from 127.0.0.1, headless ' +
                (await session.browser.version()) + ', ' + os.cpus().length + ' cores');
    console.log('  extension (list mode):        ' + extSeconds.toFixed(2) + ' s, ' + perExt.toFixed(2) + ' ms per file');
    console.log('  browser\'s own, page script:   ' + ownSeconds.toFixed(2) + ' s, ' + perOwn.toFixed(2) + ' ms per file');
    console.log('  ratio extension / browser:     ' + (perExt / perOwn).toFixed(2) + ' (goal <= 1.2)');
  } finally {
    await session.close();
    await site.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch(error => { console.error(error); process.exit(1); });
