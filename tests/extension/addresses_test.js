/* addresses_test.js - the extension's address classification (extension/addresses.js) over
 * a table of spellings: node --test tests/extension/addresses_test.js. Each address goes
 * through the URL parser first, as the extension's entries do. */
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { hostKind, isPrivateAddress, hasCredentials, withoutCredentials } =
  require(path.join(__dirname, '../../extension/addresses.js'));

const ROWS = [
  ['http://127.0.0.1:631/admin', 'loopback'],
  ['http://127.255.1.2/', 'loopback'],
  ['http://0x7f000001/', 'loopback'],
  ['http://2130706433/', 'loopback'],
  ['http://0177.0.0.1/', 'loopback'],
  ['http://0x7f.1/', 'loopback'],
  ['http://127.1/', 'loopback'],
  ['http://localhost/', 'loopback'],
  ['http://LOCALHOST./x', 'loopback'],
  ['http://printer.localhost/', 'loopback'],
  ['http://[::1]/', 'loopback'],
  ['http://[0:0:0:0:0:0:0:1]/', 'loopback'],
  ['http://[::ffff:127.0.0.1]/', 'loopback'],
  ['http://[::ffff:7f00:1]/', 'loopback'],
  ['http://0.0.0.0/', 'this-host'],
  ['http://0/', 'this-host'],
  ['http://[::]/', 'this-host'],
  ['http://10.1.2.3/', 'private'],
  ['http://167772161/', 'private'],
  ['http://172.16.0.1/', 'private'],
  ['http://172.31.255.255/', 'private'],
  ['http://192.168.1.1/cgi-bin/reboot', 'private'],
  ['http://0xc0a80101/', 'private'],
  ['http://0300.0250.1.1/', 'private'],
  ['http://100.64.0.1/', 'private'],
  ['http://[::ffff:192.168.1.1]/', 'private'],
  ['http://[::ffff:c0a8:101]/', 'private'],
  ['http://[64:ff9b::a00:1]/', 'private'],
  ['http://[fec0::1]/', 'private'],
  ['http://169.254.169.254/latest/meta-data', 'link-local'],
  ['http://[fe80::1]/', 'link-local'],
  ['http://[febf::1]/', 'link-local'],
  ['http://[fc00::1]/', 'unique-local'],
  ['http://[fd12:3456::1]/', 'unique-local'],
  ['http://172.32.0.1/', 'public'],
  ['http://172.15.255.255/', 'public'],
  ['http://192.169.0.1/', 'public'],
  ['http://11.0.0.1/', 'public'],
  ['http://128.0.0.1/', 'public'],
  ['http://8.8.8.8/', 'public'],
  ['http://[2001:db8::1]/', 'public'],
  ['http://[::ffff:8.8.8.8]/', 'public'],
  ['http://[fe00::1]/', 'public'],
  ['http://example.com/', 'public'],
  ['http://localhost.example.com/', 'public'],
  ['http://mylocalhost/', 'public'],
  ['https://files.example.org:8443/a.zip', 'public'],
];

test('host kinds: every spelling of loopback, private, link-local and unique-local', () => {
  for (const [address, kind] of ROWS) {
    assert.equal(hostKind(new URL(address).hostname), kind, address);
    assert.equal(isPrivateAddress(address), kind !== 'public', address);
  }
});

test('not an address: not private (refused elsewhere)', () => {
  assert.equal(isPrivateAddress('not a url'), false);
  assert.equal(isPrivateAddress(''), false);
});

test('credentials in an address are found and cut out for the log', () => {
  const rows = [
    ['http://user:pw@intranet/a.zip', true, 'http://intranet/a.zip'],
    ['http://user@intranet/a.zip', true, 'http://intranet/a.zip'],
    ['http://:pw@host/a', true, 'http://host/a'],
    ['http://host/a@b.zip', false, 'http://host/a@b.zip'],
    ['http://host/?u=user:pw@x', false, 'http://host/?u=user:pw@x'],
  ];
  for (const [address, has, shown] of rows) {
    assert.equal(hasCredentials(address), has, address);
    assert.equal(withoutCredentials(address), shown, address);
  }
});
