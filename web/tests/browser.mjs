// The page in a real browser: Debian's chromium, headless, driven by puppeteer-core. Loads the
// page from disk, drops a folder with the demo score, its compressed twin and a damaged score,
// and checks what a user would see and take: the outcome lines (the same as the native
// program's), the preview's measures against the MusicXML, page turning from the keyboard, the
// zip's entries and contents (the native program's files, logs too when asked), the phone's
// width, and that no request left the page. Keeps a screenshot of the page for the README.
// Usage: node web/tests/browser.mjs PAGE_FOLDER NATIVE_PROGRAM SCREENSHOT.png
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import {pathToFileURL} from 'node:url';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');
const fflate = require('fflate');

const [pageFolder, nativeArg, screenshot] = process.argv.slice(2);
const native = nativeArg && path.resolve(nativeArg);
if (!screenshot) {
    console.error('usage: node web/tests/browser.mjs PAGE_FOLDER NATIVE_PROGRAM SCREENSHOT.png');
    process.exit(2);
}

const failures = [];
function check(condition, what) {
    if (!condition) failures.push(what);
    console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
}

function findChromium() {
    if (fs.existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
    for (const dir of (process.env.PATH || '').split(':')) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = path.join(dir, name);
            if (fs.existsSync(candidate)) return candidate;
        }
    }
    throw new Error('no chromium found (apt-get install chromium)');
}

// Every connection the browser opens goes through this proxy, which only notes it: a request
// from the page or a worker shows here, with the browser's own calls to its maker's services
// (time, updates, accounts), which no flag quite stops and which carry nothing of the page.
const connections = [];
const proxy = net.createServer((socket) => {
    socket.once('data', (data) => connections.push(String(data).split('\r\n')[0]));
    socket.on('error', () => {});
    setTimeout(() => socket.destroy(), 100);
});
await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'staveport-browser-'));
const scores = path.join(work, 'Choir');
const downloads = path.join(work, 'downloads');
fs.mkdirSync(scores);
fs.mkdirSync(downloads);
const examples = path.join(path.dirname(new URL(import.meta.url).pathname), '../../examples');
fs.copyFileSync(path.join(examples, 'MorningSong.nwc'), path.join(scores, 'MorningSong.nwc'));
fs.copyFileSync(path.join(examples, 'MorningSong-compressed.nwc'),
    path.join(scores, 'MorningSong-compressed.nwc'));
const demo = fs.readFileSync(path.join(examples, 'MorningSong.nwc'));
fs.writeFileSync(path.join(scores, 'Damaged.nwc'), demo.subarray(0, 700));
fs.writeFileSync(path.join(scores, 'notes.txt'), 'not a score\n');

// The lines the native program writes on standard error for one score, run in FOLDER.
function nativeLines(folder, options, name) {
    const result = spawnSync(native, [...options, name], {cwd: folder, encoding: 'utf8'});
    if (result.status !== 0) throw new Error(`${native} failed: ${result.stderr}`);
    return result.stderr;
}

const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'staveport-chromium-'));
const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${userData}`,
    `--proxy-server=http://127.0.0.1:${proxy.address().port}`, '--proxy-bypass-list=<-loopback>',
];
// Chromium's sandbox refuses to run as root; a user keeps it.
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args});

let status = 0;
try {
    const page = await browser.newPage();
    const requests = [];
    const errors = [];
    page.on('request', (request) => requests.push(request.url()));
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => {
        if (message.type() === 'error') errors.push(message.text());
    });
    await page.setViewport({width: 1280, height: 860});
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});

    const started = Date.now();
    await page.goto(pathToFileURL(path.join(pageFolder, 'index.html')).href);
    await page.waitForFunction(
        () => document.getElementById('count').textContent.startsWith('Ready'), {timeout: 60000});
    console.log(`page ready after ${Date.now() - started} ms`);
    const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]',
        (meta) => meta.content);
    check(/connect-src 'none'/.test(policy), 'the page forbids itself every connection');

    // A drop of the folder, as from a file manager.
    const drop = await page.$('#drop');
    const box = await drop.boundingBox();
    const at = {x: box.x + box.width / 2, y: box.y + box.height / 2};
    const data = {items: [], files: [scores], dragOperationsMask: 1};
    await cdp.send('Input.dispatchDragEvent', {type: 'dragEnter', ...at, data});
    await cdp.send('Input.dispatchDragEvent', {type: 'dragOver', ...at, data});
    await cdp.send('Input.dispatchDragEvent', {type: 'drop', ...at, data});
    const waitDone = (count) => page.waitForFunction((n) => {
        const items = [...document.querySelectorAll('#list li')];
        return items.length === n && items.every((li) => !li.classList.contains('waiting')) &&
            document.body.dataset.busy === 'no';
    }, {timeout: 60000}, count).catch(async (error) => {
        console.error('the page shows:', await page.$eval('#count', (e) => e.textContent),
            await page.$$eval('#list li', (items) => items.map((li) => li.className)));
        throw error;
    });
    await waitDone(3);
    const shown = await page.$$eval('#list li', (items) => items.map((li) => ({
        input: li.dataset.input,
        state: li.classList.contains('saved') ? 'saved' : 'failed',
        lines: li.querySelector('.lines').textContent,
    })));
    check(shown.map((item) => item.input).join() ===
        'Choir/Damaged.nwc,Choir/MorningSong-compressed.nwc,Choir/MorningSong.nwc',
        'the dropped folder gives its three scores, by name, and skips the other file');
    const settings = ['--notes', '--charset', 'cp1252'];
    const nativeFolder = path.join(work, 'native');
    fs.mkdirSync(nativeFolder);
    fs.cpSync(scores, path.join(nativeFolder, 'Choir'), {recursive: true});
    for (const item of shown) {
        const expected = nativeLines(nativeFolder, settings, item.input);
        check(item.lines === expected, `${item.input}: the lines of the command line\n` +
            `     page:   ${JSON.stringify(item.lines)}\n     native: ${JSON.stringify(expected)}`);
    }
    check(shown[0].state === 'failed' && / : conversion failed\.\n$/.test(shown[0].lines),
        'the damaged score failed, with its reason line');
    check(/^2 saved \(\d+ with notes\), 1 failed · 1 other file skipped$/.test(await page.$eval('#count', (e) => e.textContent)),
        'the count says how it went');

    // The zip: every saved score's MusicXML under the folder it came from, the native bytes.
    async function takeZip() {
        for (const file of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, file));
        await page.click('#zip');
        const zip = path.join(downloads, 'MusicXML.zip');
        for (let i = 0; i < 200 && !fs.existsSync(zip); ++i) await new Promise((r) => setTimeout(r, 50));
        return fflate.unzipSync(fs.readFileSync(zip));
    }
    let entries = await takeZip();
    check(Object.keys(entries).sort().join() === 'Choir/MorningSong-compressed.xml,Choir/MorningSong.xml',
        'the zip holds the saved scores\' MusicXML under their folder');
    for (const [name, bytes] of Object.entries(entries)) {
        const expected = fs.readFileSync(path.join(nativeFolder, name));
        check(Buffer.compare(Buffer.from(bytes), expected) === 0,
            `${name} in the zip is the native program's file`);
    }
    const xml = Buffer.from(entries['Choir/MorningSong.xml']).toString('utf8');
    const firstPart = xml.slice(xml.indexOf('<part id='), xml.indexOf('</part>'));
    const measures = (firstPart.match(/<measure /g) || []).length;

    // On a phone's width: nothing wider than the screen, and the demo's preview takes pages.
    await page.setViewport({width: 390, height: 844});
    await new Promise((r) => setTimeout(r, 500));
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    check(width <= 390, `on a phone's width the page fits (${width} px)`);
    await page.click('#list li[data-input="Choir/MorningSong.nwc"] button');
    await page.waitForFunction(() => document.querySelector('#score svg') &&
        document.getElementById('page-number').textContent.startsWith('Page 1 of'));
    const pages = Number((await page.$eval('#page-number', (e) => e.textContent)).split(' of ')[1]);
    let drawn = 0;
    for (let number = 1; number <= pages; ++number) {
        await page.waitForFunction((n) => document.body.dataset.page === String(n), {}, number);
        drawn += await page.$$eval('#score svg g.measure', (list) => list.length);
        // The arrow key turns the page, from the focused score.
        if (number < pages) await page.keyboard.press('ArrowRight');
    }
    check(pages > 1, `the preview turns pages (${pages})`);
    check(drawn === measures, `the preview draws the MusicXML's ${measures} measures (${drawn})`);

    // From the keyboard: Tab reaches the choosers and the options.
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    const reached = [];
    for (let i = 0; i < 6; ++i) {
        await page.keyboard.press('Tab');
        reached.push(await page.evaluate(() => document.activeElement.id));
    }
    check(['choose-files', 'choose-folder', 'charset', 'log'].every((id) => reached.includes(id)),
        `Tab reaches the choosers and the options (${reached.join(' ')})`);

    // With the log asked for, every score is converted again and the zip has the logs too.
    await page.setViewport({width: 1280, height: 860});
    await page.click('#log');
    await waitDone(3);
    entries = await takeZip();
    const logFolder = path.join(work, 'native-log');
    fs.mkdirSync(logFolder);
    fs.cpSync(scores, path.join(logFolder, 'Choir'), {recursive: true});
    for (const item of shown) nativeLines(logFolder, [...settings, '--log'], item.input);
    check(Object.keys(entries).sort().join() ===
        'Choir/MorningSong-compressed.txt,Choir/MorningSong-compressed.xml,Choir/MorningSong.txt,Choir/MorningSong.xml',
        'with the log asked for, the zip holds the logs too');
    for (const [name, bytes] of Object.entries(entries)) {
        const expected = fs.readFileSync(path.join(logFolder, name));
        check(Buffer.compare(Buffer.from(bytes), expected) === 0,
            `${name} in the zip is the native program's file`);
    }

    // The picture for the README: the demo's preview beside the list.
    await page.click('#list li[data-input="Choir/MorningSong.nwc"] button');
    await page.waitForFunction(() => document.querySelector('#score svg'));
    await page.evaluate(() => window.scrollTo(0, 0));
    await new Promise((r) => setTimeout(r, 300));
    await page.screenshot({path: screenshot});

    check(errors.length === 0, `no error in the page (${errors.join(' | ')})`);
    // A request the page would try is refused before it leaves (and would show at the proxy).
    const probe = await page.evaluate(() => fetch('http://127.0.0.1:9/probe').then(
        () => 'sent', () => 'refused'));
    check(probe === 'refused', 'a request from the page is refused');
    const outside = requests.filter((url) => !/^(file|blob|data):/.test(url));
    check(outside.length === 0, `the page asked for nothing but its own files (${outside.join(' ')})`);
    const browserOwn = /^\S+ (https?:\/\/)?[\w.-]*\b(google\.com|googleapis\.com|gstatic\.com)(:\d+)?[/ ]/;
    const left = connections.filter((line) => !browserOwn.test(line));
    check(left.length === 0, `no connection left for anything of the page (${left.join(' | ')})`);
} catch (error) {
    console.error(error);
    status = 1;
} finally {
    await browser.close();
    proxy.close();
    fs.rmSync(userData, {recursive: true, force: true});
    fs.rmSync(work, {recursive: true, force: true});
}
if (failures.length) {
    console.error(`browser: ${failures.length} checks failed`);
    status = 1;
}
process.exit(status);
