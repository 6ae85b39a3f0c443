// Drives the branding portal's page in Debian's chromium for the browser tests.
// Usage: node branding_portal.mjs <save|still|webp|bundle|app> <page address> <code> <work folder>
// Prints "key=value" lines for the test to check; exits non-zero on any failure.
import path from 'node:path';
import { launchBrowser, limitRunTime } from './browser.mjs';

const [scenario, address, code, work] = process.argv.slice(2);

function report(key, value) {
  console.log(key + '=' + JSON.stringify(value));
}

async function pair(page, typed) {
  await page.goto(address);
  await page.fill('#code', '');
  await page.type('#code', typed);
  await page.waitForSelector('#form', { state: 'visible' });
}

async function fillNames(page) {
  await page.fill('#app', 'My App');
  await page.fill('#singular', 'Clip');
  await page.fill('#plural', 'Clips');
}

async function names(page) {
  return [await page.inputValue('#app'), await page.inputValue('#singular'), await page.inputValue('#plural')];
}

// The requests the page sends from now on, other than its status polls.
function recordRequests(page) {
  const sent = [];
  page.on('request', (request) => {
    const where = new URL(request.url()).pathname;
    if (where !== '/api/status') sent.push(request.method() + ' ' + where);
  });
  return sent;
}

// Pairs, fills names the rule takes, chooses the animation and saves; the status line at the end.
async function saveAnimation(page, file) {
  await pair(page, code);
  await fillNames(page);
  await page.setInputFiles('#loading', path.join(work, file));
  await page.click('#save');
  await page.waitForFunction(() => /ok|error/.test(document.querySelector('#status').className), null,
    { timeout: 60000 });
  return page.textContent('#status');
}

async function waitForText(page, selector, text, timeout) {
  await page.waitForFunction(([s, t]) => document.querySelector(s).textContent === t, [selector, text],
    { timeout: timeout || 30000 });
}

// Wrong code, the names as given to the portal, then pairing and a save with a logo and an animation.
async function pairAndSave() {
  const browser = await launchBrowser();
  const page = await browser.context.newPage();
  await page.goto(address);
  report('initialNames', await names(page));
  await page.type('#code', '000000');
  await waitForText(page, '#pairStatus', 'Incorrect code.');
  report('wrongCode', await page.textContent('#pairStatus'));

  const digits = code.replace('-', '');
  await pair(page, digits.slice(0, 2) + 'x' + digits.slice(2));
  report('codeField', await page.inputValue('#code'));
  report('banner', await page.textContent('#connected'));
  // A still PNG is no loading animation: refused in the page before anything is sent.
  const sent = recordRequests(page);
  // The names the portal was given break the name rule: the page says which, and sends nothing.
  await page.click('#save');
  await page.waitForFunction(() => document.querySelector('#status').className.includes('error'), null,
    { timeout: 30000 });
  report('namesRefused', await page.textContent('#status'));
  await fillNames(page);
  await page.setInputFiles('#loading', path.join(work, 'logo.png'));
  await page.click('#save');
  await waitForText(page, '#status', 'Choose an animated GIF or WebP.');
  report('pngAnimationSent', sent.splice(0));

  await page.setInputFiles('#logo', path.join(work, 'logo.png'));
  await page.setInputFiles('#loading', path.join(work, 'loading.gif'));
  // Every text the status line shows while the save runs.
  await page.evaluate(() => {
    window.statusTexts = [];
    new MutationObserver(() => window.statusTexts.push(document.querySelector('#status').textContent))
      .observe(document.querySelector('#status'), { childList: true, characterData: true, subtree: true });
  });
  await page.click('#save');
  await page.waitForFunction(() => {
    const status = document.querySelector('#status');
    return /ok|error/.test(status.className) && status.textContent !== 'Choose an animated GIF or WebP.';
  }, null, { timeout: 60000 });
  report('saveStatus', await page.textContent('#status'));
  report('statusWhileSaving', await page.evaluate(() => window.statusTexts));

  // Saving again with no file chosen sends the names alone.
  await page.setInputFiles('#logo', []);
  await page.setInputFiles('#loading', []);
  sent.splice(0);
  await Promise.all([
    page.waitForResponse((response) => response.url().endsWith('/api/config') && response.request().method() === 'POST'),
    page.click('#save'),
  ]);
  await page.waitForFunction(() => !document.querySelector('#save').disabled);
  report('namesOnlySent', sent.splice(0));
  report('namesOnlyStatus', await page.textContent('#status'));
  await browser.close();
}

// Export, import of a bundle made elsewhere, then a second browser taking the session over.
async function exportImportTakeover() {
  const browser = await launchBrowser();
  const page = await browser.context.newPage();
  await pair(page, code);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#exportBundle')]);
  report('downloadName', download.suggestedFilename());
  await download.saveAs(path.join(work, 'downloaded.config'));
  await waitForText(page, '#status', 'Branding exported as branding.config.');

  await page.setInputFiles('#bundleFile', path.join(work, 'import.config'));
  await page.waitForFunction(() => /ok|error/.test(document.querySelector('#status').className) &&
    document.querySelector('#status').textContent !== 'Branding exported as branding.config.', null, { timeout: 30000 });
  report('importStatus', await page.textContent('#status'));
  report('importedNames', await names(page));

  // The first page's status polls from here on; the notice must come with the first refused one.
  const polls = [];
  page.on('response', (response) => {
    if (response.url().endsWith('/api/status')) polls.push({ status: response.status(), at: Date.now() });
  });
  const second = await launchBrowser();
  const secondPage = await second.context.newPage();
  let takenAt = 0;
  secondPage.on('response', (response) => {
    if (response.url().endsWith('/api/connect') && response.ok()) takenAt = Date.now();
  });
  await pair(secondPage, code);
  await page.waitForFunction(() => document.querySelector('#connected').className.includes('error'), null,
    { timeout: 10000 });
  const refused = polls.filter((poll) => poll.status === 403);
  report('refusedPollsAtNotice', refused.length);
  report('noticeAfterMs', refused.length ? refused[0].at - takenAt : -1);
  report('notice', await page.textContent('#connected'));
  // The code field is back, and the same code takes the session back.
  report('pairShownAgain', await page.isVisible('#pair'));
  report('pairStatusAgain', await page.textContent('#pairStatus'));
  await page.type('#code', code.replace('-', ''));
  await page.waitForSelector('#form', { state: 'visible' });
  await page.waitForFunction(() => !document.querySelector('#connected').className.includes('error'), null,
    { timeout: 10000 });
  report('bannerRetaken', await page.textContent('#connected'));
  await second.close();
  await browser.close();
}

// A still picture as the loading animation gives eight equal frames; a browser without the frame
// decoder says so and sends nothing.
async function stillAnimation() {
  const browser = await launchBrowser();
  const bare = await browser.context.newPage();
  await bare.addInitScript(() => { delete window.createImageBitmap; });
  const sent = recordRequests(bare);
  report('withoutDecoder', await saveAnimation(bare, 'still.gif'));
  // Nothing of the save: no frame, no logo, no names.
  report('withoutDecoderSent', sent.filter((request) => request.startsWith('PUT ') || request === 'POST /api/config'));
  await bare.close();
  report('stillStatus', await saveAnimation(await browser.context.newPage(), 'still.gif'));
  await browser.close();
}

// An animated WebP as the loading animation.
async function webpAnimation() {
  const browser = await launchBrowser();
  report('webpStatus', await saveAnimation(await browser.context.newPage(), 'loading.webp'));
  await browser.close();
}

// The program's own portal, started from its dialog: pair with the code the dialog shows, then save
// names, a title logo and an animation in one go.
async function saveToTheApp() {
  const browser = await launchBrowser();
  const page = await browser.context.newPage();
  await pair(page, code);
  report('initialNames', await names(page));
  await page.fill('#app', 'My App');
  await page.fill('#singular', 'Clip');
  await page.fill('#plural', 'Clips');
  await page.setInputFiles('#logo', path.join(work, 'logo.png'));
  await page.setInputFiles('#loading', path.join(work, 'loading.gif'));
  await page.click('#save');
  await page.waitForFunction(() => /ok|error/.test(document.querySelector('#status').className), null,
    { timeout: 60000 });
  report('saveStatus', await page.textContent('#status'));
  await browser.close();
}

limitRunTime(200);
try {
  if (scenario === 'save') await pairAndSave();
  else if (scenario === 'bundle') await exportImportTakeover();
  else if (scenario === 'still') await stillAnimation();
  else if (scenario === 'webp') await webpAnimation();
  else if (scenario === 'app') await saveToTheApp();
  else throw new Error('unknown scenario ' + scenario);
} catch (error) {
  console.error(error && error.stack ? error.stack : String(error));
  process.exit(1);
}
