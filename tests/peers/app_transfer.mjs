// Drives the transfer page that the running app serves: pairs with the code the app shows, sends a
// sound or a photo and waits for the page's verdict. The app side is checked by the calling test;
// this prints what the page saw as key=value lines (values in JSON).
// Usage: node app_transfer.mjs <kind> <page address> <code> <track or layer> [work folder] [screenshot folder]
// Kinds: "sound", "photo" (the banded picture to the given layer), "phone" (the banded picture with
// the page's own defaults, on a phone-sized screen), "fit" (work/large.jpg with the defaults) and
// "reopen" (pairs, asks the test to close and reopen the dialog, then finds the code field again and
// pairs with the new code that the test writes to work/code.txt).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser, limitRunTime, waitFor } from './browser.mjs';
import { monoWav, png, testSamples } from './media_files.mjs';

const [kind, url, code, choice, work, shots] = process.argv.slice(2);

function report(key, value) {
  console.log(`${key}=${JSON.stringify(value)}`);
}

// A 300 x 180 picture of opaque colour bands, so that the page scales it to its canvas.
function bandedPicture() {
  const width = 300;
  const height = 180;
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) rgba.set(x < 150 ? [220, 30, 30, 255] : [30, 30, 220, 255], 4 * (y * width + x));
  }
  return png(width, height, rgba);
}

async function pair(page, typed) {
  await page.locator('#code').pressSequentially(typed.replace('-', ''));
  await page.locator('#uploadPanel').waitFor({ state: 'visible', timeout: 20000 });
}

// Whether the code field shows all of "888-888" (its widest digits) without scrolling any out.
async function codeFieldFits(page) {
  return page.evaluate(async () => {
    await document.fonts.ready;
    const field = document.getElementById('code');
    const before = field.value;
    field.value = '888-888';
    const fits = field.scrollWidth <= field.clientWidth;
    field.value = before;
    return fits;
  });
}

async function choosePicture(page, file) {
  await page.locator('#file').setInputFiles(file);
  await waitFor(() => page.evaluate(() => picture !== null), 'the picture to load');
}

async function sendAndWait(page, statusReplies) {
  await page.locator('#send').click();
  const verdict = await waitFor(async () => {
    const status = await page.locator('#status').getAttribute('class');
    return status === 'status ok' || status === 'status error' ? status : null;
  }, 'the page to finish', 60000);
  // The page's last status reply is read by the listener a moment after the page itself.
  await waitFor(async () => statusReplies.some((text) => text !== 'processing'), 'the last status reply', 5000)
    .catch(() => {});
  report('verdict', verdict);
  report('statusLine', await page.locator('#status').textContent());
  report('statusReplies', statusReplies);
}

async function run(browser) {
  const page = await browser.context.newPage();
  const statusReplies = [];
  page.on('response', async (response) => {
    if (response.url().endsWith('/api/status') && response.ok()) statusReplies.push((await response.text()).trim());
  });
  await page.goto(url);
  report('title', await page.title());
  report('codeFieldFits', await codeFieldFits(page));
  await pair(page, code);

  const banded = { name: 'bands.png', mimeType: 'image/png', buffer: bandedPicture() };
  if (kind === 'sound') {
    await page.locator('#track').selectOption(choice);
    await page.locator('#file').setInputFiles({ name: 'tone.wav', mimeType: 'audio/wav', buffer: monoWav(testSamples(24000)) });
  } else if (kind === 'photo') {
    await page.locator('#layer').selectOption(choice);
    await choosePicture(page, banded);
  } else if (kind === 'phone') {
    await choosePicture(page, banded);
    report('layerShown', await page.locator('#layer option:checked').textContent());
    if (shots) await page.screenshot({ path: path.join(shots, 'photo_page_phone.png'), fullPage: true });
  } else if (kind === 'fit') {
    await choosePicture(page, path.join(work, 'large.jpg'));
    report('size', await page.locator('#size').inputValue());
    if (shots) await page.locator('#preview').screenshot({ path: path.join(shots, 'photo_page_fit_preview.png') });
  } else if (kind === 'reopen') {
    await choosePicture(page, banded);
    // The test closes the dialog and opens it again, which starts a new session with a new code.
    report('reopen', 'now');
    const codeFile = path.join(work, 'code.txt');
    const fresh = await waitFor(() => fs.existsSync(codeFile) && fs.readFileSync(codeFile, 'utf8').trim(),
      'the new code', 60000);
    await page.locator('#send').click();
    await page.locator('#pairPanel').waitFor({ state: 'visible', timeout: 20000 });
    report('pairStatus', await page.locator('#pairStatus').textContent());
    report('uploadPanelHidden', await page.locator('#uploadPanel').isHidden());
    if (shots) await page.screenshot({ path: path.join(shots, 'photo_page_session_ended.png'), fullPage: true });
    await pair(page, fresh);
    report('pictureKept', await page.evaluate(() => picture !== null));
  }
  await sendAndWait(page, statusReplies);
}

limitRunTime(150);
assert.ok(['sound', 'photo', 'phone', 'fit', 'reopen'].includes(kind) && url && code && choice,
  'usage: app_transfer.mjs <kind> <url> <code> <choice> [work] [shots]');
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const browser = await launchBrowser(kind === 'sound' || kind === 'photo' ? {} : phone);
try {
  await run(browser);
} finally {
  await browser.close();
}
