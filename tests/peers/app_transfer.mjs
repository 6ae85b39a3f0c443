// Drives the transfer page that the running app serves: pairs with the code the app shows, sends a
// sound or a photo and waits for the page's verdict. The app side is checked by the calling test;
// this prints what the page saw as key=value lines (values in JSON).
// Usage: node app_transfer.mjs <sound|photo> <page address> <code> <track or layer>
import assert from 'node:assert/strict';
import { launchBrowser, limitRunTime, waitFor } from './browser.mjs';
import { monoWav, png, testSamples } from './media_files.mjs';

const [kind, url, code, choice] = process.argv.slice(2);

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

async function run(browser) {
  const page = await browser.context.newPage();
  const statusReplies = [];
  page.on('response', async (response) => {
    if (response.url().endsWith('/api/status')) statusReplies.push((await response.text()).trim());
  });
  await page.goto(url);
  report('title', await page.title());

  await page.locator('#code').pressSequentially(code.replace('-', ''));
  await page.locator('#uploadPanel').waitFor({ state: 'visible', timeout: 20000 });

  if (kind === 'sound') {
    await page.locator('#track').selectOption(choice);
    await page.locator('#file').setInputFiles({ name: 'tone.wav', mimeType: 'audio/wav', buffer: monoWav(testSamples(24000)) });
  } else {
    await page.locator('#layer').selectOption(choice);
    await page.locator('#file').setInputFiles({ name: 'bands.png', mimeType: 'image/png', buffer: bandedPicture() });
    await waitFor(() => page.evaluate(() => picture !== null), 'the picture to load');
  }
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

limitRunTime(150);
assert.ok(['sound', 'photo'].includes(kind) && url && code && choice, 'usage: app_transfer.mjs <sound|photo> <url> <code> <choice>');
const browser = await launchBrowser();
try {
  await run(browser);
} finally {
  await browser.close();
}
