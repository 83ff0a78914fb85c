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

// The tables of a TrueType file by tag.
function fontTables(bytes) {
  const tables = {};
  for (let i = 0, n = bytes.readUInt16BE(4); i < n; i++) {
    const at = 12 + 16 * i;
    const offset = bytes.readUInt32BE(at + 8);
    tables[bytes.toString('latin1', at, at + 4)] = bytes.subarray(offset, offset + bytes.readUInt32BE(at + 12));
  }
  return tables;
}

test('the packaged default font keeps every glyph, advance and kerning pair, without hinting', () => {
  const system = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
  const entry = new RegExp(`\\{filename:"${system}",start:(\\d+),end:(\\d+)\\}`).exec(readFileSync(join(siteDir, 'engine.js'), 'latin1'));
  assert.ok(entry, 'the data package lists the default font');
  const packed = readFileSync(join(siteDir, 'engine.data')).subarray(Number(entry[1]), Number(entry[2]));
  const [a, b] = [fontTables(readFileSync(system)), fontTables(packed)];
  assert.equal(b.maxp.readUInt16BE(4), a.maxp.readUInt16BE(4), 'glyph count');
  for (const tag of ['hmtx', 'kern', 'hhea']) assert.ok(b[tag] && b[tag].equals(a[tag]), `${tag} unchanged`);
  // Where python3-fonttools is missing the font ships whole (the build warns): then nothing is left out.
  if (packed.length < readFileSync(system).length) for (const tag of ['fpgm', 'prep', 'cvt ']) assert.ok(!b[tag], `no ${tag}`);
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
