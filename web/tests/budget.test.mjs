// Loose guards on the web build: download sizes (raw and gzipped) and a first frame that comes at
// all within a few seconds. The figures against their goals are web/bench/web_bench.mjs's (scripts/bench).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, openGame, siteDir, startServer } from './harness.mjs';

let server;
before(async () => { server = await startServer(); });
after(async () => { await server.close(); });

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

test('the first frame comes within a few seconds of navigation', async () => {
  const browser = await launch();
  try {
    const g = await browser.context.newPage();
    await openGame(g, server.url);
    const ms = await g.evaluate(() => latchkeyTest.firstFrameMs());
    await g.close();
    console.log(`first frame after navigation: ${ms.toFixed(0)} ms`);
    assert.ok(ms < 5000, `game first frame ${ms.toFixed(0)} ms`);
  } finally {
    await browser.close();
  }
});
