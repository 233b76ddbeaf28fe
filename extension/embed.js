/* embed.js - content script: every <embed type="application/tvn"> of a page becomes a frame
 * of the extension's own page status_frame.html, which shows the plug-in's status line and,
 * for an embed with a URL, a button that opens the Batch Download Window of that listing.
 * No text of the extension enters the page: the frame's document is the extension's and
 * the page cannot read into it. The only thing the page gives the frame is the listing's
 * address, which the page chose itself. */
'use strict';
(function () {
  const api = globalThis.browser !== undefined ? globalThis.browser : globalThis.chrome;
  const embeds = Array.from(document.querySelectorAll('embed')).filter(embed =>
    (embed.getAttribute('type') || '').trim().toLowerCase() === 'application/tvn');
  for (const embed of embeds) {
    const frame = document.createElement('iframe');
    const listing = embed.getAttribute('url');
    let query = '';
    if (listing !== null && listing.trim() !== '') {
      try { query = '?listing=' + encodeURIComponent(new URL(listing.trim(), document.baseURI).href); }
      catch (error) { /* no address: the status line alone */ }
    }
    frame.src = api.runtime.getURL('status_frame.html') + query;
    frame.style.cssText = 'width:700px;max-width:100%;height:' + (query ? 58 : 28) + 'px;border:0;display:block';
    embed.replaceWith(frame);
  }
})();
