// Loose guards on the web build: download sizes (raw and gzipped) and a first frame that comes at
// all within a few seconds. The figures against their goals are web/bench/web_bench.mjs's (scripts/bench).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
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

// Function imports, defined functions and function exports (name -> index) of a wasm module.
function wasmFunctions(bytes) {
  let at = 8;
  const u32 = () => {
    let value = 0;
    for (let shift = 0; ; shift += 7) {
      const byte = bytes[at++];
      value += (byte & 0x7f) * 2 ** shift;
      if (!(byte & 0x80)) return value;
    }
  };
  const name = () => {
    const length = u32();
    at += length;
    return bytes.toString('utf8', at - length, at);
  };
  const limits = () => { if (bytes[at++] & 1) u32(); u32(); };
  const result = { imported: 0, defined: 0, exports: new Map() };
  while (at < bytes.length) {
    const id = bytes[at++];
    const size = u32();
    const end = at + size;
    if (id === 2) {
      for (let n = u32(); n > 0; n--) {
        name(); name();
        const kind = bytes[at++];
        if (kind === 0) { u32(); result.imported++; }
        else if (kind === 1) { at++; limits(); }
        else if (kind === 2) limits();
        else at += 2;
      }
    } else if (id === 3) {
      result.defined = u32();
    } else if (id === 7) {
      for (let n = u32(); n > 0; n--) {
        const exported = name();
        const kind = bytes[at++];
        const index = u32();
        if (kind === 0) result.exports.set(exported, index);
      }
    }
    at = end;
  }
  return result;
}

// The symbol map is written for the served module, after the last round that renumbers its
// functions: a crash report's "wasm-function[N]" must find its name there.
test('the symbol map names the functions of the served module', (t) => {
  const mapFile = join(siteDir, '..', 'app', 'engine.js.symbols');
  if (!existsSync(mapFile)) return t.skip('no symbol map beside this site');
  const names = new Map();
  for (const line of readFileSync(mapFile, 'utf8').split('\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) names.set(Number(line.slice(0, colon)), line.slice(colon + 1));
  }
  const module = wasmFunctions(readFileSync(join(siteDir, 'engine.wasm')));
  assert.equal(names.size, module.imported + module.defined, 'one name for each function');
  const exported = new Set([...module.exports.values()].map((index) => names.get(index)));
  for (const expected of ['main', 'page_call', 'lk_web_storage_ready', 'malloc', 'free'])
    assert.ok(exported.has(expected), `${expected} is among the exported functions' names`);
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
