/* popup.js - the toolbar button's popup: the status line, the Batch Download Queue (its
 * entries as the core reads them; it can be cleared) and the activity log, which can be
 * saved as a text file of CR LF lines, as "\status.txt" holds them (in UTF-8: its file
 * names are the real ones), or cleared. */
'use strict';

async function showQueue() {
  const queue = await getQueue();
  const core = await getCore();
  const entries = queue === '' ? [] : core.readList(binaryToBytes(queue), { entryLimit: ENTRY_TEXT_LIMIT }).entries;
  document.getElementById('queue-count').textContent = String(entries.length);
  document.getElementById('queue').textContent = entries.map(entry => entry.text).join('\n');
}

async function showLog() {
  const log = document.getElementById('log');
  log.textContent = (await readLog()).join('\n');
  log.scrollTop = log.scrollHeight;
}

async function showStatus() {
  const { status } = await ext.storage.local.get('status');
  document.getElementById('status').textContent = status || '';
}

async function saveLog() {
  const lines = await readLog();
  const blob = new Blob([new TextEncoder().encode(lines.map(line => line + '\r\n').join(''))],
                        { type: 'text/plain;charset=utf-8' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = 'status.txt';
  document.body.append(link);
  link.click();
  link.remove();
}

document.getElementById('clear-queue').addEventListener('click', async () => {
  await ext.runtime.sendMessage({ type: 'clear-queue' });
});
document.getElementById('save-log').addEventListener('click', saveLog);
document.getElementById('clear-log').addEventListener('click', async () => {
  await ext.runtime.sendMessage({ type: 'clear-log' });
});
ext.storage.onChanged.addListener(changes => {
  if (changes.status) showStatus();
  if (changes.queue) showQueue();
  if (changes.logMeta || Object.keys(changes).some(key => key.startsWith('log:'))) showLog();
});
showStatus();
showQueue();
showLog();
