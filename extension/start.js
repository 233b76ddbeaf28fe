/* start.js - the start page: a list the browser handed over (a link, a typed address, a
 * redirect or a page's script) is fetched here and described - its address, how many
 * entries, which hosts (and which of them are on this machine or a private network), how
 * many entries would be skipped - and nothing of it is fetched until the user presses
 * Start. Cancel stores nothing (the log says so); closing the page does the same, untold. */
'use strict';
var listUrl = new URLSearchParams(location.search).get('list') || '';
var listBytes = null;     /* the list as fetched, once read */
var decided = false;      /* Start or Cancel pressed */

var KIND_NAMES = { loopback: 'this machine', 'this-host': 'this machine', private: 'private network',
                   'link-local': 'link-local (private network)', 'unique-local': 'unique-local (private network)',
                   public: 'Internet' };

function describe(core, list, allowPrivate) {
  const run = { base: listUrl, folder: 'download', allowPrivate, basePrivate: isPrivateAddress(listUrl) };
  const hosts = new Map();
  let privateCount = 0, skipped = 0;
  for (const entry of list.entries) {
    const { ln, address } = entryTarget(core, run, entry);
    if (address !== null) {
      const host = new URL(address).host;
      const kind = hostKind(new URL(address).hostname);
      hosts.set(host, { kind, count: ((hosts.get(host) || {}).count || 0) + 1 });
      if (kind !== 'public' && !run.basePrivate) privateCount++;
    }
    if (entryRefusal(core, run, entry, address, ln) !== null) skipped++;
  }
  return { hosts, privateCount, skipped };
}

async function show() {
  const core = await getCore();
  const list = core.readList(listBytes, { entryLimit: ENTRY_TEXT_LIMIT });
  const allowPrivate = document.getElementById('allow-private').checked;
  const summary = document.getElementById('summary');
  if (list.refusal) {
    summary.textContent = list.refusal.reason === 'web-page'
      ? 'This is a web page, not a list: Start only tells so.'
      : 'This list is of a newer version (' + list.refusal.version + '): Start only tells so.';
    return;
  }
  const { hosts, privateCount, skipped } = describe(core, list, allowPrivate);
  summary.textContent = list.entries.length + ' entries, ' + hosts.size + ' hosts; ' +
    privateCount + ' on this machine or a private network; ' + skipped + ' would be skipped.';
  summary.dataset.entries = String(list.entries.length);
  summary.dataset.private = String(privateCount);
  summary.dataset.skipped = String(skipped);
  const table = document.getElementById('hosts');
  table.replaceChildren();
  for (const [host, { kind, count }] of hosts) {
    const row = table.insertRow();
    row.insertCell().textContent = host;
    row.insertCell().textContent = KIND_NAMES[kind];
    row.insertCell().textContent = count + (count === 1 ? ' entry' : ' entries');
  }
}

async function load() {
  document.getElementById('list').textContent = withoutCredentials(listUrl);
  const { bytes, failure } = await fetchWithin(listUrl);
  if (!bytes) {
    decided = true;
    await ext.runtime.sendMessage({ type: 'list-failed', url: listUrl, what: 'list', failure });
    document.getElementById('summary').textContent = failure === 'too-big'
      ? 'The list is larger than ' + LIST_BYTES_LIMIT + ' bytes: refused.'
      : 'The list could not be fetched.';
    document.body.dataset.state = 'failed';
    return;
  }
  listBytes = bytes;
  await show();
  document.getElementById('start').disabled = false;
  document.body.dataset.state = 'ready';
}

document.getElementById('allow-private').addEventListener('change', () => { if (listBytes) show(); });
document.getElementById('start').addEventListener('click', async () => {
  if (decided || !listBytes) return;
  decided = true;
  document.getElementById('start').disabled = document.getElementById('cancel').disabled = true;
  await ext.runtime.sendMessage({ type: 'start-list', list: listUrl, bytes: bytesToBinary(listBytes),
                                  allowPrivate: document.getElementById('allow-private').checked });
  document.getElementById('answer').textContent = 'Started: the popup shows the batch.';
  document.body.dataset.state = 'started';
});
document.getElementById('cancel').addEventListener('click', async () => {
  if (decided) return;
  decided = true;
  document.getElementById('start').disabled = document.getElementById('cancel').disabled = true;
  await ext.runtime.sendMessage({ type: 'cancel-list', list: listUrl });
  document.getElementById('answer').textContent = 'Cancelled: nothing was fetched.';
  document.body.dataset.state = 'cancelled';
});
load();
