/* core_loader.js - the batch core (WebAssembly, velmorin_core.wasm through its wrapper
 * velmorin_core.js) loaded once per background or page, on first use. */
'use strict';
var coreLoading = null;
var ENTRY_TEXT_LIMIT = 2048;   /* the longest list entry the extension takes, in characters
                                  (today's signed addresses; the plug-in keeps its 199) */

/* Returns a promise of the loaded core; a failed load is forgotten, so the next call tries
 * again. */
function getCore() {
  if (coreLoading === null) {
    coreLoading = fetch(ext.runtime.getURL('velmorin_core.wasm'))
      .then(answer => answer.arrayBuffer())
      .then(bytes => VelmorinCore.load(bytes))
      .catch(error => { coreLoading = null; throw error; });
  }
  return coreLoading;
}
