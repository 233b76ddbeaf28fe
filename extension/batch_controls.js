/* batch_controls.js - the running batch with Stop, Pause and Resume, in the popup and the
 * Batch Download Window (an element id "batch-controls" on the page). The buttons message
 * the background, which takes them from these two pages only. */
'use strict';
(function () {
  const place = document.getElementById('batch-controls');
  if (!place) return;
  const line = document.createElement('span');
  line.id = 'batch-state';
  const buttons = {};
  place.append(line);
  for (const [type, caption] of [['stop', 'Stop'], ['pause', 'Pause'], ['resume', 'Resume']]) {
    const button = document.createElement('input');
    button.type = 'button';
    button.id = 'batch-' + type;
    button.value = caption;
    button.addEventListener('click', () => ext.runtime.sendMessage({ type }));
    buttons[type] = button;
    place.append(' ', button);
  }
  function show(run) {
    const at = run ? (run.current ? run.current.ordinal : Math.min(run.next + 1, run.total)) : 0;
    line.textContent = !run ? 'No batch download is running.'
      : 'Batch download: file #' + at + ' of ' + run.total + (run.paused ? ' (paused)' : '');
    place.dataset.state = !run ? 'idle' : run.paused ? 'paused' : 'running';
    buttons.stop.disabled = !run;
    buttons.pause.disabled = !run || !!run.paused;
    buttons.resume.disabled = !run || !run.paused;
  }
  ext.storage.local.get('run').then(got => show(got.run || null));
  ext.storage.onChanged.addListener(changes => { if (changes.run) show(changes.run.newValue || null); });
})();
