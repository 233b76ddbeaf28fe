/* batch_runner.js - the batch: a list (list mode) or the Batch Download Queue (BATCH
 * DOWNLOAD) read by the core, its entries handed to the browser's downloads one at a time
 * into "<folder>/<local name>" under the browser's download folder.
 *
 * States, kept in storage.local "run" (store.js) so that a stopped background or a
 * restarted browser goes on where it was:
 *   idle           run is null
 *   examining      run.current null: fetchNext() reads entries from run.next, telling each
 *                  skipped one, until one is handed to the browser or the list ends
 *   fetching k     run.current = { downloadId, ordinal k, entry, url, name, lastBytes,
 *                  lastChange }: the browser downloads entry k; checkCurrent() (on every
 *                  change the browser reports, and once a second while it runs) moves on when
 *                  it completed, was interrupted, vanished or stalled
 *   done           the end told (END_OF_QUEUE), the queue emptied when it was the source,
 *                  run null again
 * A file of an entry is stored under its final name only when the browser completed it (the
 * browser writes to a temporary name until then); an interrupted one is cancelled, which
 * removes its temporary file, and erased from the browser's list. */
'use strict';
var TICK_MS = 1000;            /* how often a running download is looked at besides events */

var ticking = null;
var sessionMark = null;        /* this run of the extension (storage.session "alive", wakeUp) */

/* The address a list entry asks for: its bytes above 0x7E and below 0x21 percent-encoded,
 * resolved against the list's own address (base; null for the queue, whose entries are
 * whole addresses). Returns null for anything the downloads can
 * not fetch as a file (javascript:, data:, file:, unparsable). */
function entryAddress(text, base) {
  let escaped = '';
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    escaped += code < 0x21 || code > 0x7E ? '%' + code.toString(16).toUpperCase().padStart(2, '0')
                                          : text[i];
  }
  try {
    const url = base ? new URL(escaped, base) : new URL(escaped);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch (error) {
    return null;
  }
}

function regexQuote(text) { return text.replace(/[\\^$.*+?()[\]{}|]/g, '\\$&'); }

/* The expression a download's absolute file name matches when it is "<folder>/<name>"
 * under the download folder, whichever separator the system uses. */
function storedNamePattern(name) {
  return '[/\\\\]' + name.split('/').map(regexQuote).join('[/\\\\]') + '$';
}

/* Returns whether the browser holds a completed download whose file still exists under
 * name (relative to its download folder). */
async function storedFileExists(name) {
  const found = await ext.downloads.search({ filenameRegex: storedNamePattern(name),
                                             state: 'complete', exists: true });
  return found.some(item => item.exists !== false);
}

/* Starts a batch over the list text bytes (a list from listUrl, or the queue when
 * fromQueue). Tells why when it cannot start: a batch is running, the list is a web page or
 * too new. allowPrivate: the user allowed addresses on this machine and private networks.
 * Call inside serial(). */
async function startBatch(bytes, listUrl, label, fromQueue, allowPrivate) {
  if (await getRun()) {
    await report(fromQueue ? 'BATCH_RUNNING' : 'DOC_REFUSED', fromQueue ? [] : [listUrl]);
    return;
  }
  const core = await getCore();
  const list = core.readList(bytes, { entryLimit: ENTRY_TEXT_LIMIT });
  if (list.refusal && list.refusal.reason === 'web-page') {
    await report('QUEUE_IS_PAGE', [label]);
    return;
  }
  if (list.refusal) {
    await report('QUEUE_TOO_NEW', [label, list.refusal.version]);
    return;
  }
  if (list.linesAfterMark > 0) await report('LIST_ENDS_AT_MARK', [label, list.linesAfterMark]);
  const settings = await getSettings();
  /* The queue's entries were checked as they were added (addToQueue). */
  const run = { base: fromQueue ? null : listUrl, fromQueue, folder: settings.folder, stallSeconds: settings.stallSeconds,
                allowPrivate: fromQueue || !!allowPrivate, basePrivate: !fromQueue && isPrivateAddress(listUrl),
                entries: list.entries, total: list.entries.length, next: 0,
                bytes: bytes.length, current: null };
  await forgetStored();
  await setRun(run, true);
  await report('SELECTED', [run.total]);
  await fetchNext(run);
}

/* Why entry (of local name ln, at address) is skipped before the disk is looked at: a
 * message name and its values, or null. run gives the list's address (base), whether it
 * is on this machine or a private network itself (basePrivate) and whether the user allowed
 * such addresses (allowPrivate). Used by the batch and by the start page's count. */
function entryRefusal(core, run, entry, address, ln) {
  if (entry.kind === 'too-long') return ['ENTRY_TOO_LONG', [ENTRY_TEXT_LIMIT, entry.text]];
  if (entry.kind === 'nul') return ['ENTRY_NUL', [entry.text]];
  if (entry.kind === 'empty') return ['EMPTY_ENTRY', []];
  if (ln.verdict === 'too-long') return ['NAME_TOO_LONG', [entry.text]];
  if (ln.verdict === 'empty') return ['NO_FILE_NAME', [entry.text]];
  if (ln.verdict !== 'ok') return ['UNSAFE_NAME', [entry.text]];
  if (address === null) return ['NOT_FETCHABLE', [entry.text]];
  if (hasCredentials(address)) return ['CREDENTIALS_REFUSED', [withoutCredentials(address)]];
  if (!run.allowPrivate && !run.basePrivate && isPrivateAddress(address))
    return ['PRIVATE_REFUSED', [address, run.base]];
  return null;
}

/* A name the core gave as bytes (one character each; it keeps "%XX" escapes as they
 * stand, as the plug-in stores them), with its UTF-8 read as the characters the server
 * meant: raw UTF-8 bytes, and escapes of bytes from 0x80 up that form UTF-8
 * ("caf%C3%A9.txt" -> "CAFé.TXT"; the plug-in upper-cases ASCII letters only). Escapes of
 * ASCII ("%2F", "%2E") stay as they stand, so no separator or dot is made here; a run that
 * is no UTF-8, or gives a control or format character (such as a right-to-left mark that
 * would disguise the name's extension), stays as it was. */
function realName(binary) {
  const decode = bytes => {
    try {
      const text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
      return /[\p{C}]/u.test(text) ? null : text;
    } catch (error) {
      return null;
    }
  };
  const raw = /[\x80-\xFF]/.test(binary) ? decode(binaryToBytes(binary)) : binary;
  const name = raw === null ? binary : raw;
  return name.replace(/(?:%[89A-Fa-f][0-9A-Fa-f])+/g, run => {
    const bytes = Uint8Array.from(run.slice(1).split('%'), hex => parseInt(hex, 16));
    const text = decode(bytes);
    return text === null ? run : text;
  });
}

/* The local name and address of entry in run: { ln, address }. */
function entryTarget(core, run, entry) {
  if (entry.kind !== 'url') return { ln: { verdict: 'empty', name: '' }, address: null };
  const ln = core.localName(entry.text, run.folder + '/');
  return { ln: { verdict: ln.verdict, name: realName(ln.name) }, address: entryAddress(entry.text, run.base) };
}

/* Tells why entry (of kind and local name ln) is skipped and returns true, or returns false
 * when it is to be fetched. */
async function skipEntry(run, entry, address, ln) {
  const tell = async (name, args) => { await report(name, args); return true; };
  const refusal = entryRefusal(await getCore(), run, entry, address, ln);
  if (refusal !== null) return tell(refusal[0], refusal[1]);
  const earlier = await storedEntry(ln.name);
  if (earlier !== undefined) {
    if (earlier === entry.text) await report('LISTED_TWICE', [entry.text, ln.name]);
    else await report('NAME_TAKEN', [ln.name, earlier, entry.text]);
    return true;
  }
  if (await storedFileExists(ln.name)) return tell('EXISTS', [ln.name]);
  return false;
}

/* Examines entries from run.next until one is handed to the browser (run saved with it as
 * current) or the list ends (told; the queue emptied when it was the source; run cleared). */
async function fetchNext(run) {
  const core = await getCore();
  if (run.paused) { await setRun(run); return; }
  while (run.next < run.entries.length) {
    const entry = run.entries[run.next++];
    const ordinal = run.next;
    await showProgress(ordinal - 1, run.total);
    const { ln, address } = entryTarget(core, run, entry);
    if (await skipEntry(run, entry, address, ln)) continue;
    let downloadId;
    try {
      downloadId = await ext.downloads.download({ url: address, filename: ln.name,
                                                  conflictAction: 'uniquify', saveAs: false });
    } catch (error) {
      /* The browser refuses a name it will not store (Chromium: any ".." in it). */
      if (/filename/i.test(String(error && error.message))) await report('UNSAFE_NAME', [entry.text]);
      else await report('FAILED_OTHER', [address]);
      continue;
    }
    run.current = { downloadId, ordinal, entry: entry.text, url: address, name: ln.name,
                    lastBytes: -1, lastChange: Date.now(), session: sessionMark,
                    again: run.again === ordinal };
    await setRun(run);
    await report('DOWNLOADING', [ordinal, run.total, ln.name]);
    startTicking();
    return;
  }
  await report('END_OF_QUEUE', [run.total, run.bytes]);
  if (run.fromQueue) await setQueue('');
  await showProgress(0, 0);   /* before the run goes: a batch seen ended shows no share */
  await setRun(null);
  await forgetStored();
}

/* The message for a download the browser interrupted, by its reason. */
function failureMessage(error) {
  if (/^(NETWORK_|SERVER_)/.test(error || '')) return 'FAILED_NETWORK';
  if (/^USER_/.test(error || '')) return 'FAILED_USER';
  if (/^FILE_/.test(error || '')) return 'NOT_STORED';
  return 'FAILED_OTHER';
}

/* Removes a download that did not end as the entry's file: cancelled (its temporary file
 * goes), its file removed when one was completed under another name, erased from the list. */
async function discardDownload(id, completed) {
  try { if (completed) await ext.downloads.removeFile(id); else await ext.downloads.cancel(id); }
  catch (error) { /* gone already */ }
  try { await ext.downloads.erase({ id }); } catch (error) { /* gone already */ }
}

/* Removes what a download of name cut by a browser restart left under another id (Firefox
 * numbers its downloads afresh and keeps a placeholder under the final name until one
 * completes): every such download not completed is cancelled and erased. */
async function discardLeftOver(name) {
  const found = await ext.downloads.search({ filenameRegex: storedNamePattern(name) });
  for (const item of found) if (item.state !== 'complete') await discardDownload(item.id, false);
}

function endsWithName(filename, name) {
  return new RegExp(storedNamePattern(name)).test(filename || '');
}

/* Whether filename is name made unique by the browser because a file held name already:
 * a number in brackets before an extension, or at the end: "A (1).ZIP" (Chromium),
 * "A(1).ZIP" (Firefox), "A (1).TAR.GZ" (a double extension kept whole). Any other name is
 * one the browser chose because it would not store name. */
function isUniquified(filename, name) {
  const slash = name.lastIndexOf('/');
  const folder = name.slice(0, slash + 1).split('/').filter(Boolean);
  const last = name.slice(slash + 1);
  const spots = [last.length];
  for (let i = 1; i < last.length; i++) if (last[i] === '.') spots.push(i);
  const forms = spots.map(i => regexQuote(last.slice(0, i)) + ' ?\\(\\d+\\)' + regexQuote(last.slice(i)));
  const pattern = '[/\\\\]' + folder.map(part => regexQuote(part) + '[/\\\\]').join('') +
                  '(?:' + forms.join('|') + ')$';
  return new RegExp(pattern).test(filename || '');
}

/* Looks at the running batch's download and moves on when it has ended: completed under
 * its own name (stored), completed under another (that copy is removed: a name made unique
 * means a file was there after all, kept and told as existing; any other name means the
 * browser would not store the entry's name, told as unsafe), interrupted, vanished or
 * without a byte for run.stallSeconds (cancelled, told). Call inside serial(). */
async function checkCurrent() {
  const run = await getRun();
  if (!run) { stopTicking(); return; }
  if (!run.current) { await fetchNext(run); return; }
  const current = run.current;
  const [item] = await ext.downloads.search({ id: current.downloadId });
  let failure = null;
  const before = current.session !== sessionMark;    /* begun before the browser restarted */
  if ((!item && before) ||
      (item && item.state === 'interrupted' && !item.paused && /SHUTDOWN|CRASH/.test(item.error || ''))) {
    /* The browser ended (or the extension was started again) while this file was on its
     * way: its download is gone or was cut by the shutdown. Fetched again, not told as a
     * failure of the user's or the network's. */
    if (item) await discardDownload(item.id, false);
    else await discardLeftOver(current.name);
    run.next = current.ordinal - 1;
    run.current = null;
    run.again = current.ordinal;
    await setRun(run);
    await fetchNext(run);
    return;
  }
  if (!item) {
    failure = 'FAILED_OTHER';
  } else if (item.state === 'complete') {
    if (endsWithName(item.filename, current.name)) {
      await noteStored(current.name, current.entry);
      run.bytes += Math.max(item.bytesReceived || 0, item.fileSize || 0);
    } else if (current.again && isUniquified(item.filename, current.name)) {
      /* Fetched again after a restart, and the name is held by what the cut download left
       * there (Firefox keeps an empty placeholder the extension cannot remove): the whole
       * file is kept under the browser's name, and the user told. */
      const stored = item.filename.split(/[/\\]/).pop();
      await noteStored(current.name, current.entry);
      run.bytes += Math.max(item.bytesReceived || 0, item.fileSize || 0);
      await report('KEPT_BESIDE', [stored, current.name]);
    } else {
      await discardDownload(item.id, true);
      if (isUniquified(item.filename, current.name)) await report('EXISTS', [current.name]);
      else await report('UNSAFE_NAME', [current.entry]);
    }
  } else if (item.paused || (item.state !== 'interrupted' && (run.paused ||
             (item.danger && item.danger !== 'safe' && item.danger !== 'accepted')))) {
    /* Paused (by Pause, or in the browser's own list: Firefox calls a paused download
     * interrupted) or held at the browser's question about a dangerous file: waiting for
     * the user, never a stall nor a failure. The time it was last seen waiting is kept. */
    current.lastChange = Date.now();
    await setRun(run);
    return;
  } else if (item.state === 'interrupted') {
    failure = failureMessage(item.error);
    await discardDownload(item.id, false);
  } else if (item.bytesReceived !== current.lastBytes) {
    current.lastBytes = item.bytesReceived;
    current.lastChange = Date.now();
    await setRun(run);
    return;
  } else if (Date.now() - current.lastChange < run.stallSeconds * 1000) {
    return;
  } else {
    failure = 'FAILED_NETWORK';
    await discardDownload(item.id, false);
  }
  if (failure) await report(failure, [current.url]);
  run.current = null;
  await setRun(run);
  await fetchNext(run);
}

function startTicking() {
  if (ticking === null) ticking = setInterval(() => serial(() => guarded(checkCurrent)), TICK_MS);
}

function stopTicking() {
  if (ticking !== null) clearInterval(ticking);
  ticking = null;
}

/* The running batch's download changed state (or was erased, or its file's existence
 * changed): look at it. Its progress is looked at by the ticks. */
function onDownloadChanged(delta) {
  if (!delta.state && !delta.error && !delta.exists) return;
  serial(async () => {
    const run = await getRun();
    if (run && run.current && run.current.downloadId === delta.id) await guarded(checkCurrent);
  });
}

/* Stop: the running batch ends now. The download under way is cancelled (the browser
 * removes its temporary file; a file it completed already counts as stored), no further
 * entry is fetched, the log tells how many were not, and for the queue the entries not
 * fetched stay in it. why: the message that tells it (STOPPED, or BATCH_STOPPED when the
 * window that started the batch was closed). Call inside serial(). */
async function stopBatch(why) {
  const run = await getRun();
  if (!run) return;
  let firstLeft = run.next;
  if (run.current) {
    const [item] = await ext.downloads.search({ id: run.current.downloadId });
    if (item && item.state === 'complete' && endsWithName(item.filename, run.current.name)) {
      await noteStored(run.current.name, run.current.entry);
    } else {
      await discardDownload(run.current.downloadId, !!item && item.state === 'complete');
      firstLeft = run.current.ordinal - 1;
    }
  }
  const left = run.entries.slice(firstLeft);
  if (run.fromQueue) {
    const core = await getCore();
    let queue = '';
    for (const entry of left) {
      const answer = core.appendToQueue(binaryToBytes(queue), entry.text);
      if (answer.verdict === 'added') queue = bytesToBinary(answer.queue);
    }
    await setQueue(queue);
  }
  stopTicking();
  await showProgress(0, 0);
  await setRun(null);
  await forgetStored();
  if (why === 'BATCH_STOPPED') await report('BATCH_STOPPED', []);
  await report('STOPPED', [left.length]);
}

/* Pause (paused true) or Resume (false) the running batch: its download is paused or
 * resumed in the browser; a paused batch fetches nothing further. Resume also goes on
 * with a batch shown as stopped after the extension was enabled again. Call inside
 * serial(). */
async function pauseBatch(paused) {
  const run = await getRun();
  if (!run || !!run.paused === paused) return;
  run.paused = paused;
  run.held = false;
  await setRun(run);
  const at = run.current ? run.current.ordinal : run.next + 1;
  await report(paused ? 'PAUSED' : 'RESUMED', [Math.min(at, run.total), run.total]);
  if (run.current) {
    try {
      if (paused) await ext.downloads.pause(run.current.downloadId);
      else await ext.downloads.resume(run.current.downloadId);
    } catch (error) { /* ended meanwhile: checkCurrent looks at it */ }
  }
  if (!paused) { startTicking(); await checkCurrent(); }
}

/* Runs a step of the batch (fn returns a promise); when it fails (a storage write the
 * browser refused: the extension's storage is full), the batch ends cleanly instead of
 * staying stored half done: its download cancelled, its record and entries removed (which
 * frees room), and the end told on the status line the popup shows, in the log if it still
 * takes a line. The next list can always start. */
async function guarded(fn) {
  try {
    return await fn();
  } catch (error) {
    const run = runLoaded || null;
    stopTicking();
    if (run && run.current) await discardDownload(run.current.downloadId, false);
    const left = run ? run.total - run.next + (run.current ? 1 : 0) : 0;
    runLoaded = null;
    try { await ext.storage.local.remove(['run', 'runEntries']); } catch (ignored) { /* told below */ }
    try { await forgetStored(); } catch (ignored) { /* the next batch forgets them */ }
    try { await showProgress(0, 0); } catch (ignored) { /* no badge */ }
    const why = String(error && error.message || error);
    try {
      await report('STORAGE_FAILED', [why, left]);
    } catch (ignored) {
      logLoaded = null;
      try { await ext.storage.local.set({ status: composeOwn('STORAGE_FAILED', [why, left]).status }); }
      catch (alsoIgnored) { /* nothing more can be stored */ }
    }
    return undefined;
  }
}
