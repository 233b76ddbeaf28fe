/* addresses.js - which addresses are on this machine or a private network, the one place
 * that decides it. The host is taken from the WHATWG URL parser (new URL), which already
 * turns every IPv4 spelling into dotted decimal ("0x7f000001", "2130706433", "0177.0.0.1",
 * "127.1" -> "127.0.0.1") and every IPv6 one into its short form in brackets; this file
 * classifies that canonical host. Loaded by the background and the start page, and by node
 * for its table test (module.exports at the end). */
'use strict';

/* IPv4 ranges (first address, prefix length, kind). */
var IPV4_RANGES = [
  ['0.0.0.0', 8, 'this-host'],          /* 0.0.0.0 reaches this machine */
  ['127.0.0.0', 8, 'loopback'],
  ['10.0.0.0', 8, 'private'],
  ['172.16.0.0', 12, 'private'],
  ['192.168.0.0', 16, 'private'],
  ['100.64.0.0', 10, 'private'],        /* carrier-grade NAT: a provider's own network */
  ['169.254.0.0', 16, 'link-local'],
  ['198.18.0.0', 15, 'private'],        /* benchmarking networks */
];

function ipv4Number(dotted) {
  const parts = dotted.split('.');
  if (parts.length !== 4 || !parts.every(p => /^\d{1,3}$/.test(p) && Number(p) <= 255)) return null;
  return parts.reduce((n, p) => n * 256 + Number(p), 0);
}

function ipv4Kind(number) {
  for (const [first, bits, kind] of IPV4_RANGES) {
    const size = 2 ** (32 - bits);
    const start = ipv4Number(first);
    if (number >= start && number < start + size) return kind;
  }
  return 'public';
}

/* The eight 16-bit groups of an IPv6 address as the URL parser writes it (no brackets),
 * or null. A dotted IPv4 tail ("::ffff:1.2.3.4") is accepted too. */
function ipv6Groups(text) {
  let tail = [];
  const dotted = /(\d+\.\d+\.\d+\.\d+)$/.exec(text);
  if (dotted) {
    const n = ipv4Number(dotted[1]);
    if (n === null) return null;
    tail = [Math.floor(n / 65536), n % 65536];
    text = text.slice(0, -dotted[1].length) + (text.endsWith('::' + dotted[1]) ? '' : '0');
    if (text.endsWith(':0')) text = text.slice(0, -2);
  }
  const halves = text.split('::');
  if (halves.length > 2) return null;
  const read = half => half === '' ? [] : half.split(':').map(g => /^[0-9a-f]{1,4}$/i.test(g) ? parseInt(g, 16) : NaN);
  const head = read(halves[0]);
  const rest = halves.length === 2 ? read(halves[1]) : [];
  const known = head.length + rest.length + tail.length;
  if (head.concat(rest).some(Number.isNaN)) return null;
  if (halves.length === 1 && known !== 8) return null;
  if (known > 8) return null;
  return head.concat(new Array(8 - known).fill(0), rest, tail);
}

function ipv6Kind(groups) {
  const zeros = n => groups.slice(0, n).every(g => g === 0);
  const embedded = () => ipv4Kind(groups[6] * 65536 + groups[7]);
  if (zeros(7) && groups[7] === 1) return 'loopback';                    /* ::1 */
  if (zeros(8)) return 'this-host';                                      /* :: */
  if (zeros(5) && groups[5] === 0xffff) return embedded();                /* ::ffff:a.b.c.d */
  if (zeros(6)) return embedded();                                       /* ::a.b.c.d (old) */
  if (groups[0] === 0x64 && groups[1] === 0xff9b && groups.slice(2, 6).every(g => g === 0))
    return embedded();                                                   /* NAT64 */
  if ((groups[0] & 0xffc0) === 0xfe80) return 'link-local';              /* fe80::/10 */
  if ((groups[0] & 0xffc0) === 0xfec0) return 'private';                 /* fec0::/10 (old) */
  if ((groups[0] & 0xfe00) === 0xfc00) return 'unique-local';            /* fc00::/7 */
  return 'public';
}

/* The kind of a host as URL.hostname gives it: 'loopback', 'this-host', 'private',
 * 'link-local', 'unique-local' or 'public'. A name is public unless it is "localhost" or
 * ends in ".localhost" (which browsers send to this machine), with or without its final
 * dot; what a name resolves to is not known here. */
function hostKind(host) {
  let name = String(host || '').toLowerCase();
  if (name.startsWith('[') && name.endsWith(']')) {
    const groups = ipv6Groups(name.slice(1, -1));
    return groups === null ? 'public' : ipv6Kind(groups);
  }
  if (name.endsWith('.')) name = name.slice(0, -1);
  if (name === 'localhost' || name.endsWith('.localhost')) return 'loopback';
  const n = ipv4Number(name);
  return n === null ? 'public' : ipv4Kind(n);
}

/* Whether the address (a whole URL) names this machine or a private network. An address
 * that is no URL is not (it is refused elsewhere). */
function isPrivateAddress(address) {
  let url;
  try { url = new URL(address); } catch (error) { return false; }
  return hostKind(url.hostname) !== 'public';
}

/* Whether the address carries a user name or a password ("user:pw@"). */
function hasCredentials(address) {
  try { const url = new URL(address); return url.username !== '' || url.password !== ''; }
  catch (error) { return false; }
}

/* The address with any user name and password cut out, for the log. */
function withoutCredentials(address) {
  try {
    const url = new URL(address);
    if (url.username === '' && url.password === '') return address;
    url.username = ''; url.password = '';
    return url.href;
  } catch (error) { return address; }
}

if (typeof module === 'object' && module.exports)
  module.exports = { hostKind, isPrivateAddress, hasCredentials, withoutCredentials };
