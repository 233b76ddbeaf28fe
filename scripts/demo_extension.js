/* demo_extension.js - the browser extension at work in headless Chromium (run by
 * scripts/demo_extension.sh, which makes the demo's site first): the site's list opened in
 * list mode, then its listing page, whose embed opens the Batch Download Window: boxes 1, 3
 * and 4 ticked, ADD TO BATCH, BATCH DOWNLOAD. Prints the files stored (compared with the
 * site's) and the activity log; saves pictures of the window and of the popup.
 *   node scripts/demo_extension.js SITE_DIR OUT_DIR    (the site served on 127.0.0.1:PORT,
 *   PORT read from SITE_DIR/port: the site's pages name it) */
'use strict';
const fs = require('fs');
const path = require('path');
const { Session } = require('../tests/extension/browser_session');
const { startSite } = require('../tests/extension/site_server');

async function main() {
  const [siteDir, out] = process.argv.slice(2);
  // The page the demo reads the extension's state in: a window of its own, of an empty listing.
  fs.mkdirSync(path.join(siteDir, 'observe'), { recursive: true });
  fs.writeFileSync(path.join(siteDir, 'observe.html'),
                   '<html><body><embed type="application/tvn" URL="/observe/"></embed></body></html>');
  fs.writeFileSync(path.join(siteDir, 'observe', 'index.html'),
                   '<html><body>\n<embed type="application/tvn"></embed>\n</BODY></html>\n');
  const site = await startSite(siteDir, Number(fs.readFileSync(path.join(siteDir, 'port'), 'utf8')));
  const downloads = path.join(out, 'downloads');
  const session = await new Session('chromium', path.join(out, 'profile'), downloads).start();
  const folder = path.join(downloads, 'download');
  const log = async () => Session.logOf(await session.storage(site));
  const waitForEnd = async from => session.waitFor('the end of the batch', async () => {
    const state = await session.storage(site);
    return !state.run && Session.logOf(state).length > from + 1;
  });
  const show = title => {
    console.log('-- ' + title + ': ' + folder);
    for (const name of fs.existsSync(folder) ? fs.readdirSync(folder).sort() : []) {
      const mine = fs.readFileSync(path.join(folder, name));
      const source = fs.readdirSync(path.join(siteDir, 'files')).find(n => n.toUpperCase() === name);
      const same = source && fs.readFileSync(path.join(siteDir, 'files', source)).equals(mine);
      console.log('  ' + name.padEnd(12) + String(mine.length).padStart(8) + ' bytes' +
                  (same ? '  same bytes as /files/' + source : ''));
    }
  };
  try {
    await session.observer(site);
    console.log('== list mode: ' + site.base + '/lists/sample.tvn');
    let from = (await log()).length;
    await session.openDownload(site.base + '/lists/sample.tvn');
    const start = await session.startPage(site.base + '/lists/sample.tvn');
    await start.setViewport({ width: 800, height: 420 });
    await start.screenshot({ path: path.join(out, 'start_page.png') });
    session.decided.add(await start.evaluate(() => location.href));
    await start.evaluate(() => document.getElementById('start').click());
    await waitForEnd(from);
    for (const line of (await log()).slice(from)) console.log('  log: ' + line);
    show('download folder after the list');

    console.log('\n== page mode: ' + site.base + '/files/ (boxes 1, 3 and 4 ticked, ADD TO BATCH, BATCH DOWNLOAD)');
    from = (await log()).length;
    const page = await session.open(site.base + '/files/');
    const window = await session.openWindowFrom(page, site.base + '/files/');
    await window.setViewport({ width: 800, height: 420 });
    await window.evaluate(() => {
      const boxes = document.querySelectorAll('input[type=checkbox]');
      for (const n of [0, 2, 3]) boxes[n].click();
      document.querySelector('input[type=button][value="ADD TO BATCH"]').click();
    });
    await session.waitFor('ADD TO BATCH told', async () => (await log()).length > from);
    await window.evaluate(() => document.querySelector('input[type=button][value="BATCH DOWNLOAD"]').click());
    await waitForEnd(from + 1);
    for (const line of (await log()).slice(from)) console.log('  log: ' + line);
    show('download folder after the window');
    await window.screenshot({ path: path.join(out, 'batch_window.png') });
    await page.screenshot({ path: path.join(out, 'listing_page.png') });
    const popupUrl = (await window.evaluate(() => location.origin)) + '/popup.html';
    const popup = await session.browser.newPage();
    await popup.setViewport({ width: 740, height: 620 });
    await popup.goto(popupUrl);
    await session.waitFor('the popup filled', () => popup.evaluate(() => document.getElementById('log').textContent.length > 0));
    await popup.screenshot({ path: path.join(out, 'popup.png') });
    console.log('\npictures: ' + ['start_page.png', 'batch_window.png', 'listing_page.png', 'popup.png'].map(n => path.join(out, n)).join(', '));
  } finally {
    await session.close();
    await site.close();
  }
}

main().catch(error => { console.error(error); process.exit(1); });
