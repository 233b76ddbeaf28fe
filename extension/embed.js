/* embed.js - content script: every <embed type="application/tvn"> of a page becomes the
 * plug-in's status line, and one with a URL asks the background to open the Batch Download
 * Window of the listing at that address. It reads nothing else of the page and the page
 * cannot reach it (it runs in its own world). */
'use strict';
(function () {
  const api = globalThis.browser !== undefined ? globalThis.browser : globalThis.chrome;
  const embeds = Array.from(document.querySelectorAll('embed')).filter(embed =>
    (embed.getAttribute('type') || '').trim().toLowerCase() === 'application/tvn');
  if (embeds.length === 0) return;
  const lines = [];
  for (const embed of embeds) {
    const line = document.createElement('div');
    line.className = 'velmorin-status-line';
    line.style.cssText = 'width:700px;max-width:100%;height:26px;box-sizing:border-box;' +
      'border:1px solid #000;background:rgb(216,208,200);color:#000;font:13px sans-serif;' +
      'padding:2px;white-space:pre;overflow:hidden';
    embed.replaceWith(line);
    lines.push(line);
    const listing = embed.getAttribute('url');
    if (listing !== null && listing.trim() !== '')
      api.runtime.sendMessage({ type: 'open-window', listing: new URL(listing.trim(), document.baseURI).href });
  }
  const show = text => { for (const line of lines) line.textContent = text || ''; };
  api.storage.local.get('status').then(got => show(got.status));
  api.storage.onChanged.addListener(changes => { if (changes.status) show(changes.status.newValue); });
})();
