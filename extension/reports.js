/* reports.js - the status line, the activity log and the badge. Every text is the
 * plug-in's own, composed by the core (core.message): the status line gets its copy, the
 * log its whole text behind a time stamp stamped as "\status.txt" stamps its lines. */
'use strict';

/* Shows the message name (filled with args) on the status line and logs it. Returns the
 * composed {status, log}. A message the core does not know throws (a fault of ours). */
async function report(name, args) {
  const core = await getCore();
  const text = core.message(name, args || []);
  await appendLog([core.logStamp(new Date()) + ' ' + text.log], { status: text.status });
  return text;
}

/* The badge: the share of the batch's entries handled, or nothing when no batch runs. */
var badgeShown = null;

async function showProgress(done, total) {
  const text = total > 0 ? Math.floor(100 * done / total) + '%' : '';
  if (text === badgeShown) return;
  badgeShown = text;
  try {
    await ext.action.setBadgeText({ text });
    if (text) await ext.action.setBadgeBackgroundColor({ color: '#3060a0' });
  } catch (error) { /* a browser without a toolbar button: nothing to show */ }
}
