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
import zlib from 'node:zlib';
import { launchBrowser, limitRunTime, waitFor } from './browser.mjs';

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

// The 44-byte header of a 16-bit PCM WAV at 48 kHz.
function wavHeader(channels, dataBytes) {
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'latin1');
  header.writeUInt32LE(36 + dataBytes, 4);
  header.write('WAVEfmt ', 8, 'latin1');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(48000, 24);
  header.writeUInt32LE(48000 * 2 * channels, 28);
  header.writeUInt16LE(2 * channels, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'latin1');
  header.writeUInt32LE(dataBytes, 40);
  return header;
}

function monoWav(samples) {
  const wav = Buffer.concat([wavHeader(1, 2 * samples.length), Buffer.alloc(2 * samples.length)]);
  samples.forEach((s, i) => wav.writeInt16LE(s, 44 + 2 * i));
  return wav;
}

function testSamples(count) {
  return Array.from({ length: count }, (_, i) => Math.round(30000 * Math.sin(i / 7)) + ((i * 37) % 200) - 100);
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// An RGBA PNG of the given pixels (rows top to bottom, 4 bytes a pixel).
function png(width, height, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.alloc(height * (1 + 4 * width));
  for (let y = 0; y < height; ++y) rgba.copy(raw, y * (1 + 4 * width) + 1, y * 4 * width, (y + 1) * 4 * width);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', zlib.deflateSync(raw)),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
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
