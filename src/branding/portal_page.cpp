#include "branding/portal_page.h"

#include "transfer/pages.h"
#include "version.h"

namespace branding::portal {

namespace {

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
#code { font-size: 34px; letter-spacing: 4px; width: 9ch; text-align: center; padding: 8px; border: 2px solid #e2e6f2; border-radius: 14px; }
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
<body><main>
<h1>Branding Config Portal</h1>
<section id="pair" class="panel">
<p>Enter the code shown in the app to change its branding from this device.</p>
<label for="code">Connection code</label>
<input id="code" inputmode="numeric" autocomplete="off" maxlength="7" placeholder="000-000">
<div id="pairStatus" class="status">Enter all six digits to connect.</div>
</section>
<div id="connected" class="banner" hidden>Connected to Tamberlino Studio</div>
<form id="form" class="panel" hidden>
<p>Choose the names and pictures, then save. Restart the app for the changes to apply.</p>
<label for="app">App name</label>
<input id="app" type="text" maxlength="40" required value="{{APP_NAME}}">
<label for="singular">Singular name</label>
<input id="singular" type="text" maxlength="24" required value="{{NOTE_NAME}}">
<label for="plural">Plural name</label>
<input id="plural" type="text" maxlength="24" required value="{{NOTES_NAME}}">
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

// One request whose failure becomes an Error with the server's text, or the fallback.
async function send(path, options, fallback) {
  let response;
  try { response = await fetch(path, Object.assign({ cache: 'no-store' }, options)); }
  catch (error) { throw new Error(fallback); }
  if (!response.ok) throw new Error((await replyText(response)) || fallback);
  return response;
}

function delay(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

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
    token = text;
    $('pair').hidden = true;
    $('connected').hidden = false;
    $('form').hidden = false;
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
  let connected = false;
  try {
    const response = await fetch('/api/status', { headers: authorised(), cache: 'no-store' });
    if (response.ok) connected = (await response.json()).connected === true;
  } catch (error) {}
  const banner = $('connected');
  banner.textContent = connected ? 'Connected to Tamberlino Studio'
    : 'Disconnected. Enter the new code shown in the app after reloading this page.';
  banner.className = connected ? 'banner' : 'banner error';
}

// Eight 64 x 64 PNG frames of the playing animation, 125 ms apart, centred and scaled to fit.
async function uploadLoading(file) {
  if (file.type !== 'image/gif' && file.type !== 'image/webp') throw new Error('Choose an animated GIF or WebP.');
  if (file.size > 16777216) throw new Error('Loading animation must be 16 MB or smaller.');
  const address = URL.createObjectURL(file);
  try {
    const image = new Image();
    try {
      await new Promise((resolve, reject) => { image.onload = resolve; image.onerror = reject; image.src = address; });
    } catch (error) { throw new Error('Could not decode that animation.'); }
    if (!image.naturalWidth || !image.naturalHeight) throw new Error('Could not decode that animation.');
    const canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 64;
    const context = canvas.getContext('2d');
    const scale = Math.min(64 / image.naturalWidth, 64 / image.naturalHeight);
    const width = image.naturalWidth * scale;
    const height = image.naturalHeight * scale;
    for (let i = 0; i < 8; i++) {
      context.clearRect(0, 0, 64, 64);
      context.drawImage(image, (64 - width) / 2, (64 - height) / 2, width, height);
      const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      if (!png) throw new Error('Could not convert the animation.');
      await send('/api/loading/' + i, { method: 'PUT', headers: authorised({ 'Content-Type': 'image/png' }), body: png },
        'Could not upload the loading animation.');
      await delay(125);
    }
  } finally {
    URL.revokeObjectURL(address);
  }
}

$('form').addEventListener('submit', async (event) => {
  event.preventDefault();
  if (!token || busy) return;
  busy = true;
  $('save').disabled = true;
  try {
    const animation = $('loading').files[0];
    if (animation) await uploadLoading(animation);
    const logo = $('logo').files[0];
    if (logo) {
      if (logo.size > 8388608) throw new Error('Logo must be 8 MB or smaller.');
      if (logo.type !== 'image/png' && logo.type !== 'image/jpeg') throw new Error('Choose a PNG or JPEG image.');
      await send('/api/logo', { method: 'PUT', headers: authorised({ 'Content-Type': logo.type }), body: logo }, 'Logo upload failed.');
    }
    const form = new URLSearchParams();
    form.append('app', $('app').value);
    form.append('singular', $('singular').value);
    form.append('plural', $('plural').value);
    await send('/api/config', { method: 'POST', headers: authorised({ 'Content-Type': 'application/x-www-form-urlencoded' }),
      body: form.toString() }, 'Could not save branding.');
    show('Branding saved.', 'ok');
  } catch (error) {
    show(error.message || 'Save failed.', 'error');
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
    show(error.message || 'Could not export branding.', 'error');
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
    show(error.message || 'Could not import branding.', 'error');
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

std::string page(std::string_view app, std::string_view singular, std::string_view plural) {
    const std::string appText = htmlEscape(app);
    const std::string singularText = htmlEscape(singular);
    const std::string pluralText = htmlEscape(plural);
    return fillPlaceholders(kTemplate, {{"{{APP_NAME}}", appText},
                                        {"{{NOTE_NAME}}", singularText},
                                        {"{{NOTES_NAME}}", pluralText}});
}

}  // namespace branding::portal
