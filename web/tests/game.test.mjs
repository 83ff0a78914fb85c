// The web build in headless Chromium, driven like a player: through the mouse, touch and reloads,
// read back through the page's probes (node states, drawn pixels, stored files).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { close, collectErrors, hex, launch, openGame, startServer } from './harness.mjs';

let server;
before(async () => { server = await startServer(); });
after(async () => { await server.close(); });

const BUTTON = '#f2c66d';  // the title's "New game" button

async function waitActive(page, path, want = 1, timeout = 10000) {
  await page.waitForFunction(([p, w]) => latchkeyTest.nodeActive(p) === w, [path, want], { timeout });
}

// The drawn colour at a node, offset by (dx, dy) CSS pixels.
async function probeAt(page, path, dx = 0, dy = 0) {
  return page.evaluate(async ([p, dx, dy]) => {
    const [x, y] = latchkeyTest.nodeScreen(p);
    return latchkeyTest.probe(Math.round((x + dx) * devicePixelRatio), Math.round((y + dy) * devicePixelRatio));
  }, [path, dx, dy]);
}

async function nodePoint(page, path) {
  const point = await page.evaluate((p) => latchkeyTest.nodeScreen(p), path);
  assert.ok(point, `no node ${path}`);
  return { x: point[0], y: point[1] };
}

// A portal advertisement (the page's simulated ad) covers the canvas when the game calls for one,
// as it does when play starts on a portal; a player closes it, and so do the taps here.
async function dismissAd(page, waitMs = 0) {
  const ad = page.locator('#ad');
  if (waitMs > 0) await ad.waitFor({ state: 'visible', timeout: waitMs }).catch(() => {});
  if (!(await ad.isVisible())) return;
  await page.locator('#ad-close').click();  // waits until the countdown enables it
  await ad.waitFor({ state: 'hidden' });
}

async function tap(page, path, touch = false) {
  await dismissAd(page);
  const { x, y } = await nodePoint(page, path);
  if (touch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

// The promoted-games pop-up slides in over the title once its catalogue has loaded, at a moment
// that depends on load speed; a player closes it before starting, and so does this helper.
async function popupOnScreen(page) {
  return page.evaluate(() => {
    const p = latchkeyTest.nodeScreen('Game_Popup/close');
    return latchkeyTest.nodeActive('Game_Popup') === 1 && !!p && p[1] >= 0 && p[1] <= innerHeight;
  });
}

async function closePopup(page, touch = false) {
  if (!(await popupOnScreen(page))) return;
  await tap(page, 'Game_Popup/close', touch);
  await page.waitForFunction(() => {
    const p = latchkeyTest.nodeScreen('Game_Popup/close');
    return !p || p[1] < 0 || p[1] > innerHeight || latchkeyTest.nodeActive('Game_Popup') !== 1;
  }, null, { timeout: 5000 });
}

async function startPlay(page, touch = false) {
  for (let attempt = 0; attempt < 4; ++attempt) {
    await closePopup(page, touch);
    await tap(page, 'Title/Play_Page/Play', touch);
    try {
      await waitActive(page, 'Bg1', 1, 4000);
      await dismissAd(page, 2000);
      await closePopup(page, touch);  // it may have been sliding in as play started
      return;
    } catch (e) {
      if (attempt === 3) throw e;  // not started: the pop-up came in between; close it and retry
    }
  }
}

// Every save so far is in IndexedDB.
async function waitDurable(page) {
  await page.waitForFunction(() => {
    const s = latchkeyTest.storage;
    return s.requested > 0 && !s.inFlight && s.durable === s.requested;
  }, null, { timeout: 10000 });
}

describe('start-up', () => {
  test('the page loads without console errors and shows the title', async () => {
    const browser = await launch();
    try {
      const page = await browser.context.newPage();
      const errors = collectErrors(page);
      await openGame(page, server.url);
      await waitActive(page, 'Title');
      assert.equal(await page.title(), 'Tidewatch House');
      assert.equal(await page.locator('#loading').evaluate((e) => e.classList.contains('done')), true);
      // Drawn, not only present: the button's colour where its text is not.
      const px = await probeAt(page, 'Title/Play_Page/Play', -120, 0);
      assert.ok(close(px, BUTTON), `button pixel ${hex(px)}, expected ${BUTTON}`);
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });

  // The first frame's pictures are kept in local storage; the next start decodes them while the
  // scene loads. The kept list is only a hint: paths outside the game are passed over, and a
  // picture the title does not show is decoded but let go once the first frame is drawn.
  test('a returning start decodes the remembered title pictures early and lets go of the rest', async () => {
    const browser = await launch();
    try {
      const first = await browser.context.newPage();
      await openGame(first, server.url);
      const kept = await first.evaluate(() => localStorage.getItem('latchkey.firstPictures'));
      assert.match(kept, /^(\/game\/[^\n]+\.png\n)+$/);
      assert.ok(kept.includes('/game/art/title_bg.png\n'), kept);
      const hint = ['/game/../etc/passwd', '/etc/hostname', '/game/art/none.png', '/game/art/barrels.png'].join('\n') + '\n' + kept;
      await first.evaluate((h) => localStorage.setItem('latchkey.firstPictures', h), hint);
      await first.close();

      const page = await browser.context.newPage();
      const errors = collectErrors(page);
      await openGame(page, server.url);
      await waitActive(page, 'Title');
      const pics = await page.evaluate(() => ({ started: Object.keys(Module.lkPictures.started).sort(),
                                                ready: Object.keys(Module.lkPictures.ready) }));
      // barrels.png came from the hint alone (no room is shown yet); the others never reached the decoder.
      assert.deepEqual(pics.started, ['/game/art/barrels.png', ...kept.trim().split('\n')].sort());
      assert.deepEqual(pics.ready, [], 'every decoded picture was either drawn or let go');
      const px = await probeAt(page, 'Title/Play_Page/Play', -120, 0);
      assert.ok(close(px, BUTTON), `button pixel ${hex(px)}, expected ${BUTTON}`);
      assert.equal(await page.evaluate(() => localStorage.getItem('latchkey.firstPictures')), kept);
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });

  // Pictures decode through ImageDecoder where the browser has it, from a Blob where not; both
  // must give the same premultiplied pixels, down to the button's soft edge.
  test('the title draws the same with and without ImageDecoder', async () => {
    const browser = await launch();
    try {
      const points = [[-120, 0], [-149, 0], [148, 0], [0, -37], [0, 36], [-146, -34], [145, 33]];
      const drawn = [];
      for (const withDecoder of [true, false]) {
        const page = await browser.context.newPage();
        if (!withDecoder) await page.addInitScript(() => { delete window.ImageDecoder; });
        const errors = collectErrors(page);
        await openGame(page, server.url);
        await waitActive(page, 'Title');
        assert.equal(await page.evaluate(() => typeof ImageDecoder === 'function'), withDecoder);
        const px = [];
        for (const [dx, dy] of points) px.push(await probeAt(page, 'Title/Play_Page/Play', dx, dy));
        assert.ok(close(px[0], BUTTON), `button pixel ${hex(px[0])}, expected ${BUTTON}`);
        assert.deepEqual(errors, []);
        drawn.push(px);
        await page.close();
      }
      drawn[0].forEach((px, i) => assert.ok(close(px, hex(drawn[1][i]), 2), `at ${points[i]}: ${hex(px)} against ${hex(drawn[1][i])}`));
    } finally {
      await browser.close();
    }
  });

  // The pointer is mapped from CSS pixels to drawable pixels: a device pixel ratio of 2 and a
  // touch screen must hit the same button.
  for (const c of [{ name: 'mouse at ratio 1', dpr: 1, touch: false },
                   { name: 'touch at ratio 2', dpr: 2, touch: true },
                   { name: 'mouse at ratio 1.5 in a narrow window', dpr: 1.5, touch: false, width: 900, height: 700 }]) {
    test(`a tap on New game starts play and the first room shows (${c.name})`, async () => {
      const browser = await launch({ deviceScaleFactor: c.dpr, hasTouch: c.touch,
                                     viewport: { width: c.width || 1280, height: c.height || 720 } });
      try {
        const page = await browser.context.newPage();
        const errors = collectErrors(page);
        await openGame(page, server.url);
        await waitActive(page, 'Title');
        const size = await page.evaluate(() => [canvas.width, canvas.height, innerWidth, innerHeight]);
        assert.deepEqual(size.slice(0, 2), [Math.round(size[2] * c.dpr), Math.round(size[3] * c.dpr)],
                         'canvas drawable size follows the window and the pixel ratio');
        await startPlay(page, c.touch);
        await waitActive(page, 'Title', 0);
        const px = await probeAt(page, 'Bg1');
        assert.ok(!close(px, BUTTON, 20), `the room is drawn where the title was (${hex(px)})`);
        assert.deepEqual(errors, []);
      } finally {
        await browser.close();
      }
    });
  }
});

describe('keyboard and screen reader', () => {
  test('Tab moves the focus ring and its name reaches the live region; Enter starts play', async () => {
    const browser = await launch();
    try {
      const page = await browser.context.newPage();
      const errors = collectErrors(page);
      await openGame(page, server.url);
      await waitActive(page, 'Title');
      await closePopup(page);
      const region = page.locator('#announcer');
      assert.equal(await region.getAttribute('aria-live'), 'polite');
      // The play button reads as its words.
      for (let i = 0; i < 12 && (await page.evaluate(() => latchkeyTest.focused())) !== 'New game'; ++i) {
        await page.keyboard.press('Tab');
        await page.waitForFunction(() => latchkeyTest.focused() !== '', null, { timeout: 5000 });
      }
      assert.equal(await page.evaluate(() => latchkeyTest.focused()), 'New game');
      await page.waitForFunction(() => document.getElementById('announcer').textContent === 'New game', null,
                                 { timeout: 5000 });
      await page.keyboard.press('Enter');
      await waitActive(page, 'Bg1', 1, 5000);
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });

  test('a hidden page holds the game and a shown one goes on', async () => {
    const browser = await launch();
    try {
      const page = await browser.context.newPage();
      await openGame(page, server.url);
      await waitActive(page, 'Title');
      const frames = () => page.evaluate(() => latchkeyTest.frames());
      await page.evaluate(() => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await page.waitForTimeout(100);
      const held = await page.evaluate(() => latchkeyTest.clockTime());
      await page.waitForTimeout(400);
      assert.equal(await page.evaluate(() => latchkeyTest.clockTime()), held, 'the game clock stands still');
      const before = await frames();
      await page.evaluate(() => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await page.waitForFunction((t) => latchkeyTest.clockTime() > t, held, { timeout: 5000 });
      assert.ok((await frames()) > before);
    } finally {
      await browser.close();
    }
  });

  test('a press held into a lost focus does not swallow the first click after it', async () => {
    const browser = await launch();
    try {
      const page = await browser.context.newPage();
      await openGame(page, server.url);
      await waitActive(page, 'Title');
      await page.waitForFunction(() => latchkeyTest.nodeActive('Game_Popup') === 1, null, { timeout: 5000 })
        .catch(() => {});
      await page.waitForTimeout(1000);  // the pop-up's slide in
      await closePopup(page);
      // The press on an empty spot is released in another window: the page never hears it.
      await page.evaluate(() => {
        document.getElementById('canvas').dispatchEvent(
          new MouseEvent('mousedown', { clientX: 5, clientY: 5, button: 0, bubbles: true }));
        window.dispatchEvent(new FocusEvent('blur'));
        window.dispatchEvent(new FocusEvent('focus'));
      });
      await page.waitForTimeout(200);
      await tap(page, 'Title/Play_Page/Play');  // one click, which must be heard
      await waitActive(page, 'Bg1', 1, 4000);
    } finally {
      await browser.close();
    }
  });
});

describe('saves in the browser', () => {
  test('progress survives a reload, and a failed load never overwrites it', async () => {
    const browser = await launch();
    try {
      const page = await browser.context.newPage();
      await openGame(page, server.url);
      await waitActive(page, 'Title/Play_Page/Resume', 0);  // a fresh profile: nothing to resume
      await startPlay(page);
      await tap(page, 'Bg1/door3');
      await waitActive(page, 'Bg1/door3/object');
      await waitDurable(page);

      await page.reload();
      await page.waitForFunction(() => latchkeyTest.firstFrameMs() !== null);
      await waitActive(page, 'Title/Play_Page/Resume');

      // IndexedDB fails to open: the game still starts, with nothing loaded, and its saves must
      // not be flushed over the stored progress.
      const broken = await browser.context.newPage();
      await broken.addInitScript(() => {
        IDBFactory.prototype.open = function () { throw new Error('IndexedDB blocked by the test'); };
      });
      await openGame(broken, server.url);
      await waitActive(broken, 'Title/Play_Page/Resume', 0);
      await startPlay(broken);
      const s = await broken.evaluate(() => ({ ...latchkeyTest.storage }));
      assert.equal(s.loaded, false);
      assert.ok(s.requested > 0 && s.refused === s.requested, `every flush refused: ${JSON.stringify(s)}`);
      assert.equal(s.started, 0);
      await broken.close();

      const again = await browser.context.newPage();
      await openGame(again, server.url);
      await waitActive(again, 'Title/Play_Page/Resume');
    } finally {
      await browser.close();
    }
  });

  test('saves in one burst share flushes: one in flight, one more after it, all durable', async () => {
    const browser = await launch();
    try {
      const page = await browser.context.newPage();
      await openGame(page, server.url);
      await waitDurable(page);  // the start-up save's flush is done
      const during = await page.evaluate(() => {
        const s = latchkeyTest.storage;
        const before = { started: s.started, requested: s.requested };
        for (let i = 0; i < 5; i++) latchkeyTest.writeData(`burst${i}.txt`, `value ${i}`);
        return { base: before.started, started: s.started - before.started, requested: s.requested - before.requested,
                 inFlight: s.inFlight };
      });
      const { base, ...burst } = during;
      assert.deepEqual(burst, { started: 1, requested: 5, inFlight: true });
      await waitDurable(page);
      const started = await page.evaluate(() => latchkeyTest.storage.started);
      await page.reload();
      await page.waitForFunction(() => latchkeyTest.firstFrameMs() !== null);
      const back = await page.evaluate(() => [0, 1, 2, 3, 4].map((i) => latchkeyTest.readData(`burst${i}.txt`)));
      assert.deepEqual(back, ['value 0', 'value 1', 'value 2', 'value 3', 'value 4']);
      assert.equal(started - base, 2, 'the burst took exactly two flushes');
    } finally {
      await browser.close();
    }
  });
});

describe('host page', () => {
  let browser, page, errors;
  before(async () => {
    browser = await launch();
    page = await browser.context.newPage();
    errors = collectErrors(page);
    await openGame(page, server.url);
  });
  after(async () => { await browser.close(); });

  test('page_call gives the game the page domain, cleaned and bounded', async () => {
    assert.equal(await page.evaluate(() => latchkeyTest.gameDomain()), '127.0.0.1');
    const got = await page.evaluate(() => {
      latchkeyTest.pageCall('\u0007evil\n\u0085' + 'a'.repeat(300));
      return [latchkeyTest.pageDomain(), latchkeyTest.gameDomain()];
    });
    assert.equal(got[0], got[1]);
    assert.equal(got[1].length, 253);
    assert.match(got[1], /^evila+$/);
  });

  test('the game reaches the four ad functions, and nothing outside the list', async () => {
    for (const [fn, network] of [['gd_ad_fun', 'gd'], ['a4g_ad_fun', 'a4g'], ['adinplay_ad_fun', 'adinplay'],
                                 ['cpm_ad_fun', 'cpm']]) {
      await page.evaluate((f) => { latchkeyTest.ads.secondsOverride = 1; latchkeyTest.callPageFunction(f); }, fn);
      await page.locator('#ad').waitFor({ state: 'visible' });
      assert.equal(await page.locator('#ad-network').textContent(), `${network} network`, fn);
      assert.equal(await page.locator('#ad-close').isDisabled(), true, `${fn}: no close during the countdown`);
      await page.locator('#ad-close').click();  // waits until the countdown enables it
      await page.locator('#ad').waitFor({ state: 'hidden' });
    }
    const before = await page.evaluate(() => latchkeyTest.ads.shown.length);
    let dialogs = 0;
    page.on('dialog', (d) => { dialogs++; d.dismiss(); });
    await page.evaluate(() => {
      window.alert_called = false;
      for (const name of ['alert', 'eval', 'open_url', 'SyncFiles()', '']) latchkeyTest.callPageFunction(name);
    });
    assert.equal(await page.evaluate(() => latchkeyTest.ads.shown.length), before);
    assert.equal(dialogs, 0);
    assert.deepEqual(errors, []);
  });

  test('links open in a new tab only for plain http and https addresses', async () => {
    await page.evaluate(() => {
      window.openCalls = [];
      window.open = (...args) => { window.openCalls.push(args); return null; };
    });
    const cases = [
      ['https://example.test/walkthrough', true],
      ["http://Example.TEST/a'b", true],
      ['javascript:alert(1)', false],
      ["https://x.test/');alert(1);('", true],
      ['data:text/html,<script>alert(1)</script>', false],
      ['file:///etc/passwd', false],
      ['https://user:pw@example.test/', false],
      ['/relative/path', false],
    ];
    for (const [url, opens] of cases) {
      assert.equal(await page.evaluate((u) => latchkeyTest.openUrlFromGame(u), url), opens, url);
    }
    const calls = await page.evaluate(() => window.openCalls);
    assert.deepEqual(calls, [
      ['https://example.test/walkthrough', '_blank', 'noopener,noreferrer'],
      ["http://example.test/a'b", '_blank', 'noopener,noreferrer'],
      // Passed as a string argument: a quote cannot end anything.
      ["https://x.test/');alert(1);('", '_blank', 'noopener,noreferrer'],
    ]);
    // The page checks again whatever calls it.
    assert.equal(await page.evaluate(() => open_url('javascript:alert(1)')), false);
    assert.equal(await page.evaluate(() => window.openCalls.length), 3);
  });

  test('the game\'s HTTP requests keep their caps, deadlines and schemes', async () => {
    const cases = [
      ['http/ok', 1024, 5, false, { status: 'ok', code: 200, length: 5, body: 'hello' }],
      ['http/missing', 1024, 5, false, { status: 'http error', code: 404, length: 4, body: 'gone' }],
      ['http/big', 1024, 5, false, { status: 'too large', code: 0, length: 0, body: '' }],
      ['http/big-chunked', 1024, 5, false, { status: 'too large', code: 0, length: 0, body: '' }],
      ['http/never', 1024, 0.5, false, { status: 'timeout', code: 0, length: 0, body: '' }],
      ['ftp://127.0.0.1/x', 1024, 5, false, { status: 'refused', code: 0, length: 0, body: '' }],
      ['file:///game/scene.json', 1 << 20, 5, false, { status: 'refused', code: 0, length: 0, body: '' }],
    ];
    for (const [url, cap, timeout, allowFile, want] of cases) {
      const full = url.includes(':') ? url : server.url + url;
      const got = await page.evaluate((a) => latchkeyTest.httpGet(...a), [full, cap, timeout, allowFile]);
      assert.deepEqual(got, want, url);
    }
    // Without frames (a hidden page has none), a body past its cap and a request past its
    // deadline still stop at once; the game hears of them at its next frame.
    const sent = async (name) => (await fetch(`${server.url}http/sent/${name}`)).json();
    await page.evaluate(() => {
      window.latchkeyFrame = window.requestAnimationFrame;
      window.latchkeyHeldFrames = [];
      window.requestAnimationFrame = (frame) => { window.latchkeyHeldFrames.push(frame); return 0; };
    });
    const big = await page.evaluate((u) => Module.ccall('lk_test_http_get', 'number', ['string', 'number', 'number', 'number'],
      [u, 65536, 30, 0]), server.url + 'http/endless/big?chunk=65536&every=5');
    const slow = await page.evaluate((u) => Module.ccall('lk_test_http_get', 'number', ['string', 'number', 'number', 'number'],
      [u, 1 << 20, 0.5, 0]), server.url + 'http/endless/slow?chunk=16&every=50');
    await page.waitForTimeout(1500);
    const [bigSent, slowSent] = [await sent('big'), await sent('slow')];
    assert.ok(bigSent.closed && bigSent.sent < 4 << 20, `past the cap: ${JSON.stringify(bigSent)}`);
    assert.ok(slowSent.closed, `past the deadline: ${JSON.stringify(slowSent)}`);
    await page.evaluate(() => {
      window.requestAnimationFrame = window.latchkeyFrame;
      for (const frame of window.latchkeyHeldFrames) window.requestAnimationFrame(frame);
    });
    const result = (n) => page.waitForFunction((i) => Module.ccall('lk_test_http_result', 'string', ['number'], [i]), n,
                                               { timeout: 5000 }).then((h) => h.jsonValue());
    assert.match(await result(big), /^too large\|/);
    assert.match(await result(slow), /^timeout\|/);
    // A configured local file is read from the packaged game.
    const local = await page.evaluate(() => latchkeyTest.httpGet('file:///game/scene.json', 1 << 20, 5, true));
    assert.equal(local.status, 'ok');
    assert.ok(local.length > 1000 && local.body.includes('Tidewatch House'), `${local.length} bytes`);
  });
});
