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

// The page hands out verovio and fflate, so their licences go with it. verovio's npm package
// names its licence without its text; Debian keeps the text in common-licenses.
const notices = ['The page bundles these libraries from npm, unchanged.\n'];
for (const name of ['verovio', 'fflate']) {
    const pkg = JSON.parse(read(path.join(web, 'node_modules', name, 'package.json')));
    notices.push(`${pkg.name} ${pkg.version}: ${pkg.license}` +
        (pkg.homepage ? ` (${pkg.homepage})` : '') + '\n');
}
const fflateLicence = path.join(web, 'node_modules/fflate/LICENSE');
if (fs.existsSync(fflateLicence)) notices.push('\n--- fflate: LICENSE\n\n' + read(fflateLicence));
for (const file of ['/usr/share/common-licenses/LGPL-3', '/usr/share/common-licenses/GPL-3'])
    if (fs.existsSync(file))
        notices.push(`\n--- verovio: ${path.basename(file)} (${file})\n\n` + read(file));
fs.writeFileSync(path.join(pageFolder, 'THIRD-PARTY.txt'), notices.join(''));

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
