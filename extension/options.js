/* options.js - the options page: the folder the batch stores into, under the browser's
 * download folder ("download" unless changed), as "\brenmar.ini" names the plug-in's. The
 * background checks the name (each part must be a name a file could be stored under). */
'use strict';
var field = document.getElementById('folder');
var answer = document.getElementById('answer');

getSettings().then(settings => { field.value = settings.folder; });
document.getElementById('save').addEventListener('click', async () => {
  const folder = await ext.runtime.sendMessage({ type: 'set-folder', folder: field.value });
  answer.textContent = typeof folder === 'string'
    ? 'Saved: files go to "' + folder + '" under the browser\'s download folder.'
    : 'Not saved: "' + field.value + '" cannot be a folder name (empty parts, "..", device names and such are refused).';
  if (typeof folder === 'string') field.value = folder;
});
