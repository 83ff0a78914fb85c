// Figures of the web build: download sizes (raw and gzipped) and the time from navigation to the
// first drawn frame, against a minimal WebGL page measured in the same run.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, openGame, siteDir, startServer } from './harness.mjs';

let server;
before(async () => { server = await startServer(); });
after(async () => { await server.close(); });

const RUNS = 5;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

test('the engine code stays under 1 MB gzipped', () => {
  const sizes = {};
  for (const name of ['engine.wasm', 'engine.js', 'engine.data']) {
    const bytes = readFileSync(join(siteDir, name));
    sizes[name] = { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  }
  console.log('sizes (bytes)', JSON.stringify(sizes));
  const code = sizes['engine.wasm'].gzip + sizes['engine.js'].gzip;
  assert.ok(code < 1 << 20, `wasm + js gzipped: ${code} bytes`);
});

test('the first frame comes within a second of navigation', async () => {
  const browser = await launch();
  try {
    const game = [], minimal = [];
    // Alternating runs, each in a new tab, so both pages see the same warm caches and load.
    for (let i = 0; i < RUNS; i++) {
      const m = await browser.context.newPage();
      await m.goto(server.url + 'tests/minimal.html');
      await m.waitForFunction(() => window.firstFrameMs !== null);
      minimal.push(await m.evaluate(() => window.firstFrameMs));
      await m.close();
      const g = await browser.context.newPage();
      await openGame(g, server.url);
      game.push(await g.evaluate(() => latchkeyTest.firstFrameMs()));
      await g.close();
    }
    const [gm, mm] = [median(game), median(minimal)];
    console.log(`first frame after navigation: game ${gm.toFixed(0)} ms, minimal WebGL page ${mm.toFixed(0)} ms, ` +
                `ratio ${(gm / mm).toFixed(1)} (medians of ${RUNS}; game runs ${game.map((x) => x.toFixed(0)).join(', ')})`);
    assert.ok(gm < 1000, `game first frame ${gm.toFixed(0)} ms`);
  } finally {
    await browser.close();
  }
});
