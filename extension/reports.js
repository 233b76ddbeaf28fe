/* reports.js - the status line, the activity log and the badge. Every text is the
 * plug-in's own, composed by the core (core.message): the status line gets its copy, the
 * log its whole text behind a time stamp stamped as "\status.txt" stamps its lines. */
'use strict';

/* The extension's own messages, for what only the extension does (the plug-in has no
 * start page, no private-address rule, no Stop): %1, %2 stand for the values in order. */
var EXTENSION_TEXTS = {
  LIST_CANCELLED: 'Cancelled: nothing of the list %1 was fetched.',
  LIST_TOO_BIG: '%1: the %2 is larger than %3 bytes - refused, nothing was fetched.',
  PRIVATE_REFUSED: 'Not fetched: %1 is on this machine or a private network and the list %2 is not (allow it on the start page).',
  CREDENTIALS_REFUSED: 'Not fetched: %1 carries a user name or password in its address.',
  STOPPED: 'Batch download stopped: %1 entries not fetched.',
  PAUSED: 'Batch download paused at file #%1 of %2.  Resume goes on.',
  RESUMED: 'Batch download resumed at file #%1 of %2.',
  STORAGE_FAILED: 'Batch download ended: the extension could not store its state (%1).  %2 entries not fetched.',
  NOT_ENCODABLE: 'Not queued: a ticked address holds characters that cannot be written as an address.',
  KEPT_BESIDE: 'Stored as %1: the browser ended while fetching %2 and left an unfinished file under that name (remove it by hand).',
  HELD: 'Batch download held at file #%1 of %2: the extension was started again.  Resume goes on, Stop ends it.',
};

function composeOwn(name, args) {
  const text = EXTENSION_TEXTS[name].replace(/%(\d)/g, (all, n) => String(args[n - 1]));
  return { status: text, log: text };
}

/* Shows the message name (filled with args) on the status line and logs it. Returns the
 * composed {status, log}. A message neither the core nor the extension knows throws (a
 * fault of ours). */
async function report(name, args) {
  const core = await getCore();
  const text = name in EXTENSION_TEXTS ? composeOwn(name, args || []) : composed(core, name, args || []);
  await appendLog([core.logStamp(new Date(), { fullYear: true }) + ' ' + text.log], { status: text.status });
  return text;
}

/* The core's message: its texts are bytes, so values with characters above U+00FF (a
 * file's real name) go in as UTF-8 and the text comes back read as UTF-8. */
function composed(core, name, args) {
  if (!args.some(arg => typeof arg === 'string' && /[^\x00-\xFF]/.test(arg))) return core.message(name, args);
  const utf8 = text => bytesToBinary(new TextEncoder().encode(text));
  const fromUtf8 = text => new TextDecoder('utf-8').decode(binaryToBytes(text));
  const text = core.message(name, args.map(arg => typeof arg === 'string' ? utf8(arg) : arg));
  return { status: fromUtf8(text.status), log: fromUtf8(text.log) };
}

/* The badge: the share of the batch's entries handled, or nothing when no batch runs. */
var badgeShown = null;

async function showProgress(done, total) {
  const text = total > 0 ? Math.floor(100 * done / total) + '%' : '';
  if (text === badgeShown) return;
  badgeShown = text;
  try {
    await ext.action.setBadgeText({ text });
    if (text) await ext.action.setBadgeBackgroundColor({ color: '#3060a0' });
  } catch (error) { /* a browser without a toolbar button: nothing to show */ }
}
