// Gives a stripped wasm module its function names back from the link's symbol map (lines
// "index:name", with binaryen's \xx escapes), as a "name" section, so that a later wasm-opt
// round, which renumbers functions as it inlines and folds them, can write the symbol map of the
// module it produces (--symbolmap). Without -g, wasm-opt writes no names into its output, so the
// served module stays stripped.
//   node web/tools/name_module.mjs engine.wasm engine.js.symbols   (rewrites engine.wasm)
import { readFileSync, writeFileSync } from 'node:fs';

const [wasmFile, mapFile] = process.argv.slice(2);
if (!wasmFile || !mapFile) {
  console.error('usage: node name_module.mjs MODULE.wasm SYMBOLS');
  process.exit(2);
}

const leb = (n) => {
  const out = [];
  do {
    let byte = n & 0x7f;
    n >>>= 7;
    if (n !== 0) byte |= 0x80;
    out.push(byte);
  } while (n !== 0);
  return Buffer.from(out);
};
const bytes = (text) => {
  const b = Buffer.from(text, 'utf8');
  return Buffer.concat([leb(b.length), b]);
};

const names = [];
for (const line of readFileSync(mapFile, 'utf8').split('\n')) {
  const colon = line.indexOf(':');
  if (colon <= 0) continue;
  const index = Number(line.slice(0, colon));
  if (!Number.isInteger(index) || index < 0) throw new Error(`name_module: bad line "${line}"`);
  // Undo the escapes, which binaryen applies again as it reads the names.
  const name = line.slice(colon + 1).replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
  names.push([index, name]);
}
names.sort((a, b) => a[0] - b[0]);

const module = readFileSync(wasmFile);
if (module.readUInt32LE(0) !== 0x6d736100) throw new Error(`name_module: ${wasmFile} is no wasm module`);
// A module that has a name section already is left as it is.
for (let at = 8; at < module.length; ) {
  const id = module[at++];
  let size = 0;
  for (let shift = 0; ; shift += 7) {
    const byte = module[at++];
    size |= (byte & 0x7f) << shift;
    if (!(byte & 0x80)) break;
  }
  if (id === 0) {
    let nameLength = 0, p = at;
    for (let shift = 0; ; shift += 7) {
      const byte = module[p++];
      nameLength |= (byte & 0x7f) << shift;
      if (!(byte & 0x80)) break;
    }
    if (module.toString('utf8', p, p + nameLength) === 'name') process.exit(0);
  }
  at += size;
}

const functionNames = Buffer.concat([leb(names.length), ...names.map(([i, n]) => Buffer.concat([leb(i), bytes(n)]))]);
const subsection = Buffer.concat([Buffer.from([1]), leb(functionNames.length), functionNames]);
const content = Buffer.concat([bytes('name'), subsection]);
writeFileSync(wasmFile, Buffer.concat([module, Buffer.from([0]), leb(content.length), content]));
