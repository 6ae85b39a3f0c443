/*
 * Builds the portal's HTML from one compile-time template, and the script inside it drives
 * everything after loading. A typed code goes to /api/connect as the bearer value, and the token
 * that comes back accompanies the later /api requests. A save sends the eight frames if an
 * animation was chosen, then the logo, then the names, so a failed upload leaves the names unsent.
 * A 403 while a token is held drops it and brings the code field back. The script's actions share
 * token and busy: without a token a save, export or import does nothing, and busy stops them
 * overlapping.
 */
#include "branding/portal_page.h"

#include "transfer/pages.h"
#include "version.h"

namespace branding::portal {

namespace {

// Adjacent literals join at compile time around TAMBERLINO_VERSION, so that macro must expand to a
// string literal, and its text reaches the footer unescaped. In the script, connect clears the
// pairing line before setting token, because show picks its target by token. animationMoments
// samples at total * k / 8: frames of 100, 100 and 200 ms give 0, 50, up to 350 ms, which pick
// frames 0, 0, 1, 1, 2, 2, 2, 2. Unpicked frames in between are still drawn, since later ones may
// build on them; a frame picked twice is one shared bitmap, closed once.
constexpr std::string_view kTemplate = R"PAGE(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Branding Config Portal</title>
<style>
@font-face { font-family: "Interface"; src: url("/assets/font"); }
* { box-sizing: border-box; }
[hidden] { display: none !important; }
body { margin: 0; font-family: "Interface", sans-serif; color: #1c1e23;
  background-color: #fff3e6;
  background-image: linear-gradient(rgba(255, 117, 30, 0.08) 1px, transparent 1px),
    linear-gradient(90deg, rgba(255, 117, 30, 0.08) 1px, transparent 1px);
  background-size: 24px 24px; }
main { max-width: 680px; margin: 0 auto; padding: 24px 16px 40px; }
h1 { color: #ff751e; font-size: 30px; margin: 8px 0 18px; }
h2 { font-size: 20px; margin: 22px 0 6px; }
.panel { background: #fff; border-radius: 20px; padding: 20px; margin-bottom: 16px; box-shadow: 0 2px 12px rgba(0, 0, 0, 0.08); }
label { display: block; margin: 14px 0 6px; font-weight: bold; }
input, button { font: inherit; font-size: 18px; }
input[type="text"] { width: 100%; padding: 8px 12px; border: 2px solid #e2e6f2; border-radius: 12px; }
input[type="file"] { width: 100%; }
{{CODE_FIELD_STYLE}}
button { margin-top: 18px; margin-right: 8px; background: #ff751e; color: #fff; border: 0; border-radius: 999px; padding: 12px 26px; cursor: pointer; }
button:disabled { background: #8c9196; cursor: default; }
.hint { color: #8c9196; font-size: 15px; margin: 6px 0 0; }
.banner { padding: 12px 20px; border-radius: 14px; margin-bottom: 16px; background: #a9eb81; }
.banner.error { background: #ffd9d2; color: #c0392b; }
.status { min-height: 1.5em; margin-top: 14px; }
.status.error { color: #c0392b; }
.status.ok { color: #56a629; }
footer { color: #8c9196; text-align: center; font-size: 14px; }
</style>
</head>
<body data-app="{{APP_NAME}}"><main>
<h1>Branding Config Portal</h1>
<section id="pair" class="panel">
<p>Enter the code shown in the app to change its branding from this device.</p>
<label for="code">Connection code</label>
<input id="code" inputmode="numeric" autocomplete="off" maxlength="7" placeholder="000-000">
<div id="pairStatus" class="status">Enter all six digits to connect.</div>
</section>
<div id="connected" class="banner" hidden></div>
<form id="form" class="panel" hidden>
<p>Choose the names and pictures, then save. Restart the app for the changes to apply.</p>
<label for="app">App name</label>
<input id="app" type="text" maxlength="40" required value="{{APP_NAME}}">
<label for="singular">Singular name</label>
<input id="singular" type="text" maxlength="24" required value="{{NOTE_NAME}}">
<label for="plural">Plural name</label>
<input id="plural" type="text" maxlength="24" required value="{{NOTES_NAME}}">
<p class="hint">Names may use letters, numbers, spaces, hyphens, underscores and periods. The app name holds up to 40 bytes and each of the two others up to 24; a letter outside A-Z takes 2 bytes or more.</p>
<label for="logo">Title screen logo (PNG or JPEG, up to 8 MB)</label>
<input id="logo" type="file" accept="image/png,image/jpeg">
<label for="loading">Loading animation (GIF or WebP)</label>
<input id="loading" type="file" accept="image/gif,image/webp">
<p class="hint">Animated images are reduced to eight small frames.</p>
<button id="save" type="submit">Save branding</button>
<div id="status" class="status">Ready.</div>
<h2>Branding file</h2>
<p class="hint">Save the branding in effect as a .config file, or load one saved earlier.</p>
<button id="exportBundle" type="button">Export .config</button>
<button id="chooseBundle" type="button">Import .config</button>
<input id="bundleFile" type="file" accept=".config,application/zip" hidden>
</form>
<footer>Ver )PAGE" TAMBERLINO_VERSION R"PAGE(</footer>
</main>
<script>
'use strict';
const $ = (id) => document.getElementById(id);
const appName = document.body.dataset.app;
let token = '';
let busy = false;

// Messages go to the form once paired, to the pairing section before.
function show(text, kind) {
  const element = token ? $('status') : $('pairStatus');
  element.textContent = text;
  element.className = 'status' + (kind ? ' ' + kind : '');
}

function authorised(extra) {
  return Object.assign({ 'Authorization': 'Bearer ' + token }, extra || {});
}

async function replyText(response) {
  try { return (await response.text()).trim(); } catch (error) { return ''; }
}

// The app no longer knows this page's session (another device paired, or the portal was closed and
// opened again): the code field comes back with the app's reason, and the form keeps what was typed.
class SessionEnded extends Error {}

function sessionEnded(reason) {
  token = '';
  codeInput.value = '';
  $('form').hidden = true;
  $('pair').hidden = false;
  const banner = $('connected');
  banner.textContent = reason;
  banner.className = 'banner error';
  show('Enter the code shown in ' + appName + ' to connect again.', 'error');
  codeInput.focus();
}

// One request whose failure becomes an Error with the server's text, or the fallback.
async function send(path, options, fallback) {
  let response;
  try { response = await fetch(path, Object.assign({ cache: 'no-store' }, options)); }
  catch (error) { throw new Error(fallback); }
  if (response.status === 403 && token) {
    sessionEnded((await replyText(response)) || fallback);
    throw new SessionEnded();
  }
  if (!response.ok) throw new Error((await replyText(response)) || fallback);
  return response;
}

async function loadNames() {
  try {
    const response = await fetch('/api/config', { headers: authorised(), cache: 'no-store' });
    if (!response.ok) return;
    const names = await response.json();
    $('app').value = names.app;
    $('singular').value = names.singular;
    $('plural').value = names.plural;
  } catch (error) {}
}

const codeInput = $('code');
codeInput.addEventListener('input', () => {
  const digits = codeInput.value.replace(/\D/g, '').slice(0, 6);
  codeInput.value = digits.length > 3 ? digits.slice(0, 3) + '-' + digits.slice(3) : digits;
  if (digits.length === 6 && !busy && !token) connect();
});

function showConnected() {
  const banner = $('connected');
  banner.textContent = 'Connected to ' + appName;
  banner.className = 'banner';
}

async function connect() {
  busy = true;
  show('Connecting…');
  try {
    let response;
    try {
      response = await fetch('/api/connect', { method: 'POST', headers: { 'Authorization': 'Bearer ' + codeInput.value }, cache: 'no-store' });
    } catch (error) { throw new Error('Could not connect.'); }
    const text = await replyText(response);
    if (!response.ok) throw new Error(text || 'Could not connect.');
    if (!/^[0-9a-f]{64}$/.test(text)) throw new Error('Invalid response from the app.');
    show('');
    token = text;
    $('pair').hidden = true;
    $('connected').hidden = false;
    showConnected();
    $('form').hidden = false;
    show('Ready.');
    await loadNames();
    pollConnection();
  } catch (error) {
    show(error.message, 'error');
  } finally {
    busy = false;
  }
}

async function pollConnection() {
  if (!token) return;
  const held = token;
  let response = null;
  try {
    response = await fetch('/api/status', { headers: authorised(), cache: 'no-store' });
  } catch (error) {}
  if (token !== held) return;  // paired again meanwhile
  if (response && response.status === 403) {
    sessionEnded((await replyText(response)) || 'This page is no longer connected to ' + appName + '.');
    return;
  }
  let connected = false;
  try { connected = response !== null && response.ok && (await response.json()).connected === true; } catch (error) {}
  if (connected) {
    showConnected();
  } else {
    const banner = $('connected');
    banner.textContent = 'Cannot reach ' + appName + '. Keep Custom Branding open on your computer.';
    banner.className = 'banner error';
  }
}

// The name rule of the app, checked here first so that nothing is sent for a name it would refuse.
const nameFields = [['app', 'App name', 40], ['singular', 'Singular name', 24], ['plural', 'Plural name', 24]];
function nameRefusal() {
  const encoder = new TextEncoder();
  for (const [id, label, most] of nameFields) {
    const value = $(id).value;
    const bytes = encoder.encode(value).length;
    if (bytes < 1 || bytes > most) return label + ' must be 1 to ' + most + ' bytes long (a letter outside A-Z counts 2 or more).';
    if (!/^[A-Za-z0-9 ._\-\u00A0-\uD7FF\uE000-\uFFFF\u{10000}-\u{10FFFF}]*$/u.test(value)) {
      return label + ' may use only letters, numbers, spaces, hyphens, underscores and periods.';
    }
  }
  return '';
}

// The frames of an animated GIF or WebP, read from the file's own structure: each frame is cut out
// as a still picture of its own, which the browser decodes, and laid over the frames before it as
// the format says. (The browser's frame decoder exists only on secure pages, and this page is
// served over the local network.)
const bytesView = (bytes) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
const u16 = (bytes, at) => bytes[at] | (bytes[at + 1] << 8);
const u24 = (bytes, at) => bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16);
const text4 = (bytes, at) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
// Browsers show a frame of 10 ms or less for 100 ms.
const shownFor = (ms) => (ms <= 10 ? 100 : ms);

function broken() { return new Error('Could not decode that animation.'); }

// Frames of a GIF: { rect, ms, disposal, picture (a one-frame GIF of just that frame) }.
function gifFrames(bytes) {
  if (bytes.length < 13 || text4(bytes, 0) !== 'GIF8') throw broken();
  const width = u16(bytes, 6);
  const height = u16(bytes, 8);
  const packed = bytes[10];
  let at = 13;
  const globalTable = packed & 0x80 ? bytes.subarray(at, at += 3 << ((packed & 7) + 1)) : null;
  const frames = [];
  let control = null;
  const skipBlocks = () => {
    while (at < bytes.length && bytes[at] !== 0) at += bytes[at] + 1;
    if (at >= bytes.length) throw broken();
    return ++at;
  };
  while (at < bytes.length && bytes[at] !== 0x3B) {
    if (bytes[at] === 0x21) {
      const label = bytes[at + 1];
      const start = at;
      at += 2;
      if (label === 0xF9 && bytes[at] === 4) control = bytes.slice(start, start + 8);
      skipBlocks();
    } else if (bytes[at] === 0x2C) {
      const start = at;
      const local = bytes[at + 9];
      at += 10;
      if (local & 0x80) at += 3 << ((local & 7) + 1);
      at += 1;  // the LZW code size
      skipBlocks();
      const w = u16(bytes, start + 5);
      const h = u16(bytes, start + 7);
      // The frame alone: its own screen of its size, the global colours, its control block and its
      // image at (0, 0).
      const screen = new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, w & 255, w >> 8, h & 255, h >> 8,
        globalTable ? packed & 0x87 : 0, 0, 0]);
      const descriptor = bytes.slice(start, at);
      descriptor.set([0, 0, 0, 0], 1);
      const parts = [screen];
      if (globalTable) parts.push(globalTable);
      if (control) parts.push(control);
      parts.push(descriptor, new Uint8Array([0x3B]));
      frames.push({
        rect: [u16(bytes, start + 1), u16(bytes, start + 3), w, h],
        ms: shownFor(control ? 10 * u16(control, 4) : 0),
        disposal: control ? (control[3] >> 2) & 7 : 0,
        blend: true,
        picture: new Blob(parts, { type: 'image/gif' }),
      });
      control = null;
    } else {
      throw broken();
    }
  }
  if (frames.length === 0) throw broken();
  return { width, height, frames };
}

function webpChunk(tag, data) {
  const head = new Uint8Array(8);
  head.set([...tag].map((c) => c.charCodeAt(0)));
  bytesView(head).setUint32(4, data.length, true);
  return data.length % 2 ? [head, data, new Uint8Array(1)] : [head, data];
}

function webpFile(chunks) {
  const body = chunks.flat();
  const size = 4 + body.reduce((sum, part) => sum + part.length, 0);
  const head = new Uint8Array(12);
  head.set([0x52, 0x49, 0x46, 0x46, 0, 0, 0, 0, 0x57, 0x45, 0x42, 0x50]);
  bytesView(head).setUint32(4, size, true);
  return new Blob([head, ...body], { type: 'image/webp' });
}

// Frames of a WebP; a still one is one frame of the whole file.
function webpFrames(file, bytes) {
  if (bytes.length < 20 || text4(bytes, 0) !== 'RIFF' || text4(bytes, 8) !== 'WEBP') throw broken();
  let width = 0;
  let height = 0;
  const frames = [];
  for (let at = 12; at + 8 <= bytes.length;) {
    const tag = text4(bytes, at);
    const size = bytesView(bytes).getUint32(at + 4, true);
    const data = bytes.subarray(at + 8, at + 8 + size);
    if (data.length < size) throw broken();
    if (tag === 'VP8X' && size >= 10) {
      width = u24(data, 4) + 1;
      height = u24(data, 7) + 1;
    } else if (tag === 'ANMF' && size >= 16) {
      const w = u24(data, 6) + 1;
      const h = u24(data, 9) + 1;
      const inner = [];
      let alpha = false;
      for (let i = 16; i + 8 <= data.length;) {
        const innerTag = text4(data, i);
        const innerSize = bytesView(data).getUint32(i + 4, true);
        if (innerTag === 'ALPH' || innerTag === 'VP8 ' || innerTag === 'VP8L') {
          inner.push(webpChunk(innerTag, data.subarray(i + 8, i + 8 + innerSize)));
          alpha = alpha || innerTag === 'ALPH';
        }
        i += 8 + innerSize + (innerSize % 2);
      }
      if (alpha) {
        const header = new Uint8Array(10);
        header[0] = 0x10;
        header.set([(w - 1) & 255, ((w - 1) >> 8) & 255, (w - 1) >> 16, (h - 1) & 255, ((h - 1) >> 8) & 255, (h - 1) >> 16], 4);
        inner.unshift(webpChunk('VP8X', header));
      }
      frames.push({
        rect: [2 * u24(data, 0), 2 * u24(data, 3), w, h],
        ms: shownFor(u24(data, 12)),
        disposal: data[15] & 1 ? 2 : 1,
        blend: (data[15] & 2) === 0,
        picture: webpFile(inner),
      });
    }
    at += 8 + size + (size % 2);
  }
  if (frames.length === 0) return { still: file };
  if (!width || !height) throw broken();
  return { width, height, frames };
}

// The stored frames of an animation: eight moments spread evenly over one loop of it, by the
// frames' own durations; a still picture gives eight equal frames. Each is an ImageBitmap.
async function animationMoments(file) {
  if (typeof createImageBitmap !== 'function') {
    throw new Error('This browser cannot read the frames of an animation. Open this page in another browser to change the loading animation.');
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const animation = file.type === 'image/gif' ? gifFrames(bytes) : webpFrames(file, bytes);
  if (animation.still) {
    let picture;
    try { picture = await createImageBitmap(animation.still); } catch (error) { throw broken(); }
    return Array.from({ length: 8 }, () => picture);
  }
  const { width, height, frames } = animation;
  const total = frames.reduce((sum, frame) => sum + frame.ms, 0);
  const wanted = [];
  for (let k = 0; k < 8; k++) {
    const at = total * k / 8;
    let index = 0;
    for (let start = 0; index < frames.length - 1 && start + frames[index].ms <= at; index++) start += frames[index].ms;
    wanted.push(index);
  }
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  const shots = new Map();
  let saved = null;
  for (let i = 0; i <= wanted[7]; i++) {
    const frame = frames[i];
    const before = frames[i - 1];
    if (before && before.disposal === 2) context.clearRect(...before.rect);
    if (before && before.disposal === 3 && saved) context.putImageData(saved, 0, 0);
    saved = frame.disposal === 3 ? context.getImageData(0, 0, width, height) : null;
    let picture;
    try { picture = await createImageBitmap(frame.picture); } catch (error) { throw broken(); }
    if (!frame.blend) context.clearRect(...frame.rect);
    context.drawImage(picture, frame.rect[0], frame.rect[1]);
    picture.close();
    if (wanted.includes(i)) shots.set(i, await createImageBitmap(canvas));
  }
  return wanted.map((index) => shots.get(index));
}

// Eight 64 x 64 PNG frames of the animation, each centred and scaled to fit.
async function uploadLoading(file) {
  if (file.type !== 'image/gif' && file.type !== 'image/webp') throw new Error('Choose an animated GIF or WebP.');
  if (file.size > 16777216) throw new Error('Loading animation must be 16 MB or smaller.');
  show('Reading the loading animation…');
  const moments = await animationMoments(file);
  try {
    const canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 64;
    const context = canvas.getContext('2d');
    for (let i = 0; i < 8; i++) {
      const frame = moments[i];
      const scale = Math.min(64 / frame.width, 64 / frame.height);
      const width = frame.width * scale;
      const height = frame.height * scale;
      context.clearRect(0, 0, 64, 64);
      context.drawImage(frame, (64 - width) / 2, (64 - height) / 2, width, height);
      const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      if (!png) throw new Error('Could not convert the animation.');
      show('Sending the loading animation (' + (i + 1) + ' of 8)…');
      await send('/api/loading/' + i, { method: 'PUT', headers: authorised({ 'Content-Type': 'image/png' }), body: png },
        'Could not upload the loading animation.');
    }
  } finally {
    for (const frame of new Set(moments)) frame.close();
  }
}

$('form').addEventListener('submit', async (event) => {
  event.preventDefault();
  if (!token || busy) return;
  const refusal = nameRefusal();
  if (refusal) {
    show(refusal, 'error');
    return;
  }
  busy = true;
  $('save').disabled = true;
  try {
    show('Saving…');
    const animation = $('loading').files[0];
    if (animation) await uploadLoading(animation);
    const logo = $('logo').files[0];
    if (logo) {
      if (logo.size > 8388608) throw new Error('Logo must be 8 MB or smaller.');
      if (logo.type !== 'image/png' && logo.type !== 'image/jpeg') throw new Error('Choose a PNG or JPEG image.');
      show('Sending the title logo…');
      await send('/api/logo', { method: 'PUT', headers: authorised({ 'Content-Type': logo.type }), body: logo }, 'Logo upload failed.');
    }
    show('Saving the names…');
    const form = new URLSearchParams();
    form.append('app', $('app').value);
    form.append('singular', $('singular').value);
    form.append('plural', $('plural').value);
    await send('/api/config', { method: 'POST', headers: authorised({ 'Content-Type': 'application/x-www-form-urlencoded' }),
      body: form.toString() }, 'Could not save branding.');
    show('Branding saved.', 'ok');
  } catch (error) {
    if (!(error instanceof SessionEnded)) show(error.message || 'Save failed.', 'error');
  } finally {
    busy = false;
    $('save').disabled = false;
  }
});

async function exportBrandingBundle() {
  if (!token || busy) return;
  busy = true;
  $('exportBundle').disabled = true;
  try {
    show('Preparing branding file…');
    const response = await send('/api/bundle', { headers: authorised() }, 'Could not export branding.');
    const address = URL.createObjectURL(await response.blob());
    const link = document.createElement('a');
    link.href = address;
    link.download = 'branding.config';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(address), 1000);
    show('Branding exported as branding.config.', 'ok');
  } catch (error) {
    if (!(error instanceof SessionEnded)) show(error.message || 'Could not export branding.', 'error');
  } finally {
    busy = false;
    $('exportBundle').disabled = false;
  }
}

async function importBrandingBundle() {
  const file = $('bundleFile').files[0];
  if (!file || !token || busy) {
    $('bundleFile').value = '';
    return;
  }
  busy = true;
  $('chooseBundle').disabled = true;
  try {
    if (file.size > 8404992) throw new Error('Branding file is too large.');
    show('Importing branding…');
    await send('/api/bundle', { method: 'POST', headers: authorised({ 'Content-Type': 'application/octet-stream' }), body: file },
      'Could not import branding.');
    await loadNames();
    $('logo').value = '';
    show('Branding imported. Restart the app for changes to apply.', 'ok');
  } catch (error) {
    if (!(error instanceof SessionEnded)) show(error.message || 'Could not import branding.', 'error');
  } finally {
    busy = false;
    $('chooseBundle').disabled = false;
    $('bundleFile').value = '';
  }
}

$('exportBundle').addEventListener('click', exportBrandingBundle);
$('chooseBundle').addEventListener('click', () => { if (!busy) $('bundleFile').click(); });
$('bundleFile').addEventListener('change', importBrandingBundle);
setInterval(pollConnection,2000);
</script>
</body>
</html>
)PAGE";

}  // namespace

// Makes a fresh string from its arguments on each call and keeps no state. The names are not
// checked here against the length and character rules; the script's nameRefusal does that when the
// form is submitted. Neither the connection code nor a session token is written into the result,
// so a browser that has only loaded the page still has to send the code before the form appears.
std::string page(std::string_view app, std::string_view singular, std::string_view plural) {
    // This name lands inside double-quoted attributes, the body's data-app and the first field's
    // value, so it has to be escaped before it goes in. The browser decodes the attribute while
    // parsing, so the script's appName is the plain name again. The script then shows it through
    // textContent, which does not parse markup, and so needs no second escaping there; escaping
    // twice would put visible entities into the banner.
    const std::string appText = htmlEscape(app);
    // Fills only the second field's value. The form is hidden until pairing succeeds, and
    // loadNames then overwrites all three fields with the reply of /api/config. The text given
    // here is therefore what the field shows until that reply arrives, and what it keeps if the
    // request fails, because loadNames ignores failures without a message.
    const std::string singularText = htmlEscape(singular);
    // The field this fills has a maxlength of 24, which counts UTF-16 units as the user types,
    // while nameRefusal counts UTF-8 bytes. Thirteen letters é fit the field but take 26 bytes, so
    // the script refuses them before sending anything. The attribute does not shorten an initial
    // value, so a longer name passed in here would appear whole and be refused on saving.
    const std::string pluralText = htmlEscape(plural);
    // The keys must match the template's markers letter for letter, and a marker added there needs
    // its pair here. The app name's marker occurs twice, the other three once each. The code
    // field's style goes in as it is because it lands in the style element, where browsers do not
    // decode entities, so escaping could alter the CSS. That field needs its own rules: its input
    // has no type attribute, so the template's selector for text inputs does not match it.
    return fillPlaceholders(kTemplate, {{"{{APP_NAME}}", appText},
                                        {"{{NOTE_NAME}}", singularText},
                                        {"{{NOTES_NAME}}", pluralText},
                                        {"{{CODE_FIELD_STYLE}}", kCodeFieldStyle}});
}

}  // namespace branding::portal
