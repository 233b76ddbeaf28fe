/* batch_window.js - the Batch Download Window as a page of the extension: the listing at
 * the address in "?listing=" fetched, made into the window's markup by the core
 * (core.batchPage, the plug-in's page generator), and that markup rebuilt here element by
 * element from a short list of harmless elements and attributes. Nothing of the listing's
 * markup runs: its script and handlers are dropped (the extension's pages would refuse to
 * run them anyway), links keep only http and https addresses. The check boxes, "ADD TO
 * BATCH" and "BATCH DOWNLOAD" are bound here: ticked addresses are kept in the order they
 * were ticked, as the plug-in's page script keeps them, and handed to the background. */
'use strict';

/* Elements kept with their children, and the attributes each may keep. */
var KEPT = {
  A: ['href'], B: [], I: [], U: [], TT: [], CODE: [], PRE: ['width'], P: [], BR: [], HR: [],
  H1: [], H2: [], H3: [], H4: [], H5: [], H6: [], UL: [], OL: [], LI: [], DL: [], DT: [],
  DD: [], DIV: [], SPAN: [], CENTER: [], FONT: [], SMALL: [], BIG: [], EM: [], STRONG: [],
  TABLE: ['border', 'width', 'cellpadding', 'cellspacing'], TBODY: [], THEAD: [], TR: [],
  TD: ['colspan', 'rowspan', 'width', 'align'], TH: ['colspan', 'rowspan', 'width', 'align'],
  FORM: [], BODY: [], INPUT: []
};
/* Elements dropped with everything inside them. */
var DROPPED = new Set(['SCRIPT', 'STYLE', 'IFRAME', 'FRAME', 'FRAMESET', 'OBJECT', 'APPLET',
  'NOSCRIPT', 'TEMPLATE', 'SVG', 'MATH', 'LINK', 'META', 'BASE', 'TITLE', 'HEAD', 'TEXTAREA',
  'SELECT', 'BUTTON', 'IMG', 'AUDIO', 'VIDEO', 'SOURCE', 'PICTURE', 'CANVAS', 'MAP', 'AREA']);

var ticked = [];      /* the ticked boxes' addresses, in the order they were ticked */
var listingUrl = new URLSearchParams(location.search).get('listing') || '';

function httpAddress(href, base) {
  try {
    const url = new URL(href, base);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch (error) {
    return null;
  }
}

/* A copy of node made of kept elements only: text as text, a dropped element as nothing,
 * an element not on either list as its children. state.afterEmbed is set once the window's
 * own status-line embed has been passed: only the two buttons after it become buttons. */
function rebuild(node, state) {
  if (node.nodeType === Node.TEXT_NODE) return [document.createTextNode(node.data)];
  if (node.nodeType !== Node.ELEMENT_NODE) return [];
  const tag = node.tagName.toUpperCase();
  if (tag === 'EMBED') {
    if (node.getAttribute('name') !== 'Simple' || state.afterEmbed) return [];
    state.afterEmbed = true;
    const line = document.createElement('div');
    line.id = 'status-line';
    return [line];
  }
  if (DROPPED.has(tag)) return [];
  const children = () => Array.from(node.childNodes).flatMap(child => rebuild(child, state));
  if (!(tag in KEPT)) return children();
  if (tag === 'INPUT') return [rebuildInput(node, state)].filter(Boolean);
  const copy = document.createElement(tag === 'BODY' || tag === 'FORM' ? 'DIV' : tag);
  for (const name of KEPT[tag]) {
    const value = node.getAttribute(name);
    if (value === null) continue;
    if (name !== 'href') copy.setAttribute(name, value);
    else {
      const address = httpAddress(value, listingUrl);
      if (address !== null) { copy.href = address; copy.target = '_blank'; copy.rel = 'noopener noreferrer'; }
    }
  }
  copy.append(...children());
  return [copy];
}

/* A check box keeps its name (the address it adds); the window's two buttons keep their
 * captions and get their work; every other input is dropped. */
function rebuildInput(node, state) {
  const type = (node.getAttribute('type') || '').toLowerCase();
  if (type === 'checkbox') {
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.dataset.address = node.getAttribute('name') || '';
    box.addEventListener('change', () => tick(box));
    return box;
  }
  const caption = node.getAttribute('value');
  if (type !== 'button' || !state.afterEmbed) return null;
  if (caption !== 'ADD TO BATCH' && caption !== 'BATCH DOWNLOAD') return null;
  const button = document.createElement('input');
  button.type = 'button';
  button.value = caption;
  button.addEventListener('click', caption === 'ADD TO BATCH' ? addToBatch : batchDownload);
  return button;
}

function tick(box) {
  const address = box.dataset.address;
  if (box.checked) ticked.push(address);
  else {
    const at = ticked.indexOf(address);
    if (at >= 0) ticked.splice(at, 1);
  }
}

function addToBatch() { ext.runtime.sendMessage({ type: 'add', names: ticked.slice() }); }

function batchDownload() { ext.runtime.sendMessage({ type: 'download' }); }

function showStatus(text) {
  const line = document.getElementById('status-line');
  if (line) line.textContent = text || '';
}

async function build() {
  const { bytes, failure } = await fetchWithin(listingUrl);
  if (!bytes) {
    await ext.runtime.sendMessage({ type: 'list-failed', url: listingUrl, what: 'listing', failure });
    document.body.dataset.state = 'failed';
    return;
  }
  const core = await getCore();
  const markup = core.batchPage(bytes, listingUrl);
  const parsed = new DOMParser().parseFromString(markup, 'text/html');
  const state = { afterEmbed: false };
  document.getElementById('window').append(...rebuild(parsed.body, state));
  const { status } = await ext.storage.local.get('status');
  showStatus(status);
  ext.storage.onChanged.addListener(changes => { if (changes.status) showStatus(changes.status.newValue); });
  document.body.dataset.state = 'ready';
}

build();
