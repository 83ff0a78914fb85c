// Saves of the web build in headless Chromium: many reloads in a row, a clock that stands still, a
// full IndexedDB, and two tabs of the same game.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openGame, startServer } from './harness.mjs';

let server;
before(async () => { server = await startServer(); });
after(async () => { await server.close(); });

const saved = (item) => `items 0,0,0,0,${item} resume 1`;

async function ready(page) {
  await page.waitForFunction(() => window.latchkeyTest && latchkeyTest.firstFrameMs() !== null &&
                             latchkeyTest.storage.ready && latchkeyTest.nodeActive('Title') === 1, null, { timeout: 20000 });
}

async function open(context) {
  const page = await context.newPage();
  await openGame(page, server.url);
  await ready(page);
  return page;
}

// Saves progress `item` the way the game saves and waits until IndexedDB holds it.
async function saveDurably(page, item) {
  assert.equal(await page.evaluate((i) => latchkeyTest.saveItem(i), item), true);
  await page.waitForFunction(() => {
    const s = latchkeyTest.storage;
    return !s.inFlight && s.durable === s.requested;
  }, null, { timeout: 10000 });
}

const storage = (page) => page.evaluate(() => ({ ...latchkeyTest.storage }));

describe('saves in the browser, under pressure', () => {
  test('twenty reloads in a row each keep the save', async () => {
    const browser = await launch();
    try {
      const page = await open(browser.context);
      for (let round = 1; round <= 20; ++round) {
        const item = (round % 5) + 1;
        await saveDurably(page, item);
        await page.reload();
        await ready(page);
        assert.equal(await page.evaluate(() => latchkeyTest.saveSummary()), saved(item), `reload ${round}`);
        assert.equal(await page.evaluate(() => latchkeyTest.nodeActive('Title/Play_Page/Resume')), 1, `reload ${round}`);
      }
    } finally {
      await browser.close();
    }
  });

  // Files written within one step of the browser's clock get the same modified time: the game
  // can save twice in a frame, and some browsers round the clock to tens of milliseconds. Here the
  // clock stands still, for saves in separate flushes and for two in one frame.
  test('saves made while the clock stands still all reach IndexedDB', async () => {
    const browser = await launch();
    try {
      const page = await browser.context.newPage();
      await page.addInitScript(() => { const now = Date.now(); Date.now = () => now; });
      await openGame(page, server.url);
      await ready(page);
      for (const items of [[2], [3], [4, 5]]) {
        await page.evaluate((list) => list.forEach((i) => latchkeyTest.saveItem(i)), items);
        await page.waitForFunction(() => !latchkeyTest.storage.inFlight, null, { timeout: 10000 });
      }
      const s = await storage(page);
      assert.deepEqual([s.superseded, s.durable], [0, s.requested], await page.evaluate(() => latchkeyTest.notice()));
      await page.reload();
      await ready(page);
      assert.equal(await page.evaluate(() => latchkeyTest.saveSummary()), saved(5));
    } finally {
      await browser.close();
    }
  });

  // Chromium's quota override does not reach IndexedDB writes this small, so the page's IndexedDB
  // is made to fail the way a full one does: the write transaction aborts with QuotaExceededError.
  const fillStorage = (page, full) => page.evaluate((on) => {
    window.latchkeyFull = on;
    if (IDBObjectStore.prototype.latchkeyPatched) return;
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      const tx = this.transaction;
      // As at a real commit: the writes themselves are accepted, then the transaction aborts.
      if (window.latchkeyFull) request.addEventListener('success', () => {
        if (tx.latchkeyAborted) return;
        tx.latchkeyAborted = true;
        Object.defineProperty(tx, 'error', { value: new DOMException('Quota exceeded.', 'QuotaExceededError') });
        tx.abort();
      });
      return request;
    };
    IDBObjectStore.prototype.latchkeyPatched = true;
  }, full);

  test('a full IndexedDB keeps the last good save and tells the player once', async () => {
    const browser = await launch();
    try {
      const page = await open(browser.context);
      await saveDurably(page, 3);
      await fillStorage(page, true);
      await page.evaluate(() => latchkeyTest.saveItem(4));
      await page.waitForFunction(() => latchkeyTest.storage.failed >= 1 && !latchkeyTest.storage.inFlight, null,
                                 { timeout: 10000 });
      assert.match(await page.evaluate(() => latchkeyTest.notice()), /full/, 'the player is told why');
      await page.locator('#notice-close').click();
      await page.evaluate(() => latchkeyTest.saveItem(5));
      await page.waitForFunction(() => latchkeyTest.storage.failed >= 2 && !latchkeyTest.storage.inFlight, null,
                                 { timeout: 10000 });
      assert.equal(await page.evaluate(() => latchkeyTest.notice()), '', 'told once, not at every save');
      assert.equal((await storage(page)).lastError, 'QuotaExceededError');

      // Space again: the next save stores everything, and a reload finds it.
      await fillStorage(page, false);
      await saveDurably(page, 6);
      await page.reload();
      await ready(page);
      assert.equal(await page.evaluate(() => latchkeyTest.saveSummary()), saved(6));

      // Full again, then the page is closed: the next visit finds the last save that was stored.
      await fillStorage(page, true);
      await page.evaluate(() => latchkeyTest.saveItem(7));
      await page.waitForFunction(() => latchkeyTest.storage.failed >= 1, null, { timeout: 10000 });
      await page.reload();
      await ready(page);
      assert.equal(await page.evaluate(() => latchkeyTest.saveSummary()), saved(6), 'the last good save is kept');
      assert.equal(await page.evaluate(() => latchkeyTest.nodeActive('Title/Play_Page/Resume')), 1);
    } finally {
      await browser.close();
    }
  });

  // The new tab's fill reads IndexedDB in two steps (the list of files, then their contents). It
  // is held between them while the first tab stores a new file and a newer save; the fill must not
  // come out as a mix that passes for the newer generation and later stores over it.
  test('a tab opened while another stores fills its files from one generation', async () => {
    const browser = await launch();
    try {
      const first = await open(browser.context);
      await saveDurably(first, 2);
      const second = await browser.context.newPage();
      await second.addInitScript(() => {
        window.latchkeyHold = true;
        const real = IDBIndex.prototype.openKeyCursor;
        let first = true;
        IDBIndex.prototype.openKeyCursor = function (...args) {
          const request = real.apply(this, args);
          if (!first) return request;
          first = false;
          let handler = null;
          request.addEventListener('success', (event) => {
            if (event.target.result) return handler(event);
            window.latchkeyHeld = true;
            (function wait() { if (window.latchkeyHold) return setTimeout(wait, 20); handler(event); })();
          });
          Object.defineProperty(request, 'onsuccess', { set(h) { handler = h; }, get() { return handler; } });
          return request;
        };
      });
      const navigation = second.goto(server.url);
      await second.waitForFunction(() => window.latchkeyHeld === true, null, { timeout: 20000 });
      assert.equal(await first.evaluate(() => latchkeyTest.writeData('extra', 'newer')), true);
      assert.equal(await first.evaluate(() => latchkeyTest.saveItem(5)), true);
      await new Promise((resolve) => setTimeout(resolve, 300));
      await second.evaluate(() => { window.latchkeyHold = false; });
      await navigation;
      await ready(second);
      await first.waitForFunction(() => {
        const s = latchkeyTest.storage;
        return !s.inFlight && s.durable === s.requested;
      }, null, { timeout: 10000 });
      await second.evaluate(() => latchkeyTest.saveItem(7));
      await second.waitForFunction(() => !latchkeyTest.storage.inFlight, null, { timeout: 10000 });

      const third = await open(browser.context);
      assert.equal(await third.evaluate(() => latchkeyTest.readData('extra')), 'newer');
      assert.equal(await third.evaluate(() => latchkeyTest.saveSummary()), saved(5));
    } finally {
      await browser.close();
    }
  });

  // Without IndexedDB (storage turned off for the site) the game still plays, and the player
  // learns that nothing is kept.
  test('a fill that fails tells the player that progress is not saved', async () => {
    const browser = await launch();
    try {
      const page = await browser.context.newPage();
      await page.addInitScript(() => {
        IDBFactory.prototype.open = function () { throw new DOMException('storage is off', 'SecurityError'); };
      });
      await openGame(page, server.url);
      await ready(page);
      assert.equal((await storage(page)).loaded, false);
      assert.match(await page.evaluate(() => latchkeyTest.notice()), /not saved/);
      const refused = (await storage(page)).refused;
      await page.evaluate(() => latchkeyTest.saveItem(3));
      assert.equal((await storage(page)).refused, refused + 1, 'the save is not stored over anything');
    } finally {
      await browser.close();
    }
  });

  test('a second tab of the game never replaces newer progress with older', async () => {
    const browser = await launch();
    try {
      const first = await open(browser.context);
      await saveDurably(first, 2);
      const storedByFirst = (await storage(first)).completed;
      const second = await open(browser.context);
      assert.equal(await second.evaluate(() => latchkeyTest.saveSummary()), saved(2));
      await saveDurably(second, 7);

      // The first tab still plays from the older progress: its saves must not be stored.
      await first.evaluate(() => latchkeyTest.saveItem(3));
      await first.waitForFunction(() => latchkeyTest.storage.superseded > 0, null, { timeout: 10000 });
      assert.match(await first.evaluate(() => latchkeyTest.notice()), /another tab/);
      await first.evaluate(() => latchkeyTest.saveItem(4));

      // The second tab keeps saving, and a new tab finds its progress.
      await saveDurably(second, 8);
      const third = await open(browser.context);
      assert.equal(await third.evaluate(() => latchkeyTest.saveSummary()), saved(8));
      assert.equal((await storage(first)).completed, storedByFirst, 'the first tab stored nothing after the second');
    } finally {
      await browser.close();
    }
  });
});
