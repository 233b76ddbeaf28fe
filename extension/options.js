/* options.js - the options page: the folder the batch stores into, under the browser's
 * download folder ("download" unless changed), as "\brenmar.ini" names the plug-in's. The
 * background checks the name (each part must be a name a file could be stored under). */
'use strict';
/* The page's two answers; <folder> stands for the name saved, or the one typed. */
var MSG_FOLDER_SAVED = 'Saved: files go to "<folder>" under the browser\'s download folder.';
var MSG_FOLDER_REFUSED = 'Not saved: "<folder>" cannot be a folder name: it has <why>.';
var field = document.getElementById('folder');
var answer = document.getElementById('answer');

/* A function as the replacement: the folder is put in as typed, never read as a pattern
 * ("$&" and its kind stay themselves). */
function folderAnswer(message, folder) {
  return message.replace('<folder>', () => folder);
}

getSettings().then(settings => { field.value = settings.folder; });
document.getElementById('save').addEventListener('click', async () => {
  const folder = await ext.runtime.sendMessage({ type: 'set-folder', folder: field.value });
  const saved = typeof folder === 'string';
  const why = folder && typeof folder.refused === 'string' ? folder.refused : 'a part no file can have';
  answer.textContent = saved ? folderAnswer(MSG_FOLDER_SAVED, folder)
                             : folderAnswer(MSG_FOLDER_REFUSED.replace('<why>', () => why), field.value);
  if (saved) field.value = folder;
});
