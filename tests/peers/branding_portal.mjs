// Drives the branding portal's page in Debian's chromium for the browser tests.
// Usage: node branding_portal.mjs <save|bundle> <page address> <code> <work folder>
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

async function names(page) {
  return [await page.inputValue('#app'), await page.inputValue('#singular'), await page.inputValue('#plural')];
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

  const second = await launchBrowser();
  await pair(await second.context.newPage(), code);
  const paired = Date.now();
  await page.waitForFunction(() => document.querySelector('#connected').className.includes('error'), null,
    { timeout: 5000 });
  report('noticeAfterMs', Date.now() - paired);
  report('notice', await page.textContent('#connected'));
  await second.close();
  await browser.close();
}

limitRunTime(200);
try {
  if (scenario === 'save') await pairAndSave();
  else if (scenario === 'bundle') await exportImportTakeover();
  else throw new Error('unknown scenario ' + scenario);
} catch (error) {
  console.error(error && error.stack ? error.stack : String(error));
  process.exit(1);
}
