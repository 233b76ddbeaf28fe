/* lint_zip.js - Mozilla's add-on linter (addons-linter, pinned by this folder's
 * package-lock.json) over the packed extension, as the add-on store checks an upload.
 * Prints every error, warning and notice; fails on any error, and on any warning but
 * the one a single manifest for both browsers must give:
 *   BACKGROUND_SERVICE_WORKER_IGNORED  Chromium runs background.service_worker, Firefox its
 *                                      background.scripts and ignores the other key.
 *   node tests/extension_lint/lint_zip.js [ZIP]     (default build/velmorin-extension.zip) */
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const REPO = path.resolve(__dirname, '../..');
const ZIP = process.argv[2] ||
  path.join(process.env.VELMORIN_BUILD_ROOT || path.join(REPO, 'build'), 'velmorin-extension.zip');
const ACCEPTED_WARNINGS = new Set(['BACKGROUND_SERVICE_WORKER_IGNORED']);

function main() {
  if (!fs.existsSync(ZIP)) {
    console.error('lint: ' + ZIP + ' is missing (scripts/pack_extension.sh packs it)');
    return 1;
  }
  const linter = path.join(__dirname, 'node_modules', 'addons-linter', 'bin', 'addons-linter');
  if (!fs.existsSync(linter)) {
    console.error('lint: addons-linter is not installed (npm ci in tests/extension_lint)');
    return 1;
  }
  const run = spawnSync(process.execPath, [linter, '--output', 'json', ZIP],
                        { encoding: 'utf8', maxBuffer: 64 << 20 });
  let result;
  try {
    result = JSON.parse(run.stdout);
  } catch (error) {
    console.error('lint: the linter gave no report (exit ' + run.status + '): ' + run.stderr);
    return 1;
  }
  let failing = 0;
  for (const kind of ['errors', 'warnings', 'notices']) {
    for (const message of result[kind] || []) {
      const accepted = kind === 'notices' || (kind === 'warnings' && ACCEPTED_WARNINGS.has(message.code));
      if (!accepted) failing++;
      console.log((accepted ? '  ' : '! ') + kind.slice(0, -1) + ' ' + message.code +
                  (message.file ? ' ' + message.file + (message.line ? ':' + message.line : '') : '') +
                  ': ' + message.message);
    }
  }
  const summary = result.summary || {};
  console.log('lint: ' + path.basename(ZIP) + ': ' + summary.errors + ' errors, ' + summary.warnings +
              ' warnings, ' + summary.notices + ' notices; ' + failing + ' not accepted');
  return failing === 0 && run.status === 0 ? 0 : 1;
}

process.exitCode = main();
