/* ext_api.js - the browser's extension interface under one name, and the conversions
 * between the core's binary strings (one character per byte) and bytes. Loaded first by
 * every part of the extension. Chromium gives promise-returning chrome.*, Firefox browser.*:
 * a feature test picks one, no browser is sniffed. */
'use strict';
var ext = globalThis.browser !== undefined ? globalThis.browser : globalThis.chrome;

/* Bytes -> binary string. Cannot fail. */
function bytesToBinary(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return text;
}

/* Binary string -> bytes (characters above 0xFF cannot come from the core; they are cut to
 * their low byte). Cannot fail. */
function binaryToBytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xFF;
  return bytes;
}

