// The promotion in the web build, where downloaded pictures decode only in the browser: the
// shipped house interstitial and banner clips get their pictures, and the completion screen's
// games list, icons and the ad controller file come through the game's fetch from this server.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { collectErrors, launch, openGame, startServer } from './harness.mjs';

let server;
before(async () => { server = await startServer(); });
after(async () => { await server.close(); });

async function pictureOf(page, path, want, timeout = 10000) {
  await page.waitForFunction(([p, w]) => {
    const s = latchkeyTest.nodePicture(p);
    return s && s.picture === w && s.texture > 0;
  }, [path, want], { timeout }).catch(() => {});
  return page.evaluate((p) => latchkeyTest.nodePicture(p), path);
}

test('the shipped house interstitial and banner clips show their browser-decoded pictures', async () => {
  const browser = await launch();
  try {
    const page = await browser.context.newPage();
    const errors = collectErrors(page);
    await openGame(page, server.url);
    const image = await pictureOf(page, 'My_Ads/My_Ita/Game_Image', 'house_ita_image');
    assert.equal(image?.picture, 'house_ita_image', JSON.stringify(image));
    assert.ok(image.texture > 0, 'the interstitial picture has the browser\'s texture');
    const icon = await pictureOf(page, 'My_Ads/My_Ita/Game_Icon', 'house_ita_icon');
    assert.equal(icon?.picture, 'house_ita_icon', JSON.stringify(icon));
    const clip = await pictureOf(page, 'My_Ads/My_Ita/more/bta1/Game_Icon', 'house_bta_icon_0');
    assert.equal(clip?.picture, 'house_bta_icon_0', JSON.stringify(clip));
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

test('the completion screen\'s list and icons and the ad controller file come through the web fetch', async () => {
  const browser = await launch();
  try {
    const page = await browser.context.newPage();
    const errors = collectErrors(page);
    await openGame(page, server.url);
    await page.waitForFunction(() => latchkeyTest.nodeActive('Title') === 1, null, { timeout: 10000 });

    assert.equal(await page.evaluate((u) => latchkeyTest.showCompletion(u), server.url + 'http/promo/games_list.json'), true);
    // Icons 1 and 3 are valid; 2 is cut short (refused by the browser), 4 is a text page.
    const first = await pictureOf(page, 'GameComplete/game1', 'complete_icon_1');
    assert.equal(first?.picture, 'complete_icon_1', JSON.stringify(first));
    const third = await pictureOf(page, 'GameComplete/game3', 'complete_icon_3');
    assert.equal(third?.picture, 'complete_icon_3', JSON.stringify(third));
    await page.waitForTimeout(500);
    for (const i of [2, 4]) {
      const s = await page.evaluate((p) => latchkeyTest.nodePicture(p), `GameComplete/game${i}`);
      assert.notEqual(s?.picture, `complete_icon_${i}`, `slot ${i}: ${JSON.stringify(s)}`);
    }

    // A 404 first, then the portal's copy; then a text page is not taken for the file.
    await page.evaluate((b) => latchkeyTest.readAdController(b + 'http/missing', b + 'http/promo/ad_controller.json'), server.url);
    await page.waitForFunction(() => latchkeyTest.adJson(), null, { timeout: 10000 });
    assert.equal(await page.evaluate(() => latchkeyTest.adGdWebsites()), 'games.example.org');
    await page.evaluate((b) => latchkeyTest.readAdController(b + 'http/ok', b + 'http/big'), server.url);
    await page.waitForTimeout(1500);
    assert.equal(await page.evaluate(() => latchkeyTest.adJson()), false);
    // The browser reports the deliberate 404 on the console; nothing else may fail.
    assert.deepEqual(errors.filter((e) => !e.includes('status of 404')), []);
  } finally {
    await browser.close();
  }
});
