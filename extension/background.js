/* background.js - the extension's background (Chromium: its service worker; Firefox: its
 * event page, which loads the other scripts itself): every listener registered at once at
 * start, as a background woken by an event must find them, and the messages of the
 * extension's own pages answered. Only the pages named below may change the queue or start
 * a batch; a content script may ask for nothing. */
'use strict';
if (typeof importScripts === 'function')
  importScripts('velmorin_core.js', 'ext_api.js', 'core_loader.js', 'store.js', 'reports.js',
                'addresses.js', 'fetch_list.js', 'batch_runner.js');

var LIST_TYPE = 'application/tvn';
var QUEUE_LABEL = 'The Batch Download Queue';   /* what the queue is called in messages */

function isListType(mime) {
  return (mime || '').split(';')[0].trim().toLowerCase() === LIST_TYPE;
}

/* List mode: a document of the list type became a download. The browser's own download
 * is taken back (cancelled, or its file removed when it completed already, and erased: no
 * list file is left in the download folder) and the start page opened for its address:
 * that page fetches the list, says what it holds and starts the batch only when the user
 * presses its button. */
async function takeList(item) {
  try { await ext.downloads.cancel(item.id); } catch (error) { /* ended already */ }
  const [now] = await ext.downloads.search({ id: item.id });
  if (now && now.state === 'complete') {
    try { await ext.downloads.removeFile(item.id); } catch (error) { /* no file */ }
  }
  try { await ext.downloads.erase({ id: item.id }); } catch (error) { /* gone */ }
  const url = item.finalUrl || item.url;
  await ext.tabs.create({ url: pageUrl('start.html') + '?list=' + encodeURIComponent(url) });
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

/* Whether a message comes from the frame page status_frame.html, at its own address or
 * (Chromium) the dynamic one pages see; a content script's sender is a web page. */
function fromFrame(sender) {
  if (sender.id !== ext.runtime.id || typeof sender.url !== 'string') return false;
  try {
    const url = new URL(sender.url);
    return /^(chrome|moz)-extension:$/.test(url.protocol) && url.pathname === '/status_frame.html';
  } catch (error) {
    return false;
  }
}

/* text as an http(s) address in the form the browser sends it, or null. */
function webAddressOf(text) {
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch (error) {
    return null;
  }
}

/* The listing a Batch Download Window shows (its "?listing="), from the message's sender. */
function windowListing(sender) {
  return new URL(sender.url).searchParams.get('listing') || '';
}

/* ADD TO BATCH: appends each address, in the order the boxes were ticked, unless the
 * queue lists it already; tells how many were added. Refused whole while a batch runs.
 * An address with credentials, or one on this machine or a private network from a listing
 * that is not, is refused and told. */
async function addToQueue(names, listing) {
  if (await getRun()) {
    await report('ADD_WHILE_RUNNING', [names.length]);
    return;
  }
  const core = await getCore();
  let queue = await getQueue();
  let added = 0;
  for (let name of names) {
    if (typeof name !== 'string') continue;
    if (/[^\x00-\xFF]/.test(name)) {
      /* A character the queue's bytes cannot hold (a listing's "&#8364;"): the address as
       * the browser would send it (UTF-8, percent-encoded), or told and skipped. */
      name = webAddressOf(name);
      if (name === null || /[^\x00-\x7F]/.test(name)) {
        await report('NOT_ENCODABLE', []);
        continue;
      }
    }
    const address = entryAddress(name, null);
    if (address !== null && hasCredentials(address)) {
      await report('CREDENTIALS_REFUSED', [withoutCredentials(address)]);
      continue;
    }
    if (address !== null && isPrivateAddress(address) && !isPrivateAddress(listing)) {
      await report('PRIVATE_REFUSED', [address, listing]);
      continue;
    }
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
 * core would store a file under (not empty, no "..", no device name, nothing unsafe), must
 * not start with a dot (a hidden folder), end in a dot or a blank (Windows drops them, so
 * every name under it would be refused) or be longer than a file system allows (255).
 * Returns { folder } with "/" between its parts, or { why } (why it is refused). */
var FOLDER_PART_CHARS = 255;

async function checkedFolder(text) {
  const core = await getCore();
  const parts = String(text).split(/[/\\]/);
  for (const part of parts) {
    if (part === '') return { why: 'an empty part' };
    if (part.length > FOLDER_PART_CHARS) return { why: 'a part longer than ' + FOLDER_PART_CHARS + ' characters' };
    if (part.startsWith('.')) return { why: 'a part that starts with a dot: "' + part + '"' };
    if (/[. ]$/.test(part)) return { why: 'a part that ends in a dot or a blank: "' + part + '"' };
    if (part.trim() !== part) return { why: 'a part that starts with a blank: "' + part + '"' };
    if (core.localName(part, '').verdict !== 'ok') return { why: 'a name no file can have: "' + part + '"' };
  }
  return { folder: parts.join('/') };
}

ext.runtime.onMessage.addListener((message, sender, answer) => {
  const work = (async () => {
    switch (message && message.type) {
    case 'open-window':          /* a click in a frame of an embed (status_frame.js) */
      if (!fromFrame(sender) || typeof message.listing !== 'string' ||
          entryAddress(message.listing, null) === null) return false;
      await ext.tabs.create({ url: pageUrl('batch_window.html') + '?listing=' + encodeURIComponent(message.listing) });
      return true;
    case 'start-list': {        /* the start page's Start: the list it fetched */
      if (!fromPage(sender, 'start.html') || typeof message.list !== 'string' ||
          typeof message.bytes !== 'string') return false;
      if (message.bytes.length > LIST_BYTES_LIMIT) {
        await serial(() => report('LIST_TOO_BIG', [message.list, 'list', LIST_BYTES_LIMIT]));
        return false;
      }
      await serial(() => guarded(() => startBatch(binaryToBytes(message.bytes), message.list, message.list,
                                                  false, message.allowPrivate === true)));
      return true;
    }
    case 'cancel-list':
      if (!fromPage(sender, 'start.html') || typeof message.list !== 'string') return false;
      await serial(() => report('LIST_CANCELLED', [message.list]));
      return true;
    case 'list-failed':          /* the start page or the window could not fetch it */
      if (!(fromPage(sender, 'start.html') || fromPage(sender, 'batch_window.html')) ||
          typeof message.url !== 'string') return false;
      if (message.failure === 'too-big')
        await serial(() => report('LIST_TOO_BIG', [message.url, message.what === 'list' ? 'list' : 'listing',
                                                   LIST_BYTES_LIMIT]));
      else await serial(() => report('LIST_CUT', [message.url, message.what === 'list' ? 'list' : 'listing']));
      return true;
    case 'add':
      if (!fromPage(sender, 'batch_window.html') || !Array.isArray(message.names)) return false;
      await serial(() => addToQueue(message.names, windowListing(sender)));
      return true;
    case 'download':
      if (!fromPage(sender, 'batch_window.html')) return false;
      await serial(() => guarded(async () => {
        const running = await getRun();
        await downloadQueue();
        const run = await getRun();
        /* The window that started the batch: closing it stops the batch. */
        if (run && run !== running && sender.tab) { run.windowTab = sender.tab.id; await setRun(run); }
      }));
      return true;
    case 'stop':
    case 'pause':
    case 'resume':
      if (!fromPage(sender, 'popup.html') && !fromPage(sender, 'batch_window.html')) return false;
      await serial(() => guarded(() => message.type === 'stop' ? stopBatch('STOPPED')
                                                               : pauseBatch(message.type === 'pause')));
      return true;
    case 'clear-log':
      if (!fromPage(sender, 'popup.html')) return false;
      await serial(clearLog);
      return true;
    case 'clear-queue':
      if (!fromPage(sender, 'popup.html')) return false;
      await serial(() => setQueue(''));
      return true;
    case 'set-folder': {
      if (!fromPage(sender, 'options.html')) return false;
      const checked = await checkedFolder(message.folder);
      if (checked.folder === undefined) return { refused: checked.why };
      await setSettings({ folder: checked.folder });
      return checked.folder;
    }
    default:
      return false;
    }
  })();
  work.then(answer, error => answer({ error: String(error) }));
  return true;
});

/* The log written by another hand (an older version's layout, a restored profile): read
 * afresh at the next line. */
ext.storage.onChanged.addListener(changes => {
  if (changes.logMeta && logLoaded &&
      JSON.stringify(changes.logMeta.newValue) !== JSON.stringify(logLoaded.meta)) logLoaded = null;
});

/* Closing the Batch Download Window that started a batch stops it. */
ext.tabs.onRemoved.addListener(tabId => serial(async () => {
  const run = await getRun();
  if (run && run.windowTab === tabId) await guarded(() => stopBatch('BATCH_STOPPED'));
}));

/* A background woken after an idle stop goes on with its batch at once. One started afresh
 * (storage.session is empty: the extension was enabled again, reloaded or updated) holds
 * the batch and shows it with Resume: nothing starts again without the user. */
async function wakeUp() {
  const run = await getRun();
  const session = ext.storage.session;
  const { alive } = session ? await session.get('alive') : { alive: 'no session storage' };
  sessionMark = alive || String(Date.now()) + '-' + Math.random().toString(36).slice(2);
  if (!alive) await session.set({ alive: sessionMark });
  if (!run) return;
  if (!alive && !run.paused) {
    run.paused = true;
    run.held = true;
    await setRun(run);
    await report('HELD', [run.current ? run.current.ordinal : Math.min(run.next + 1, run.total), run.total]);
    if (run.current) {
      try { await ext.downloads.pause(run.current.downloadId); } catch (error) { /* ended */ }
    }
  }
  startTicking();
  await checkCurrent();
}
serial(() => guarded(wakeUp));

/* The browser started (not the extension enabled): a batch held by wakeUp goes on. */
ext.runtime.onStartup.addListener(() => serial(async () => {
  const run = await getRun();
  if (run && run.held) await guarded(() => pauseBatch(false));
}));
