// Puts the page together in one folder that works opened from disk as well as from any static
// host: the page's files, verovio and fflate from node_modules, the WebAssembly as a script (so
// that file:// needs no fetch) and the workers' code as one text the page starts them from.
// Usage: node web/assemble.mjs WASM_FOLDER PAGE_FOLDER
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const web = path.dirname(fileURLToPath(import.meta.url));
const [wasmFolder, pageFolder] = process.argv.slice(2);
if (!wasmFolder || !pageFolder) {
    console.error('usage: node web/assemble.mjs WASM_FOLDER PAGE_FOLDER');
    process.exit(2);
}
const read = (file) => fs.readFileSync(file, 'utf8');

fs.rmSync(pageFolder, {recursive: true, force: true});
fs.mkdirSync(pageFolder, {recursive: true});
for (const name of ['index.html', 'style.css', 'page.js', 'converter.js'])
    fs.copyFileSync(path.join(web, name), path.join(pageFolder, name));
fs.copyFileSync(path.join(web, 'node_modules/fflate/umd/index.js'),
    path.join(pageFolder, 'fflate.js'));
fs.copyFileSync(path.join(web, 'node_modules/verovio/dist/verovio-toolkit-wasm.js'),
    path.join(pageFolder, 'verovio-toolkit-wasm.js'));

const wasm = fs.readFileSync(path.join(wasmFolder, 'staveport-core.wasm'));
fs.writeFileSync(path.join(pageFolder, 'staveport-wasm.js'),
    '// The conversion library in WebAssembly (base64), built by scripts/web.sh.\n' +
    `var STAVEPORT_WASM = "${wasm.toString('base64')}";\n`);
const worker = [
    read(path.join(wasmFolder, 'staveport-core.js')),
    read(path.join(web, 'converter.js')),
    read(path.join(web, 'worker.js')),
].join('\n');
fs.writeFileSync(path.join(pageFolder, 'worker-source.js'),
    '// The code of the conversion workers (the module\'s loader, web/converter.js and\n' +
    '// web/worker.js), built by scripts/web.sh.\n' +
    `var STAVEPORT_WORKER_SOURCE = ${JSON.stringify(worker)};\n`);
