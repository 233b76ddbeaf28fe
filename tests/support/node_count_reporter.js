'use strict';
// A reporter for node's test runner (--test-reporter) that writes one line,
// "PASSED FAILED SKIPPED", counting every test and subtest that ended: passed, failed, or
// skipped (skip and todo). tests/support/node_tests.sh reads it to fail a run that tested
// nothing.
module.exports = async function* countReporter(source) {
  let passed = 0, failed = 0, skipped = 0;
  for await (const event of source) {
    if (event.type === 'test:pass') {
      if (event.data.skip || event.data.todo) skipped++; else passed++;
    } else if (event.type === 'test:fail') failed++;
  }
  yield `${passed} ${failed} ${skipped}\n`;
};
