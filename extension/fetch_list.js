/* fetch_list.js - a list or listing fetched as the user's browser would fetch it (its
 * cookies), never more than LIST_BYTES_LIMIT bytes: a larger one is refused before it is
 * read whole, so no list can fill the extension's storage. */
'use strict';
var LIST_BYTES_LIMIT = 8 * 1024 * 1024;

/* Resolves to { bytes } or { failure: 'cut' | 'too-big' }. */
async function fetchWithin(url) {
  let answer;
  try {
    answer = await fetch(url, { credentials: 'include', cache: 'no-store' });
  } catch (error) {
    return { failure: 'cut' };
  }
  if (!answer.ok || !answer.body) return { failure: 'cut' };
  const announced = Number(answer.headers.get('content-length'));
  if (announced > LIST_BYTES_LIMIT) {
    try { await answer.body.cancel(); } catch (error) { /* gone */ }
    return { failure: 'too-big' };
  }
  const reader = answer.body.getReader();
  const parts = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > LIST_BYTES_LIMIT) {
        try { await reader.cancel(); } catch (error) { /* gone */ }
        return { failure: 'too-big' };
      }
      parts.push(value);
    }
  } catch (error) {
    return { failure: 'cut' };
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) { bytes.set(part, at); at += part.length; }
  return { bytes };
}
