// Shrinks the engine's JavaScript in place after the link (Emscripten without its closure pass
// leaves every local name at full length): the whole file goes into a function that takes the
// page's Module object, so that terser may shorten its names too, and is compressed and mangled.
// Nothing outside the file sees those names: the page reaches the engine through Module only.
//   node web/tools/minify_engine.mjs site/engine.js   (needs Debian's node-terser)
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
let terser;
try {
  terser = require('terser');
} catch {
  try {
    terser = require('/usr/share/nodejs/terser');
  } catch {
    console.warn('minify_engine: terser is missing (scripts/deps.sh web installs node-terser); engine.js stays as it is');
    process.exit(0);
  }
}
const file = process.argv[2];
const source = readFileSync(file, 'utf8');
const result = await terser.minify('(function (Module) {\n' + source + '\n})(window.Module);', {
  compress: true,
  mangle: true,
  ecma: 2017,
});
if (!result.code) throw new Error('minify_engine: terser gave no code');
writeFileSync(file, result.code);
