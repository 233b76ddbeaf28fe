/* browser_session.js - Debian's chromium or firefox-esr, headless, with the extension
 * (build/extension) loaded, a profile and a download folder of the test's own, driven by
 * puppeteer-core (no browser is downloaded: the Debian binaries run).
 * The extension's state is read in an extension page the extension opened itself: the
 * Batch Download Window of a small listing the test site serves ("observer"). */
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const REPO = path.resolve(__dirname, '../..');
const EXTENSION_DIR = process.env.VELMORIN_EXTENSION_DIR ||
  path.join(process.env.VELMORIN_BUILD_ROOT || path.join(REPO, 'build'), 'extension');
const EXTENSION_ID = 'batch-download@velmorin.example';
const FIREFOX_UUID = '5e1f2a3b-0c4d-4e5f-8a9b-00000000ba7c';
const BINARIES = { chromium: '/usr/bin/chromium', firefox: '/usr/bin/firefox-esr' };
/* A condition not met by then fails its test, named (VELMORIN_WAIT_MS: shorter, to see
 * quickly which tests an older extension fails). */
const WAIT_LIMIT_MS = Number(process.env.VELMORIN_WAIT_MS) || 90000;

function pause(ms) { return new Promise(resolve => setTimeout(resolve, ms)); }

async function launchBrowser(kind, profile, downloads) {
  fs.mkdirSync(profile, { recursive: true });
  fs.mkdirSync(downloads, { recursive: true });
  if (kind === 'chromium') {
    const prefs = path.join(profile, 'Default', 'Preferences');
    if (!fs.existsSync(prefs)) {
      fs.mkdirSync(path.dirname(prefs), { recursive: true });
      fs.writeFileSync(prefs, JSON.stringify({
        download: { default_directory: downloads, prompt_for_download: false, directory_upgrade: true },
        savefile: { default_directory: downloads } }));
    }
    // public.test: a name on the Internet as the extension sees it, served by the test
    // site on 127.0.0.1.
    const args = ['--no-first-run', '--disable-gpu', '--disable-dev-shm-usage',
                  '--host-resolver-rules=MAP public.test 127.0.0.1'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    return puppeteer.launch({ executablePath: BINARIES.chromium, headless: true, pipe: true,
                              enableExtensions: [EXTENSION_DIR], userDataDir: profile, args });
  }
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: BINARIES.firefox, headless: true, userDataDir: profile,
    extraPrefsFirefox: {
      'browser.download.folderList': 2, 'browser.download.dir': downloads,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.start_downloads_in_tmp_dir': false,
      'network.dns.localDomains': 'public.test',
      'extensions.webextensions.uuids': JSON.stringify({ [EXTENSION_ID]: FIREFOX_UUID }),
      // A temporarily loaded extension is removed when the browser ends: its storage is
      // kept for the same extension loaded again, as a permanent install keeps it.
      'extensions.webextensions.keepStorageOnUninstall': true,
      'extensions.webextensions.keepUuidOnUninstall': true,
    } });
  await browser.installExtension(EXTENSION_DIR);
  return browser;
}

/* Returns the page whose address passes test (Firefox may name an extension page
 * "about:blank" to the driver: each page is asked for its own address). */
async function findPage(browser, test, skipped) {
  for (const page of await browser.pages()) {
    if (skipped && skipped.has(page)) continue;
    let href = '';
    try { href = await page.evaluate(() => location.href); } catch (error) { continue; }
    if (test(href)) return page;
  }
  return null;
}

class Session {
  constructor(kind, profile, downloads) {
    this.kind = kind; this.profile = profile; this.downloads = downloads;
  }

  async start() {
    this.browser = await launchBrowser(this.kind, this.profile, this.downloads);
    this.observerPage = null;
    this.decided = new Set();   /* start pages already answered */
    return this;
  }

  /* Ends the browser as a crash or a power cut would: no chance to close anything. */
  async kill() {
    const child = this.browser.process();
    const gone = new Promise(resolve => child.once('exit', resolve));
    child.kill('SIGKILL');
    await gone;
    this.browser = null;
  }

  async close() {
    if (this.browser) await this.browser.close();
    this.browser = null;
  }

  /* Waits until check() gives a true value and returns it; fails naming what. */
  async waitFor(what, check) {
    const limit = Date.now() + WAIT_LIMIT_MS;
    let last;
    for (;;) {
      last = await check();
      if (last) return last;
      if (Date.now() > limit) throw new Error('waited in vain for ' + what);
      await pause(100);
    }
  }

  /* A new tab showing url (a page). */
  async open(url) {
    const page = await this.browser.newPage();
    await page.goto(url, { waitUntil: 'load' });
    return page;
  }

  /* A new tab sent to url without waiting for a page: a list becomes a download. */
  async openDownload(url) {
    const page = await this.browser.newPage();
    await page.evaluate(target => { location.href = target; }, url);
    return page;
  }

  /* Waits until page shows the frame of its index-th embed; returns its place on the page. */
  async embedFrame(page, index = 0) {
    return this.waitFor('the frame of embed #' + index, async () => {
      const frames = await page.$$('iframe');
      return frames[index] ? frames[index].boundingBox() : null;
    });
  }

  /* Opens the Batch Download Window of the index-th embed of page as a user does: a click
   * (the browser's own, trusted) on the button in its frame. Neither driver reaches into an
   * extension's frame in both browsers, so a click that came before the frame was loaded
   * is made again once no window came of it. Returns the window, once built. */
  async openWindowFrom(page, listing, index = 0) {
    const wanted = 'batch_window.html?listing=' + encodeURIComponent(listing);
    const known = new Set(await Promise.all((await this.browser.pages()).map(p => p)));
    const fresh = () => findPage(this.browser, href => href.endsWith(wanted), known);
    for (let attempt = 0; ; attempt++) {
      const box = await this.embedFrame(page, index);
      await page.mouse.click(box.x + 60, box.y + 41);
      const limit = Date.now() + 5000;
      while (Date.now() < limit) {
        const found = await fresh();
        if (found) {
          await this.waitFor('the window of ' + listing + ' built', () =>
            found.evaluate(() => document.body.dataset.state || '').catch(() => ''));
          return found;
        }
        await pause(100);
      }
      if (attempt > 20) throw new Error('no window for ' + listing);
    }
  }

  /* The start page the extension opened for the list at url, once it read the list (or
   * failed to); null when a batch began without one (an extension of before the start
   * page: the tests then go on to show what it did). */
  async startPage(url) {
    const wanted = 'start.html?list=' + encodeURIComponent(url);
    const page = await this.waitFor('the start page of ' + url, async () =>
      (await findPage(this.browser, href => href.endsWith(wanted) && !this.decided.has(href))) ||
      (this.site && (await this.storage(this.site)).run ? 'no page' : null));
    if (page === 'no page') return null;
    await this.waitFor('the start page of ' + url + ' ready', () =>
      page.evaluate(() => document.body.dataset.state || '').catch(() => ''));
    return page;
  }

  /* Opens the list at url as a page's script does and presses Start (allowPrivate: ticks
   * the box first) or Cancel (cancel) on the start page; returns that page. */
  async openList(url, { allowPrivate = false, cancel = false } = {}) {
    await this.openDownload(url);
    const page = await this.startPage(url);
    if (page === null) return null;
    this.decided.add(await page.evaluate(() => location.href));
    await page.evaluate((allow, no) => {
      if (allow) document.getElementById('allow-private').click();
      document.getElementById(no ? 'cancel' : 'start').click();
    }, allowPrivate, cancel);
    return page;
  }

  /* The Batch Download Window the extension opened for listing, once built. */
  async batchWindow(listing) {
    const wanted = 'batch_window.html?listing=' + encodeURIComponent(listing);
    const page = await this.waitFor('the Batch Download Window of ' + listing,
      () => findPage(this.browser, href => href.endsWith(wanted)));
    await this.waitFor('the window of ' + listing + ' built', () =>
      page.evaluate(() => document.body.dataset.state || '').catch(() => ''));
    return page;
  }

  /* An extension page to read the extension's storage in: the window of the site's
   * observer listing, opened through its page /observe.html. */
  async observer(site) {
    if (this.observerPage && !this.observerPage.isClosed()) return this.observerPage;
    this.site = site;
    const page = await this.open(site.base + '/observe.html');
    // An extension of before the embeds' frames opened the window by itself: the tests
    // then still reach its storage (to see which of them it fails).
    const wanted = 'batch_window.html?listing=' + encodeURIComponent(site.base + '/observe/');
    const way = await this.waitFor('the observer\'s frame or window', async () =>
      (await page.$('iframe')) ? 'frame' : (await findPage(this.browser, href => href.endsWith(wanted))) ? 'window' : null);
    this.observerPage = way === 'frame' ? await this.openWindowFrom(page, site.base + '/observe/')
                                        : await this.batchWindow(site.base + '/observe/');
    return this.observerPage;
  }

  /* A page of the extension (name: its file, e.g. "popup.html") in a tab of its own,
   * opened by the observer, an extension page itself, as the extension opens its Batch
   * Download Window: both drivers reach a page opened so, where Firefox's may refuse to
   * be sent to one. */
  async extensionPage(site, name) {
    const page = await this.observer(site);
    await page.evaluate(file => ext.tabs.create({ url: ext.runtime.getURL(file) }), name);
    const found = await this.waitFor('the extension page ' + name, () =>
      findPage(this.browser, href => href.split(/[?#]/)[0].endsWith('/' + name)));
    await this.waitFor(name + ' loaded', () =>
      found.evaluate(() => document.readyState === 'complete').catch(() => false));
    return found;
  }

  async storage(site) {
    const page = await this.observer(site);
    return page.evaluate(() => ext.storage.local.get(null));
  }

  async setStorage(site, values) {
    const page = await this.observer(site);
    await page.evaluate(v => ext.storage.local.set(v), values);
  }

  /* The activity log's lines as stored, each behind its time stamp. */
  static stampedLogOf(state) {
    const meta = state.logMeta || { first: 0, last: -1 };
    const lines = [];
    for (let n = meta.first; n <= meta.last; n++) lines.push(...(state['log:' + n] || []));
    return lines;
  }

  /* The activity log's lines, their stamps cut off. */
  static logOf(state) {
    return Session.stampedLogOf(state).map(line => line.replace(/^\d+\/\d\d\/\d+ \d+:\d\d:\d\d /, ''));
  }

  /* Waits until the log holds every one of texts (after the log's first `from` lines),
   * and returns the whole log. */
  async waitForLog(site, texts, from = 0) {
    return this.waitFor('log lines ' + JSON.stringify(texts), async () => {
      const log = Session.logOf(await this.storage(site));
      const recent = log.slice(from);
      return texts.every(text => recent.includes(text)) ? log : null;
    });
  }
}

module.exports = { Session, EXTENSION_DIR, REPO, findPage, pause };
