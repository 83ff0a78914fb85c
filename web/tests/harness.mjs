// Shared pieces of the browser tests: a static server for the built site on 127.0.0.1, Debian's
// Chromium started headless on SwiftShader with a fresh profile, and console error collection.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const siteDir = resolve(process.env.LATCHKEY_WEB_SITE || join(here, '..', '..', 'build', 'web', 'site'));
export const testsDir = here;

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
};

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const b of bytes) {
    let c = (crc ^ b) & 0xff;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crc = (crc >>> 8) ^ c;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// An RGB PNG of `width` x `height` pixels of one colour whose header may declare another size.
export function solidPng(width, height, [r, g, b], declared = [width, height]) {
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x++) row.set([r, g, b], 1 + x * 3);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(declared[0], 0);
  ihdr.writeUInt32BE(declared[1], 4);
  ihdr.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB, deflate, no filter choice, not interlaced
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), pngChunk('IHDR', ihdr),
                        pngChunk('IDAT', deflateSync(Buffer.concat(Array(height).fill(row)))), pngChunk('IEND', Buffer.alloc(0))]);
}

// Downloaded pictures under /http/picture/: a valid one, the same cut inside its pixel data, and
// one whose header declares 20000 x 20000 pixels.
export const PICTURE_RGB = [0x2a, 0x7f, 0xd4];
const validPng = solidPng(96, 96, PICTURE_RGB);
const pictures = {
  '/http/picture/valid.png': validPng,
  '/http/picture/truncated.png': validPng.subarray(0, 33 + 8 + 20),  // signature, IHDR, part of IDAT
  '/http/picture/huge.png': solidPng(4, 4, PICTURE_RGB, [20000, 20000]),
};

// Files of the site at /, the tests' own pages under /tests/.
// Answers of /http/*, for the game's HTTP service: a small body, a missing page, a body larger
// than a test's cap (with and without a length), an answer that never comes, and endless ones.
// The promotion's files under /http/promo/: a games list whose icons are a valid picture, a
// truncated one, a valid one and a text page (absolute addresses on this server), and the ad
// controller file.
function promoFixture(path, req, res) {
  const base = `http://${req.headers.host}/http`;
  const list = ['picture/valid.png', 'picture/truncated.png', 'picture/valid.png', 'ok'].map((icon, i) => (
    { Gameurl: `https://games.example/promo${i}`, IconUrl: `${base}/${icon}` }));
  const controller = [{ gd_websites: 'games.example.org', a4g_websites: '', adinplay_websites: '', cpm_websites: '', others_ad: 'gd' }];
  switch (path) {
    case '/http/promo/games_list.json':
      return void res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(list));
    case '/http/promo/ad_controller.json':
      return void res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(controller));
    default: return void res.writeHead(404).end();
  }
}

// Streams that never end: /http/endless/NAME?chunk=BYTES&every=MS writes until the client goes,
// and /http/sent/NAME tells how much it wrote and whether the client has gone.
const streams = new Map();
function endlessFixture(path, req, res) {
  const name = path.split('/').pop();
  if (path.startsWith('/http/sent/')) {
    return void res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(streams.get(name) || null));
  }
  const query = new URL(req.url, 'http://x').searchParams;
  const chunk = 'z'.repeat(Number(query.get('chunk') || 65536));
  const state = { sent: 0, closed: false };
  streams.set(name, state);
  res.writeHead(200, { 'Content-Type': 'text/plain' });
  const timer = setInterval(() => { res.write(chunk); state.sent += chunk.length; }, Number(query.get('every') || 10));
  res.on('close', () => { clearInterval(timer); state.closed = true; });
}

function httpFixture(path, res, req) {
  if (path.startsWith('/http/promo/')) return promoFixture(path, req, res);
  if (path.startsWith('/http/endless/') || path.startsWith('/http/sent/')) return endlessFixture(path, req, res);
  switch (path) {
    case '/http/ok': return void res.writeHead(200, { 'Content-Type': 'text/plain' }).end('hello');
    case '/http/missing': return void res.writeHead(404, { 'Content-Type': 'text/plain' }).end('gone');
    case '/http/big': return void res.writeHead(200, { 'Content-Type': 'text/plain' }).end('x'.repeat(4096));
    case '/http/big-chunked':
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      for (let i = 0; i < 16; i++) res.write('y'.repeat(1024));
      return void res.end();
    case '/http/never': res.writeHead(200, { 'Content-Type': 'text/plain' }); return void res.write('partial');
    default:
      if (pictures[path]) return void res.writeHead(200, { 'Content-Type': 'image/png' }).end(pictures[path]);
      return void res.writeHead(404).end();
  }
}

export async function startServer() {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (path.startsWith('/http/')) return httpFixture(path, res, req);
    const [root, rel] = path.startsWith('/tests/') ? [testsDir, path.slice(7)] : [siteDir, path.slice(1) || 'index.html'];
    const file = resolve(root, rel);
    if (file !== root && !file.startsWith(root + sep)) return void res.writeHead(403).end();
    let body;
    try {
      if (!statSync(file).isFile()) throw new Error('not a file');
      body = readFileSync(file);
    } catch {
      return void res.writeHead(404).end();
    }
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(body);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((ok) => { server.close(ok); server.closeAllConnections(); }),
  };
}

const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];

// A browser with its own fresh profile; `options` go to the context (viewport, deviceScaleFactor,
// hasTouch). close() also removes the profile.
export async function launch(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'latchkey-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.LATCHKEY_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: flags,
    viewport: { width: 1280, height: 720 },
    ...options,
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Console errors and uncaught exceptions of a page, collected from the moment it is opened.
export function collectErrors(page) {
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  return errors;
}

// Opens the game and waits for its first drawn frame.
export async function openGame(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.latchkeyTest && latchkeyTest.firstFrameMs() !== null, null, { timeout: 20000 });
}

// The drawable pixel under a canvas point of the 1280 x 720 reference layout (origin at the
// centre, y up), for a page whose canvas fills a viewport of `cssWidth` CSS pixels at `dpr`.
export function canvasToDrawable([x, y], cssWidth = 1280, cssHeight = 720, dpr = 1) {
  const scale = (cssWidth * dpr) / 1280;  // the sample matches the screen's width
  return [Math.round(cssWidth * dpr / 2 + x * scale), Math.round(cssHeight * dpr / 2 - y * scale)];
}

export function canvasToCss([x, y], cssWidth = 1280, cssHeight = 720) {
  const scale = cssWidth / 1280;
  return [cssWidth / 2 + x * scale, cssHeight / 2 - y * scale];
}

export function hex(rgba) {
  return '#' + rgba.slice(0, 3).map((v) => v.toString(16).padStart(2, '0')).join('');
}

export function close(rgba, expected, tolerance = 6) {
  const want = [1, 3, 5].map((i) => parseInt(expected.slice(i, i + 2), 16));
  return want.every((v, i) => Math.abs(v - rgba[i]) <= tolerance);
}
