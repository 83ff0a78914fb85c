// Figures of the web build against their goals: the engine code's download size (wasm + js,
// gzip -9) and the time from navigation to the first drawn frame in headless Chromium, against a
// minimal WebGL page on the same loopback server, the two alternating in fresh tabs.
//   node web/bench/web_bench.mjs [--rounds N]      (scripts/bench runs it)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, siteDir, startServer } from '../tests/harness.mjs';

const args = process.argv.slice(2);
const rounds = Math.max(1, Number(args[args.indexOf('--rounds') + 1]) || 11);

const spread = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const n = s.length;
  return { min: s[0], median: n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2, max: s[n - 1] };
};

const rows = [];
const row = (measure, baseline, unit, figures, goal, atMost = true) => rows.push({ measure, baseline, unit, figures, goal, atMost });

const gz = (name) => gzipSync(readFileSync(join(siteDir, name)), { level: 9 }).length;
row('web engine code (wasm + js, gzip -9)', '(size)', 'KiB', [(gz('engine.wasm') + gz('engine.js')) / 1024], 350);

const server = await startServer();
const browser = await launch();
// Where a game page's start goes: the times after navigation at which the engine's files are all
// in, the scene has loaded (main returned), the stored files are back and the first frame is drawn,
// read from hooks on the page's Module object (they only note the time and call on). The first
// frame is reported through a binding, not by polling the page: a waitForFunction evaluates
// Playwright's own script in the page while the engine loads, which delays the start it measures.
const firstFrameSeen = new Map();  // page -> resolve
await browser.context.exposeBinding('latchkeyBenchFirstFrame', ({ page }) => firstFrameSeen.get(page)?.());
await browser.context.addInitScript(() => {
  let module;
  Object.defineProperty(window, 'Module', { configurable: true, get: () => module, set: (m) => {
    module = m;
    const phases = window.latchkeyPhases = {};
    const mark = (k) => { if (!(k in phases)) phases[k] = performance.now(); };
    const wrap = (name, k) => { const f = m[name]; m[name] = function () { mark(k); return f && f.apply(this, arguments); }; };
    const monitor = m.monitorRunDependencies;
    m.monitorRunDependencies = function (left) { if (left === 0) mark('files'); return monitor && monitor.apply(this, arguments); };
    m.postRun = [() => mark('loaded')].concat(m.postRun || []);
    wrap('onStorageReady', 'storage');
    wrap('onFirstFrame', 'first');
    const first = m.onFirstFrame;
    m.onFirstFrame = function () { const r = first.apply(this, arguments); window.latchkeyBenchFirstFrame(); return r; };
  } });
});
// Each round: the minimal page, the game as a first visit (the page keeps no list of its title
// pictures yet: the minimal page, on the same origin, removes it) and the game as a returning
// visit (the list the first visit left).
const phases = { first: [], returning: [] };
const openAndTime = async (url, visit) => {
  const g = await browser.context.newPage();
  const drawn = new Promise((ok, fail) => {
    firstFrameSeen.set(g, ok);
    setTimeout(() => fail(new Error('no first frame within 20 s')), 20000).unref();
  });
  await g.goto(url);
  await drawn;
  firstFrameSeen.delete(g);
  const [ms, at] = await g.evaluate(() => [latchkeyTest.firstFrameMs(), window.latchkeyPhases]);
  await g.close();
  phases[visit].push(at);
  return ms;
};
const firstVisit = [], returning = [], minimal = [];
try {
  for (let i = 0; i < rounds + 1; i++) {
    const m = await browser.context.newPage();
    await m.goto(server.url + 'tests/minimal.html');
    await m.waitForFunction(() => window.firstFrameMs !== null);
    const mm = await m.evaluate(() => window.firstFrameMs);
    await m.evaluate(() => localStorage.removeItem('latchkey.firstPictures'));
    await m.close();
    const first = await openAndTime(server.url, 'first');
    const again = await openAndTime(server.url, 'returning');
    if (i === 0) {  // warm-up round: caches, shader compiler
      phases.first.length = phases.returning.length = 0;
      continue;
    }
    minimal.push(mm);
    firstVisit.push(first);
    returning.push(again);
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(`first frame after navigation (medians of ${rounds}): game ${spread(firstVisit).median.toFixed(0)} ms on a first visit, ` +
            `${spread(returning).median.toFixed(0)} ms on a returning one; minimal WebGL page ${spread(minimal).median.toFixed(0)} ms`);
for (const [visit, list] of Object.entries(phases)) {
  const at = (k) => spread(list.map((p) => p[k])).median.toFixed(0);
  console.log(`phases of a ${visit === 'first' ? 'first' : 'returning'} visit (medians, ms after navigation): files in ${at('files')}, ` +
              `scene loaded ${at('loaded')}, stored files back ${at('storage')}, first frame ${at('first')}`);
}
row('web navigation -> first frame, first visit', 'a minimal WebGL page on loopback', 'x', firstVisit.map((ms, i) => ms / minimal[i]), 2);
row('web navigation -> first frame, returning visit', 'a minimal WebGL page on loopback', 'x', returning.map((ms, i) => ms / minimal[i]), 2);

const pad = (s, n) => String(s).padEnd(n);
const num = (x, u) => (x.toPrecision(4) + (u === 'x' ? 'x' : ' ' + u)).padStart(11);
console.log('\n' + pad('measure', 52) + pad('baseline (same run)', 41) + 'pairs'.padStart(5) + 'min'.padStart(11) +
            'median'.padStart(11) + 'max'.padStart(11) + 'goal'.padStart(13));
for (const r of rows) {
  const s = spread(r.figures);
  const met = r.atMost ? s.median <= r.goal : s.median >= r.goal;
  const goal = `${r.atMost ? '<=' : '>='} ${r.goal}${r.unit === 'x' ? 'x' : ' ' + r.unit}`;
  console.log(pad(r.measure, 52) + pad(r.baseline, 41) + String(r.figures.length).padStart(5) + num(s.min, r.unit) +
              num(s.median, r.unit) + num(s.max, r.unit) + goal.padStart(13) + (met ? ' meets' : ' MISSES'));
}
