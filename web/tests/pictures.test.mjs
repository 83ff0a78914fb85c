// Downloaded pictures in the web build: the header checks run in the wasm code, the decoding in
// the browser, and the texture is made in the frame loop. Served through the game's HTTP service
// the way pop-up icons arrive.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { PICTURE_RGB, close, collectErrors, hex, launch, openGame, startServer } from './harness.mjs';

let server;
before(async () => { server = await startServer(); });
after(async () => { await server.close(); });

test('a valid downloaded picture decodes and is drawn; a truncated, an oversized and a non-picture are refused', async () => {
  const browser = await launch();
  try {
    const page = await browser.context.newPage();
    const errors = collectErrors(page);
    const warnings = [];
    page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
    await openGame(page, server.url);
    await page.waitForFunction(() => latchkeyTest.nodeActive('Title') === 1, null, { timeout: 10000 });

    const get = (path) => page.evaluate((u) => latchkeyTest.remotePicture(u), server.url + path);
    const valid = await get('http/picture/valid.png');
    assert.equal(valid.status, 'ok', valid.detail);
    const [size, texture] = valid.detail.split('|');
    assert.equal(size, '96x96');
    assert.ok(Number(texture) > 0, `texture ${texture}`);
    // The browser's pixels reached the texture: the picture's colour is drawn at the centre.
    const px = await page.evaluate(() => latchkeyTest.probe(Math.round(canvas.width / 2), Math.round(canvas.height / 2)));
    const want = '#' + PICTURE_RGB.map((v) => v.toString(16).padStart(2, '0')).join('');
    assert.ok(close(px, want, 3), `centre pixel ${hex(px)}, expected ${want}`);

    // Cut inside its pixel data: the header is fine, so it goes to the browser, which refuses it.
    const truncated = await get('http/picture/truncated.png');
    assert.deepEqual(truncated, { status: 'refused', detail: 'picture does not decode' });
    assert.ok(warnings.some((w) => w.includes('does not decode')), warnings.join('\n'));
    // Refused by the header before any decoder sees it.
    const decodedBefore = warnings.filter((w) => w.includes('does not decode')).length;
    assert.deepEqual(await get('http/picture/huge.png'), { status: 'refused', detail: 'picture of 20000 x 20000 pixels' });
    assert.deepEqual(await get('http/ok'), { status: 'refused', detail: 'not a PNG or JPEG picture' });
    assert.equal(warnings.filter((w) => w.includes('does not decode')).length, decodedBefore);

    // Still running, and a later valid picture still decodes.
    const frames = await page.evaluate(() => latchkeyTest.frames());
    assert.equal((await get('http/picture/valid.png')).status, 'ok');
    await page.waitForFunction((f) => latchkeyTest.frames() > f + 2, frames, { timeout: 5000 });
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});
