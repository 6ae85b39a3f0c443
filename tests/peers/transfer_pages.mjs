// Browser tests of the transfer pages: chromium opens the page served by the real server (run by
// transfer_page_host on a loopback address), pairs, uploads, and the files the server stored are
// checked here, written from the wire formats rather than from the server's code.
// Usage: node transfer_pages.mjs <sound|photo|refused> <path of transfer_page_host>
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { launchBrowser, limitRunTime, waitFor } from './browser.mjs';
import { monoWav, png, testSamples, wavHeader } from './media_files.mjs';

const [scenario, hostPath] = process.argv.slice(2);
const code = '402-719';

// The server on its own loopback address, with the app's side of the hand-off driven from here.
class Host {
  static async start(mode, word) {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tamberlino-transfer-'));
    const host = new Host();
    host.root = root;
    host.uploads = path.join(root, 'import');
    fs.mkdirSync(host.uploads);
    fs.mkdirSync(path.join(root, 'assets', 'fonts'), { recursive: true });
    host.child = spawn(hostPath, [host.uploads, path.join(root, 'assets'), mode, word, code], {
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    host.lines = [];
    host.waiters = [];
    readline.createInterface({ input: host.child.stdout }).on('line', (line) => {
      const waiter = host.waiters.shift();
      if (waiter) waiter(line);
      else host.lines.push(line);
    });
    const ready = await host.next();
    assert.match(ready, /^READY 127\.\d+\.\d+\.\d+$/);
    host.url = `http://${ready.slice(6)}:8766/`;
    return host;
  }

  next() {
    if (this.lines.length) return Promise.resolve(this.lines.shift());
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  async command(text) {
    this.child.stdin.write(text + '\n');
    return this.next();
  }

  async waitForSlot(slot) {
    await waitFor(async () => (await this.command('take')) === `SLOT ${slot}`, `upload slot ${slot}`, 40000);
  }

  async stop() {
    this.child.stdin.end('quit\n');
    await new Promise((resolve) => this.child.once('exit', resolve));
    fs.rmSync(this.root, { recursive: true, force: true });
  }
}

// Runs body with a fresh server, stopped afterwards whatever happens.
async function withHost(mode, word, body) {
  const host = await Host.start(mode, word);
  try {
    await body(host);
  } finally {
    await host.stop();
  }
}

async function openPage(browser, host) {
  const page = await browser.context.newPage();
  await page.goto(host.url);
  return page;
}

// Types the code with letters among the digits and checks that one pairing request went out.
async function pair(page) {
  const connects = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/api/connect')) connects.push(request.headers()['authorization']);
  });
  await page.locator('#code').pressSequentially('4a0x2-7b1c9');
  await page.locator('#uploadPanel').waitFor({ state: 'visible', timeout: 10000 });
  assert.equal(await page.locator('#code').inputValue(), code);
  assert.deepEqual(connects, ['Bearer ' + code]);
  assert.equal(await page.locator('#pairPanel').isVisible(), false);
}

// A sound for SE1, three seconds long: the page keeps two; the note word is shown as typed.
async function soundScenario(browser) {
  const word = `Q"u'o<b>&x`;
  await withHost('sound', word, async (host) => {
    const page = await openPage(browser, host);
    assert.equal(await page.title(), 'Audio upload');
    assert.match(await page.locator('#pairPanel p').textContent(), new RegExp(`your Q"u'o<b>&x\\.$`));
    await pair(page);

    const samples = testSamples(3 * 48000);
    await page.locator('#track').selectOption('1');
    await page.locator('#file').setInputFiles({ name: 'tone.wav', mimeType: 'audio/wav', buffer: monoWav(samples) });
    await page.locator('#send').click();
    await host.waitForSlot(1);
    await waitFor(async () => (await page.locator('#status').textContent()) === `Adding audio to the ${word}…`,
      'the adding line');

    const stored = fs.readFileSync(path.join(host.uploads, 'audio-transfer-1.wav'));
    // Finish at once: the page polls the app's progress for a limited time only.
    assert.equal(await host.command('finish 1'), 'DONE');
    await waitFor(async () => (await page.locator('#status').getAttribute('class')) === 'status ok', 'the success line');
    assert.equal(await page.locator('#status').textContent(), `Audio added to the ${word}. It was trimmed to 2 seconds.`);

    const frames = 2 * 48000;
    assert.equal(stored.length, 384044);
    assert.deepEqual(stored.subarray(0, 44), wavHeader(2, 4 * frames));
    // The browser's own decoder gives the floats; the page must turn them into 16-bit samples.
    const decoded = await page.evaluate(async ([bytes, count]) => {
      const buffer = new Uint8Array(bytes).buffer;
      const audio = await new OfflineAudioContext(1, 1, 48000).decodeAudioData(buffer);
      return Array.from(audio.getChannelData(0).subarray(0, count));
    }, [[...monoWav(samples)], frames]);
    assert.equal(decoded.length, frames);
    for (let i = 0; i < frames; ++i) {
      assert.ok(Math.abs(decoded[i] * 32768 - samples[i]) <= 1, `frame ${i} decoded far from its sample`);
      const expected = Math.round(Math.max(-1, Math.min(1, decoded[i])) * 32767);
      const left = stored.readInt16LE(44 + 4 * i);
      const right = stored.readInt16LE(46 + 4 * i);
      if (left !== expected || right !== expected) {
        assert.fail(`frame ${i}: stored ${left}/${right}, expected ${expected}`);
      }
    }
  });
}

// A picture placed 10 px right and 5 px up on layer C; the stored pixels are the picture's, moved.
async function photoScenario(browser) {
  await withHost('photo', 'Flip', async (host) => {
    const page = await openPage(browser, host);
    assert.equal(await page.title(), 'Photo import');
    assert.equal(await page.locator('#send').textContent(), 'Upload to Flip');
    await pair(page);

    const width = 600;
    const height = 360;
    const picture = Buffer.alloc(width * height * 4);
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const i = 4 * (y * width + x);
        const clear = x >= 100 && x < 160 && y >= 50 && y < 90;
        if (!clear) picture.set([(x * 3) & 255, (y * 5) & 255, (x + y) & 255, 255], i);
      }
    }
    await page.locator('#layer').selectOption('2');
    await page.locator('#x').fill('10');
    await page.locator('#y').fill('-5');
    await page.locator('#file').setInputFiles({ name: 'picture.png', mimeType: 'image/png', buffer: png(width, height, picture) });
    await waitFor(() => page.evaluate(() => picture !== null), 'the picture to load');
    await page.locator('#send').click();
    await host.waitForSlot(4);

    const stored = fs.readFileSync(path.join(host.uploads, 'photo-transfer.rgba'));
    assert.equal(fs.readFileSync(path.join(host.uploads, 'photo-transfer.cfg'), 'latin1'), '2\ncolor\nnone\n100\n10\n-5\n');
    assert.equal(await host.command('finish 1'), 'DONE');
    await waitFor(async () => (await page.locator('#status').textContent()) === 'Photo added to the Flip.', 'the success line');

    assert.equal(stored.length, 864000);
    const expected = Buffer.alloc(864000);
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const sx = x - 10;
        const sy = y + 5;
        if (sx >= 0 && sx < width && sy >= 0 && sy < height) {
          picture.copy(expected, 4 * (y * width + x), 4 * (sy * width + sx), 4 * (sy * width + sx) + 4);
        }
      }
    }
    if (!stored.equals(expected)) {
      const at = stored.findIndex((b, i) => b !== expected[i]);
      assert.fail(`pixel ${Math.floor(at / 4)} differs: stored ${[...stored.subarray(at - (at % 4), at - (at % 4) + 4)]}`);
    }
  });
}

// While one upload waits for the app, a second page's upload of a long sound is refused before its
// body is read; the page shows the server's reply, not a network error.
async function refusedScenario(browser) {
  await withHost('sound', 'Flip', async (host) => {
    const first = await openPage(browser, host);
    await pair(first);
    await first.locator('#track').selectOption('2');
    await first.locator('#file').setInputFiles({ name: 'short.wav', mimeType: 'audio/wav', buffer: monoWav(testSamples(4800)) });
    await first.locator('#send').click();
    await host.waitForSlot(2);

    const second = await openPage(browser, host);
    await pair(second);
    await second.locator('#track').selectOption('0');
    await second.locator('#file').setInputFiles({ name: 'long.wav', mimeType: 'audio/wav', buffer: monoWav(testSamples(30 * 48000)) });
    await second.locator('#send').click();
    await waitFor(async () => (await second.locator('#status').getAttribute('class')) === 'status error', 'the refusal', 40000);
    assert.equal(await second.locator('#status').textContent(), 'The previous upload is still being added in the app.');
    assert.equal(await host.command('take'), 'SLOT 2');
  });
}

const scenarios = { sound: soundScenario, photo: photoScenario, refused: refusedScenario };

limitRunTime(170);
if (!scenarios[scenario] || !hostPath) {
  console.error('usage: node transfer_pages.mjs <sound|photo|refused> <transfer_page_host>');
  process.exit(2);
}
const browser = await launchBrowser();
try {
  await scenarios[scenario](browser);
  console.log(`${scenario}: passed`);
} finally {
  await browser.close();
}
