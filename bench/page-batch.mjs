// The page's time for a folder of scores: Debian's chromium, headless, loads the page from disk,
// the folder is dropped on it, and the time runs until the last outcome line shows. Prints
// "page: N scores in S s, M ms per score (K saved)" and one line per round.
// Usage: node bench/page-batch.mjs PAGE_FOLDER SCORE_FOLDER [ROUNDS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import {pathToFileURL} from 'node:url';

const require = createRequire(new URL('../web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

const [pageFolder, scores, roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg || 3);
const count = fs.readdirSync(scores).filter((name) => /\.nwc$/i.test(name)).length;
const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'staveport-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${userData}`];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args});
let best = Infinity;
let saved = 0;
try {
    for (let round = 1; round <= rounds; ++round) {
        const page = await browser.newPage();
        await page.setViewport({width: 1280, height: 860});
        await page.goto(pathToFileURL(path.join(pageFolder, 'index.html')).href);
        await page.waitForFunction(
            () => document.getElementById('count').textContent.startsWith('Ready'), {timeout: 60000});
        const cdp = await page.createCDPSession();
        const box = await (await page.$('#drop')).boundingBox();
        const at = {x: box.x + box.width / 2, y: box.y + box.height / 2};
        const data = {items: [], files: [scores], dragOperationsMask: 1};
        await cdp.send('Input.dispatchDragEvent', {type: 'dragEnter', ...at, data});
        await cdp.send('Input.dispatchDragEvent', {type: 'dragOver', ...at, data});
        const started = process.hrtime.bigint();
        await cdp.send('Input.dispatchDragEvent', {type: 'drop', ...at, data});
        await page.waitForFunction((n) => document.querySelectorAll('#list li').length === n &&
            document.body.dataset.busy === 'no', {timeout: 600000, polling: 20}, count);
        const seconds = Number(process.hrtime.bigint() - started) / 1e9;
        saved = await page.$$eval('#list li.saved', (items) => items.length);
        console.log(`  round ${round}: ${seconds.toFixed(3)} s`);
        best = Math.min(best, seconds);
        await page.close();
    }
} finally {
    await browser.close();
    fs.rmSync(userData, {recursive: true, force: true});
}
console.log(`page: ${count} scores in ${best.toFixed(3)} s, ` +
    `${((best * 1000) / count).toFixed(2)} ms per score (${saved} saved)`);
