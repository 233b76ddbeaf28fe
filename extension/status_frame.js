/* status_frame.js - the frame a page's "application/tvn" embed became (embed.js): the
 * status line, and for an embed with a listing address a button that opens the Batch
 * Download Window of that listing. The window opens only on the user's own click in this
 * frame (the page cannot click into it), one window per click: a page cannot open windows
 * by itself, however many embeds it holds. */
'use strict';
var listing = new URLSearchParams(location.search).get('listing') || '';

function showStatus(text) { document.getElementById('status-line').textContent = text || ''; }

function isWebAddress(text) {
  try { return /^https?:$/.test(new URL(text).protocol); } catch (error) { return false; }
}

ext.storage.local.get('status').then(got => showStatus(got.status));
ext.storage.onChanged.addListener(changes => { if (changes.status) showStatus(changes.status.newValue); });
if (isWebAddress(listing)) {
  document.getElementById('open-row').hidden = false;
  document.getElementById('open').addEventListener('click', event => {
    if (!event.isTrusted) return;
    ext.runtime.sendMessage({ type: 'open-window', listing });
  });
}
document.body.dataset.state = 'ready';
