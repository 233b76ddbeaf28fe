/* background.js - the extension's background (Chromium: its service worker; Firefox: its
 * event page, which loads the other scripts itself): every listener registered at once at
 * start, as a background woken by an event must find them, and the messages of the
 * extension's own pages answered. Only the pages named below may change the queue or start
 * a batch; a content script may only ask for a Batch Download Window. */
'use strict';
if (typeof importScripts === 'function')
  importScripts('velmorin_core.js', 'ext_api.js', 'core_loader.js', 'store.js', 'reports.js',
                'batch_runner.js');

var LIST_TYPE = 'application/tvn';
var QUEUE_LABEL = 'The Batch Download Queue';   /* what the queue is called in messages */

function isListType(mime) {
  return (mime || '').split(';')[0].trim().toLowerCase() === LIST_TYPE;
}

/* Fetches a list or listing from url as the user's browser would (its cookies). Returns
 * its bytes, or null after telling that it did not arrive whole (what: "list"/"listing"). */
async function fetchWhole(url, what) {
  try {
    const answer = await fetch(url, { credentials: 'include', cache: 'no-store' });
    if (answer.ok) return new Uint8Array(await answer.arrayBuffer());
  } catch (error) { /* told below */ }
  await serial(() => report('LIST_CUT', [url, what]));
  return null;
}

/* List mode: a document of the list type became a download. The browser's own download
 * is taken back (cancelled, or its file removed when it completed already, and erased: no
 * list file is left in the download folder) and the list is read from its address. */
async function takeList(item) {
  try { await ext.downloads.cancel(item.id); } catch (error) { /* ended already */ }
  const [now] = await ext.downloads.search({ id: item.id });
  if (now && now.state === 'complete') {
    try { await ext.downloads.removeFile(item.id); } catch (error) { /* no file */ }
  }
  try { await ext.downloads.erase({ id: item.id }); } catch (error) { /* gone */ }
  const url = item.finalUrl || item.url;
  const bytes = await fetchWhole(url, 'list');
  if (bytes) await serial(() => startBatch(bytes, url, url, false));
}

ext.downloads.onCreated.addListener(item => {
  if (item.byExtensionId === ext.runtime.id) return;     /* one of the batch's own */
  if (isListType(item.mime)) takeList(item);
});

ext.downloads.onChanged.addListener(onDownloadChanged);

function pageUrl(name) { return ext.runtime.getURL(name); }

/* Whether a message comes from the extension's own page name (not a content script,
 * whose sender is the web page it runs in). */
function fromPage(sender, name) {
  return sender.id === ext.runtime.id && typeof sender.url === 'string' &&
         sender.url.split(/[?#]/)[0] === pageUrl(name);
}

/* ADD TO BATCH: appends each address, in the order the boxes were ticked, unless the
 * queue lists it already; tells how many were added. Refused whole while a batch runs. */
async function addToQueue(names) {
  if (await getRun()) {
    await report('ADD_WHILE_RUNNING', [names.length]);
    return;
  }
  const core = await getCore();
  let queue = await getQueue();
  let added = 0;
  for (const name of names) {
    if (typeof name !== 'string') continue;
    const answer = core.appendToQueue(binaryToBytes(queue), name);
    if (answer.verdict === 'added') { queue = bytesToBinary(answer.queue); added++; }
    else if (answer.verdict === 'refused') await report('NOT_QUEUED', [name]);
    else if (answer.verdict === 'queue-is-page') {
      await report('ADD_QUEUE_IS_PAGE', [QUEUE_LABEL, names.length - added]);
      break;
    } else if (answer.verdict === 'queue-too-new') {
      await report('ADD_QUEUE_TOO_NEW', [QUEUE_LABEL, answer.version, names.length - added]);
      break;
    }
  }
  await setQueue(queue);
  await report(added ? 'ADDED' : 'NOTHING', added ? [added] : []);
}

async function downloadQueue() {
  const queue = await getQueue();
  if (queue === '') {
    if (await getRun()) await report('BATCH_RUNNING', []);
    else await report('QUEUE_EMPTY', []);
    return;
  }
  await startBatch(binaryToBytes(queue), QUEUE_LABEL, QUEUE_LABEL, true);
}

/* A folder name for the options page: each of its parts, split at "/", must be a name the
 * core would store a file under (not empty, no "..", no device name, nothing unsafe).
 * Returns the folder with "/" between its parts, or null. */
async function checkedFolder(text) {
  const core = await getCore();
  const parts = String(text).split(/[/\\]/);
  for (const part of parts) {
    if (core.localName(part, '').verdict !== 'ok' || part.trim() !== part) return null;
  }
  return parts.join('/');
}

ext.runtime.onMessage.addListener((message, sender, answer) => {
  const work = (async () => {
    switch (message && message.type) {
    case 'open-window':          /* a content script found a listing embed */
      if (!sender.tab || typeof message.listing !== 'string' ||
          entryAddress(message.listing, sender.tab.url || '') === null) return false;
      await ext.tabs.create({ url: pageUrl('batch_window.html') + '?listing=' +
                                   encodeURIComponent(message.listing) });
      return true;
    case 'add':
      if (!fromPage(sender, 'batch_window.html') || !Array.isArray(message.names)) return false;
      await serial(() => addToQueue(message.names));
      return true;
    case 'download':
      if (!fromPage(sender, 'batch_window.html')) return false;
      await serial(downloadQueue);
      return true;
    case 'listing-failed':
      if (!fromPage(sender, 'batch_window.html')) return false;
      await serial(() => report('LIST_CUT', [String(message.listing), 'listing']));
      return true;
    case 'clear-queue':
      if (!fromPage(sender, 'popup.html')) return false;
      await serial(() => setQueue(''));
      return true;
    case 'set-folder': {
      if (!fromPage(sender, 'options.html')) return false;
      const folder = await checkedFolder(message.folder);
      if (folder === null) return false;
      await setSettings({ folder });
      return folder;
    }
    default:
      return false;
    }
  })();
  work.then(answer, error => answer({ error: String(error) }));
  return true;
});

/* A background started again (woken, or the browser restarted) with a batch still under
 * way looks at it at once and keeps looking. */
serial(async () => { if (await getRun()) { startTicking(); await checkCurrent(); } });
