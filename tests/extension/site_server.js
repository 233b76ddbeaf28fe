/* site_server.js - the tests' web server on 127.0.0.1, node's own http module: the files
 * of a site folder, and the answers a batch must survive:
 *   /missing/...  404
 *   /cut/NAME     announces STALL_BYTES bytes, sends half of them, then cuts the connection
 *   /stall/NAME   announces STALL_BYTES bytes, sends CUT_SENT, then sends nothing more (the
 *                 connection is held until the server closes)
 *   /once/NAME    the first request as /stall/ (held), every later one STALL_BYTES bytes whole
 *   /any/...      200 with the path's own text, for any path (escaping names)
 *   /beacon...    counted in hits.beacon: a listing's script that ran would call it
 * Lists (.tvn) go out as application/tvn, pages as text/html, the rest as
 * application/octet-stream. */
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const STALL_BYTES = 100000;
const CUT_SENT = 1000;

function typeOf(file) {
  if (file.endsWith('.tvn')) return 'application/tvn';
  if (/\.html?$/.test(file)) return 'text/html';
  return 'application/octet-stream';
}

/* Starts the server over the folder root, on port (any free one unless given); resolves
 * to { base, hits, close() }. */
function startSite(root, port = 0) {
  const held = new Set();
  const hits = { beacon: 0, requests: [], once: new Set() };
  const server = http.createServer((request, answer) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    hits.requests.push(request.url);
    const route = url.pathname.split('/')[1];
    if (route === 'beacon') {
      hits.beacon++;
      answer.writeHead(204);
      answer.end();
    } else if (route === 'missing') {
      answer.writeHead(404, { 'Content-Type': 'text/html' });
      answer.end('<html><body>404 Not Found</body></html>');
    } else if (route === 'once' && hits.once.has(url.pathname)) {
      answer.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': STALL_BYTES });
      answer.end(Buffer.alloc(STALL_BYTES, 0x42));
    } else if (route === 'cut' || route === 'stall' || route === 'once') {
      if (route === 'once') hits.once.add(url.pathname);
      answer.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': STALL_BYTES });
      answer.write(Buffer.alloc(route === 'cut' ? STALL_BYTES / 2 : CUT_SENT, 0x41));
      if (route === 'cut') setImmediate(() => request.socket.destroy());
      else held.add(request.socket);
    } else if (route === 'any') {
      answer.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      answer.end('any ' + request.url);
    } else {
      const file = path.join(root, decodeURIComponent(url.pathname));
      if (!file.startsWith(root + path.sep)) { answer.writeHead(403); answer.end(); return; }
      let target = file;
      if (fs.existsSync(target) && fs.statSync(target).isDirectory())
        target = ['index.html', 'index.htm'].map(name => path.join(file, name)).find(fs.existsSync) || '';
      if (!fs.existsSync(target)) { answer.writeHead(404); answer.end('not found'); return; }
      const bytes = fs.readFileSync(target);
      answer.writeHead(200, { 'Content-Type': typeOf(target), 'Content-Length': bytes.length,
                              'Cache-Control': 'no-store' });
      answer.end(bytes);
    }
  });
  server.on('connection', socket => socket.on('close', () => held.delete(socket)));
  return new Promise(resolve => server.listen(port, '127.0.0.1', () => resolve({
    base: 'http://127.0.0.1:' + server.address().port,
    hits,
    close: () => new Promise(done => {
      for (const socket of held) socket.destroy();
      server.closeAllConnections();
      server.close(done);
    }),
  })));
}

module.exports = { startSite, STALL_BYTES };
