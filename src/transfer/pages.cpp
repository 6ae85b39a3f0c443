/*
 * Builds the audio and photo upload pages from raw string fragments and fills in the names at run
 * time. concat joins the fragments into two constant templates during static initialisation, with
 * their markers still in place. brandedPage takes a copy of one and switches the script strings to
 * a marker of their own, then fillPlaceholders puts in the escaped values. In the browser the
 * shared script trades the typed code for a token and reveals the upload panel; the page's own
 * script then sends its data with that token and polls for the outcome.
 */
#include "transfer/pages.h"

#include "version.h"

namespace {

// Leaves the head open for the title and style. The charset comes before the title because later
// fragments hold UTF-8 text such as "·" and "…".
constexpr std::string_view kHeadStart = R"PAGE(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
)PAGE";

// The style element stays open so that kCodeFieldStyle can follow inside it. The scripts switch
// panels by adding and removing the hidden class defined here.
constexpr std::string_view kStyleStart = R"PAGE(<style>
@font-face { font-family: "Interface"; src: url("/assets/font"); }
* { box-sizing: border-box; }
body { margin: 0; font-family: "Interface", sans-serif; background: #fff3e6; color: #1c1e23; }
main { max-width: 680px; margin: 0 auto; padding: 24px 16px 40px; }
h1 { color: #ff751e; font-size: 30px; margin: 8px 0 18px; }
.panel { background: #fff; border-radius: 20px; padding: 20px; margin-bottom: 16px; box-shadow: 0 2px 12px rgba(0, 0, 0, 0.08); }
.hidden { display: none; }
label { display: block; margin: 14px 0 6px; font-weight: bold; }
input, select, button { font: inherit; font-size: 18px; }
select, input[type="file"] { width: 100%; }
)PAGE";

// Starts with a line break because kCodeFieldStyle ends without one. It closes the style and head
// and opens body and main. The browser decodes the references in data-app, so the scripts read the
// plain name there without a script-escaped form.
constexpr std::string_view kStyleEnd = R"PAGE(
button { margin-top: 18px; background: #ff751e; color: #fff; border: 0; border-radius: 999px; padding: 12px 26px; cursor: pointer; }
button:disabled { background: #8c9196; cursor: default; }
.status { min-height: 1.5em; margin-top: 14px; }
.status.error { color: #c0392b; }
.status.ok { color: #56a629; }
canvas { width: 100%; height: auto; border-radius: 12px; background: repeating-conic-gradient(#e2e6f2 0% 25%, #fff 0% 50%) 0 0 / 20px 20px; }
.row { display: flex; gap: 12px; align-items: center; }
.row input[type="range"] { flex: 1; }
.hint { color: #8c9196; font-size: 15px; margin: 6px 0 0; }
footer { color: #8c9196; text-align: center; font-size: 14px; }
</style></head>
<body data-app="{{APP}}"><main>
)PAGE";

constexpr std::string_view kPairStart = R"PAGE(<section id="pairPanel" class="panel">
<p>)PAGE";

// Closes the paragraph that kPairStart opens. Seven characters hold a full code, and the shared
// script inserts the hyphen as digits arrive: "1234" becomes "123-4", and the sixth digit starts
// the connection without a button.
constexpr std::string_view kPairEnd = R"PAGE(</p>
<input id="code" inputmode="numeric" autocomplete="off" maxlength="7" placeholder="000-000" aria-label="Connection code">
<div id="pairStatus" class="status"></div>
</section>
)PAGE";

// Pairing, the authorised fetch and the status poll, the same on both pages.
constexpr std::string_view kCommonScript = R"PAGE(<script>
'use strict';
const $ = (id) => document.getElementById(id);
const appName = document.body.dataset.app;
let token = '';
let pairing = false;
let lastTried = '';

function show(element, text, kind) {
  element.textContent = text;
  element.className = 'status' + (kind ? ' ' + kind : '');
}

const codeInput = $('code');
codeInput.addEventListener('input', () => {
  const digits = codeInput.value.replace(/[^0-9]/g, '').slice(0, 6);
  codeInput.value = digits.length > 3 ? digits.slice(0, 3) + '-' + digits.slice(3) : digits;
  if (digits.length === 6 && !pairing && !token && codeInput.value !== lastTried) connect(codeInput.value);
});

async function connect(code) {
  pairing = true;
  lastTried = code;
  show($('pairStatus'), 'Connecting...');
  try {
    const reply = await fetch('/api/connect', { method: 'POST', headers: { 'Authorization': 'Bearer ' + code } });
    const text = (await reply.text()).trim();
    if (reply.ok && /^[0-9a-f]{64}$/.test(text)) {
      token = text;
      show($('pairStatus'), '');
      $('pairPanel').classList.add('hidden');
      $('uploadPanel').classList.remove('hidden');
    } else {
      show($('pairStatus'), text || 'Could not connect. Check the code and try again.', 'error');
    }
  } catch (error) {
    show($('pairStatus'), 'Could not reach ' + appName + '. Keep the transfer window open on your computer.', 'error');
  } finally {
    pairing = false;
  }
}

// The app forgets this page's session when its transfer window is closed or opened again (with a
// new code): the code field comes back, and what was chosen on the page stays for the next upload.
class SessionEnded extends Error {}

function sessionEnded() {
  token = '';
  lastTried = '';
  codeInput.value = '';
  $('uploadPanel').classList.add('hidden');
  $('pairPanel').classList.remove('hidden');
  show(statusLine, '');
  show($('pairStatus'), 'This page was disconnected: the transfer window in ' + appName +
    ' was closed or opened again. Enter the code it shows now.', 'error');
  codeInput.focus();
}

// A request with the session token; throws SessionEnded when the app no longer knows the session.
async function authorized(path, options) {
  const request = Object.assign({}, options || {});
  request.headers = Object.assign({ 'Authorization': 'Bearer ' + token }, request.headers || {});
  const reply = await fetch(path, request);
  if (reply.status === 403) {
    sessionEnded();
    throw new SessionEnded();
  }
  return reply;
}

// Polls the app's progress every 250 ms: 'imported', 'rejected', 'closed', 'ended' or 'timeout'.
async function waitForImport(limit) {
  for (let i = 0; i < limit; ++i) {
    await new Promise((resolve) => setTimeout(resolve, 250));
    let reply;
    try {
      reply = await authorized('/api/status');
    } catch (error) {
      return error instanceof SessionEnded ? 'ended' : 'closed';
    }
    if (!reply.ok) return 'closed';
    const text = (await reply.text()).trim();
    if (text !== 'processing') return text === 'imported' ? 'imported' : 'rejected';
  }
  return 'timeout';
}

const statusLine = $('status');
const sendButton = $('send');
function fail(text) { show(statusLine, text, 'error'); }
const closedText = 'The transfer window in ' + appName + ' was closed before the import finished.';
</script>
)PAGE";

// TAMBERLINO_VERSION has to expand to a string literal, since it is joined to its neighbours at
// compile time. Main closes here but body stays open for the scripts.
constexpr std::string_view kFooterEnd = R"PAGE(<footer>Ver )PAGE" TAMBERLINO_VERSION R"PAGE(</footer>
</main>
)PAGE";

// Belongs in the head, between kHeadStart and the style, despite its name.
constexpr std::string_view kSoundBody = R"PAGE(<title>Audio upload</title>
)PAGE";

constexpr std::string_view kSoundMain = R"PAGE(<h1>Audio upload</h1>
)PAGE";

constexpr std::string_view kSoundPairText = "Enter the code shown in {{APP}} to send a sound into your {{NOTE}}.";

// Hidden until connect receives a token. The option values are sent as X-Audio-Track, and the
// script also tests them: 0 allows 60 seconds and 32 MiB, the others 2 seconds and 3 MiB. The ids
// file, send and status are looked up by the scripts.
constexpr std::string_view kSoundPanel = R"PAGE(<section id="uploadPanel" class="panel hidden">
<label for="track">Track</label>
<select id="track">
<option value="0">BGM · Music</option>
<option value="1">SE1 · Sound effect 1</option>
<option value="2">SE2 · Sound effect 2</option>
<option value="3">SE3 · Sound effect 3</option>
</select>
<label for="file">Sound file</label>
<input id="file" type="file" accept="audio/*,.wav,.mp3,.ogg,.m4a,.flac">
<button id="send">Upload</button>
<div id="status" class="status"></div>
</section>
)PAGE";

constexpr std::string_view kSoundScript = R"PAGE(<script>
'use strict';
const addingText = 'Adding audio to the {{NOTE}}…';
const addedText = 'Audio added to the {{NOTE}}.';
const sampleRate = 48000;

function pcm(value) {
  return Math.round(Math.max(-1, Math.min(1, value)) * 32767);
}

// 16-bit stereo PCM at 48 kHz; a mono source fills both channels.
function makeWav(audio, frames) {
  const bytes = new ArrayBuffer(44 + 4 * frames);
  const view = new DataView(bytes);
  const tag = (offset, text) => { for (let i = 0; i < 4; ++i) view.setUint8(offset + i, text.charCodeAt(i)); };
  tag(0, 'RIFF');
  view.setUint32(4, 36 + 4 * frames, true);
  tag(8, 'WAVE');
  tag(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 2, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 4, true);
  view.setUint16(32, 4, true);
  view.setUint16(34, 16, true);
  tag(36, 'data');
  view.setUint32(40, 4 * frames, true);
  const left = audio.getChannelData(0);
  const right = audio.numberOfChannels > 1 ? audio.getChannelData(1) : left;
  for (let i = 0; i < frames; ++i) {
    view.setInt16(44 + 4 * i, pcm(left[i]), true);
    view.setInt16(46 + 4 * i, pcm(right[i]), true);
  }
  return bytes;
}

async function uploadSound() {
  const file = $('file').files[0];
  if (!file) { fail('Choose a sound file first.'); return; }
  if (file.size > 128 * 1024 * 1024) { fail('That file is larger than 128 MiB.'); return; }
  const track = Number($('track').value);
  show(statusLine, 'Preparing the sound...');
  let audio;
  try {
    audio = await new OfflineAudioContext(2, 1, sampleRate).decodeAudioData(await file.arrayBuffer());
  } catch (error) {
    fail('This sound could not be decoded.');
    return;
  }
  if (!audio || audio.length === 0) { fail('This sound is empty.'); return; }
  const limit = track === 0 ? 60 : 2;
  const frames = Math.min(audio.length, Math.floor(limit * sampleRate));
  const trimmed = frames < audio.length;
  const wav = makeWav(audio, frames);
  if (wav.byteLength > (track === 0 ? 32 : 3) * 1024 * 1024) {
    fail(track === 0 ? 'Choose a WAV under 32 MiB.' : 'A sound-effect WAV must be under 3 MiB.');
    return;
  }
  show(statusLine, 'Uploading...');
  let reply;
  let text;
  try {
    reply = await authorized('/api/upload', {
      method: 'POST',
      headers: { 'Content-Type': 'audio/wav', 'X-Audio-Track': String(track) },
      body: wav,
    });
    text = (await reply.text()).trim();
  } catch (error) {
    if (!(error instanceof SessionEnded)) fail('The upload did not reach ' + appName + '.');
    return;
  }
  if (!reply.ok) { fail(text || appName + ' refused the upload.'); return; }
  show(statusLine, addingText);
  const outcome = await waitForImport(60);
  if (outcome === 'imported') {
    show(statusLine, addedText + (trimmed ? ' It was trimmed to ' + limit + ' seconds.' : ''), 'ok');
  } else if (outcome === 'rejected') {
    fail(appName + ' could not add this sound.');
  } else if (outcome === 'closed') {
    fail(closedText);
  } else if (outcome === 'timeout') {
    fail(appName + ' did not finish adding the sound in time.');
  }
}

sendButton.addEventListener('click', async () => {
  sendButton.disabled = true;
  try { await uploadSound(); } finally { sendButton.disabled = false; }
});
</script>
</body>
</html>
)PAGE";

constexpr std::string_view kPhotoBody = R"PAGE(<title>Photo import</title>
)PAGE";

constexpr std::string_view kPhotoMain = R"PAGE(<h1>Photo Import</h1>
)PAGE";

constexpr std::string_view kPhotoPairText = "Enter the code shown in {{APP}} to send a photo into your {{NOTE}}.";

// The canvas size must match width and height in kPhotoScript. The position ranges are half of it,
// ±300 and ±180, so the picture's centre can reach each edge. The script compares the values "ink"
// and "ordered" literally and sends the chosen options as headers.
constexpr std::string_view kPhotoPanel = R"PAGE(<section id="uploadPanel" class="panel hidden">
<label for="file">Picture (PNG, JPEG or WebP)</label>
<input id="file" type="file" accept="image/png,image/jpeg,image/webp">
<label>Preview</label>
<canvas id="preview" width="600" height="360"></canvas>
<label for="mode">Colours</label>
<select id="mode"><option value="color" selected>Full color</option><option value="ink">Single ink</option></select>
<label for="dither">Dithering</label>
<select id="dither"><option value="none" selected>None</option><option value="ordered">Ordered</option></select>
<label for="ink">Ink colour</label>
<input id="ink" type="color" value="#171717">
<label for="layer">Layer</label>
<select id="layer"><option value="0">A · Front</option><option value="1">B</option><option value="2">C</option><option value="3" selected>D · Back</option></select>
<p class="hint">The photo replaces this layer of the current frame. A is drawn in front of the others and D behind them, so the back layer keeps a drawing on A in view.</p>
<label for="size">Size (percent of the size that fits)</label>
<div class="row"><input id="size" type="range" min="25" max="200" value="100"><output id="sizeValue">100</output></div>
<label for="x">Position X</label>
<div class="row"><input id="x" type="range" min="-300" max="300" value="0"><output id="xValue">0</output></div>
<label for="y">Position Y</label>
<div class="row"><input id="y" type="range" min="-180" max="180" value="0"><output id="yValue">0</output></div>
<button id="send">Upload to {{NOTE}}</button>
<div id="status" class="status"></div>
</section>
)PAGE";

// render starts again from the picture each time, so dithering never builds up. A 1200×600 picture
// fits at 0.5, giving 600×300 placed at (0, 30). Alpha below 24 becomes 0; other alpha is kept.
// Ordered dithering shifts brightness by up to 90 in ink mode, before the cut at 128, and each
// channel by up to 22.5 in colour. The returned array is sent directly, because reading a canvas
// back can alter partly transparent colours; it is 600 × 360 × 4 = 864,000 bytes. A new file
// choice clears picture first, so a failed one cannot send the old picture.
constexpr std::string_view kPhotoScript = R"PAGE(<script>
'use strict';
const width = 600;
const height = 360;
const bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]];
const canvas = $('preview');
const context = canvas.getContext('2d', { willReadFrequently: true });
let picture = null;

function option(id) { return $(id).value; }
function number(id) { return Number($(id).value); }

// Places, thresholds and dithers the picture; returns the RGBA pixels that are sent. At 100 % the
// picture fits the canvas whole, its sides kept in proportion; Size scales that fit.
function render() {
  context.clearRect(0, 0, width, height);
  if (picture) {
    const fit = Math.min(width / picture.width, height / picture.height);
    const scale = fit * number('size') / 100;
    const w = picture.width * scale;
    const h = picture.height * scale;
    context.imageSmoothingEnabled = true;
    context.drawImage(picture, (width - w) / 2 + number('x'), (height - h) / 2 + number('y'), w, h);
  }
  const image = context.getImageData(0, 0, width, height);
  const p = image.data;
  const ink = option('ink');
  const inkRgb = [1, 3, 5].map((i) => parseInt(ink.slice(i, i + 2), 16));
  const inkMode = option('mode') === 'ink';
  const ordered = option('dither') === 'ordered';
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = 4 * (y * width + x);
      if (p[i + 3] < 24) { p[i + 3] = 0; continue; }
      const b4 = bayer[y % 4][x % 4];
      if (inkMode) {
        let l = (299 * p[i] + 587 * p[i + 1] + 114 * p[i + 2]) / 1000;
        if (ordered) l += (b4 - 7.5) * 12;
        const rgb = l < 128 ? inkRgb : [255, 255, 255];
        p[i] = rgb[0]; p[i + 1] = rgb[1]; p[i + 2] = rgb[2];
      } else if (ordered) {
        for (let c = 0; c < 3; ++c) p[i + c] = Math.max(0, Math.min(255, p[i + c] + (b4 - 7.5) * 3));
      }
    }
  }
  context.putImageData(image, 0, 0);
  return p;
}

for (const id of ['size', 'x', 'y']) {
  $(id).addEventListener('input', () => { $(id + 'Value').textContent = $(id).value; render(); });
}
for (const id of ['mode', 'dither', 'ink', 'layer']) $(id).addEventListener('input', render);

$('file').addEventListener('change', async () => {
  picture = null;
  const file = $('file').files[0];
  if (file) {
    if (file.size > 16 * 1024 * 1024) {
      fail('Choose a picture under 16 MB.');
    } else {
      try {
        picture = await createImageBitmap(file);
        show(statusLine, '');
      } catch (error) {
        fail('This picture could not be opened.');
      }
    }
  }
  render();
});

async function uploadPhoto() {
  if (!picture) { fail('Choose a picture first.'); return; }
  const pixels = render();
  show(statusLine, 'Uploading...');
  let reply;
  let text;
  try {
    reply = await authorized('/api/photo', {
      method: 'POST',
      headers: {
        'Content-Type': 'application/octet-stream',
        'X-Photo-Mode': option('mode'),
        'X-Photo-Dither': option('dither'),
        'X-Photo-Layer': option('layer'),
        'X-Photo-Size': option('size'),
        'X-Photo-X': option('x'),
        'X-Photo-Y': option('y'),
      },
      body: new Uint8Array(pixels.buffer, pixels.byteOffset, pixels.byteLength),
    });
    text = (await reply.text()).trim();
  } catch (error) {
    if (!(error instanceof SessionEnded)) fail('The upload did not reach ' + appName + '.');
    return;
  }
  if (!reply.ok) { fail(text || appName + ' refused the upload.'); return; }
  show(statusLine, 'Adding the photo...');
  const outcome = await waitForImport(80);
  if (outcome === 'imported') {
    show(statusLine, 'Photo added to the Tamberlino.', 'ok');
  } else if (outcome === 'rejected') {
    fail(appName + ' could not add this photo.');
  } else if (outcome === 'closed') {
    fail(closedText);
  } else if (outcome === 'timeout') {
    fail(appName + ' did not finish adding the photo in time.');
  }
}

sendButton.addEventListener('click', async () => {
  sendButton.disabled = true;
  try { await uploadPhoto(); } finally { sendButton.disabled = false; }
});
render();
</script>
</body>
</html>
)PAGE";

// Copies the parts in list order with nothing between them, so each fragment must bring its own
// line breaks.
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

// Replaces every occurrence, left to right, continuing after the inserted text.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search text must not be empty: find would match at every position and the loop would
    // never end.
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// For a single-quoted script string: "<" is escaped so the word can never close the script.
std::string scriptForm(std::string_view word) {
    std::string out;
    for (char c : word) {
        // A raw line break inside a single-quoted script string is a syntax error, so both kinds
        // are dropped.
        if (c == '\r' || c == '\n') continue;
        // Only the backslash is added here; the character itself follows below. "Tom's" becomes
        // "Tom\'s".
        if (c == '\'' || c == '\\') out += '\\';
        if (c == '<') {
            out += "\\u003C";
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

// Reads the input once and writes to a separate string, so the ampersand of an inserted reference
// is not escaped again: "A&B" gives "A&amp;B". Escaping both quotes makes the result fit quoted
// attributes such as data-app as well as element text.
std::string htmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&#39;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string fillPlaceholders(std::string_view page, std::initializer_list<Placeholder> placeholders) {
    std::string out;
    // Only a size hint to avoid regrowth; longer values still fit.
    out.reserve(page.size() + 256);
    std::size_t at = 0;
    while (at < page.size()) {
        const std::size_t next = page.find("{{", at);
        if (next == std::string_view::npos) break;
        out.append(page, at, next - at);
        const std::string_view rest = page.substr(next);
        at = next + 1;  // not a marker: keep the brace, and look again from the next one
        // Used when no marker matches, so unknown markers stay in the text. With "{{{APP}}" the
        // first brace is copied alone, and the next search finds "{{APP}}" one position later.
        std::string_view filled = "{";
        // The first match in list order wins, so a marker that begins another would have to come
        // after it. Markers must start with "{{" to be found, and an empty one would match without
        // moving forward, so the loop would not end.
        for (const Placeholder& placeholder : placeholders) {
            if (rest.starts_with(placeholder.marker)) {
                filled = placeholder.value;
                at = next + placeholder.marker.size();
                break;
            }
        }
        out += filled;
    }
    // Copies the text after the last marker. A match lies wholly inside the page, so at never
    // passes its end and append cannot throw for its position; at the very end it adds nothing.
    out.append(page, at, std::string_view::npos);
    return out;
}

// The order matters: the panels come before the scripts because kCommonScript looks up status and
// send as it runs, and it comes before kSoundScript, which uses its helpers and sendButton.
const std::string kSoundPage =
    concat({kHeadStart, kSoundBody, kStyleStart, kCodeFieldStyle, kStyleEnd, kSoundMain, kPairStart, kSoundPairText,
            kPairEnd, kSoundPanel, kFooterEnd, kCommonScript, kSoundScript});

// Shares the frame and the element ids of the sound page, which lets the same pairing script drive
// both.
const std::string kPhotoPage =
    concat({kHeadStart, kPhotoBody, kStyleStart, kCodeFieldStyle, kStyleEnd, kPhotoMain, kPairStart, kPhotoPairText,
            kPairEnd, kPhotoPanel, kFooterEnd, kCommonScript, kPhotoScript});

// The page is taken by value, so these edits leave the shared template unchanged.
std::string brandedPage(std::string page, std::string_view noteWord, std::string_view appName) {
    const std::string_view word = noteWord.empty() ? std::string_view("Tamberlino") : noteWord;
    const std::string_view app = appName.empty() ? std::string_view("Tamberlino Studio") : appName;
    replaceAll(page, "' </style></head>", "</style></head>");
    // Must run before the filling, while the markers still exist. These searches match the exact
    // wording in the scripts: if a message changes there but not here, its marker gets the markup
    // form, and textContent would show "Tom&#39;s" literally. A message absent from the given page
    // is simply not found.
    replaceAll(page, "'Adding audio to the {{NOTE}}…'", "'Adding audio to the {{NOTE_JS}}…'");
    replaceAll(page, "'Audio added to the {{NOTE}}.'", "'Audio added to the {{NOTE_JS}}.'");
    replaceAll(page, "Photo added to the Tamberlino.", "Photo added to the {{NOTE_JS}}.");

    // Placeholder holds only views, so these strings must live until fillPlaceholders returns.
    const std::string markup = htmlEscape(word);
    const std::string script = scriptForm(word);
    const std::string appMarkup = htmlEscape(app);
    // Neither escape touches braces, so filling one marker after another would turn a note word of
    // "{{APP}}" into the application name; a single pass leaves it as typed.
    return fillPlaceholders(page, {{"{{NOTE}}", markup}, {"{{NOTE_JS}}", script}, {"{{APP}}", appMarkup}});
}
