// The page: scores in (dropped or chosen, files or folders), converted by workers that run the
// conversion library, the outcome of each as the command line gives it, a preview drawn by
// verovio, and the downloads. Nothing here sends or fetches anything.
'use strict';

/* global fflate, verovio, STAVEPORT_WASM, STAVEPORT_WORKER_SOURCE, StaveportConverter */

(function () {
    const $ = (id) => document.getElementById(id);
    const textDecoder = new TextDecoder();

    // Every score the page holds, in the order they came; one per input path.
    const items = [];
    const itemByInput = new Map();
    const itemByOutput = new Map();
    const queue = [];
    const workers = [];
    let knownCharsets = null;
    // Options apply to every score: a change converts all again; a result of an earlier round is
    // dropped.
    let round = 0;
    let nextId = 1;
    let selected = null;
    let skipped = 0;

    function decodeBase64(text) {
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
        return bytes;
    }

    // ---- Workers

    async function startWorkers() {
        const module = await WebAssembly.compile(decodeBase64(STAVEPORT_WASM));
        const url = URL.createObjectURL(
            new Blob([STAVEPORT_WORKER_SOURCE], {type: 'text/javascript'}));
        // One core is left to the page and the preview.
        const count = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
        const charsets = [...$('charset').options].flatMap((option) => option.dataset.names.split(' '));
        for (let i = 0; i < count; ++i) {
            const worker = {worker: new Worker(url), ready: false, job: null};
            worker.worker.onmessage = (event) => onWorkerMessage(worker, event.data);
            worker.worker.onerror = (event) => showFault('The converter stopped: ' + event.message);
            worker.worker.postMessage({type: 'init', module, charsets});
            workers.push(worker);
        }
    }

    function onWorkerMessage(worker, message) {
        if (message.type === 'ready') {
            worker.ready = true;
            if (!knownCharsets) {
                knownCharsets = message.known;
                // Each choice takes the first of its names the library knows, or goes.
                for (const option of [...$('charset').options]) {
                    const name = option.dataset.names.split(' ')
                        .find((candidate) => knownCharsets.includes(candidate));
                    if (!name) {
                        option.remove();
                        continue;
                    }
                    option.value = name;
                    option.textContent = option.textContent.replace(/\(.*\)/, `(${name})`);
                }
                updateCount();
            }
            dispatch();
            return;
        }
        const job = worker.job;
        worker.job = null;
        if (message.type === 'error') {
            finish(job, {saved: false, lines: job.item.input + ' : ' + message.text + '\n',
                xml: null, log: null, withNotes: false});
        } else {
            finish(job, message);
        }
        dispatch();
    }

    function dispatch() {
        for (const worker of workers) {
            if (!worker.ready || worker.job || queue.length === 0) continue;
            const item = queue.shift();
            const job = {item, round: item.round, id: nextId++};
            worker.job = job;
            item.file.arrayBuffer().then((bytes) => {
                worker.worker.postMessage({
                    type: 'convert',
                    id: job.id,
                    bytes,
                    name: item.input,
                    date: StaveportConverter.localDate(item.file.lastModified),
                    charset: $('charset').value,
                    log: $('log').checked,
                    notes: true,
                }, [bytes]);
            }, (error) => {
                worker.job = null;
                finish(job, {saved: false, withNotes: false, xml: null, log: null,
                    lines: item.input + " : can't open file '" + item.input + "' (" + error.name + ')\n' +
                        item.input + ' : conversion failed.\n'});
                dispatch();
            });
        }
    }

    function finish(job, result) {
        const item = job.item;
        if (job.round !== item.round) return;
        item.state = result.saved ? 'saved' : 'failed';
        item.lines = result.lines;
        item.xml = result.saved ? new Uint8Array(result.xml) : null;
        item.log = result.saved && result.log && result.log.byteLength ?
            new Uint8Array(result.log) : null;
        item.withNotes = result.withNotes;
        showItem(item);
        updateCount();
        if (selected === item) showPreview(item);
        else if (!selected && item.state === 'saved') showPreview(item);
    }

    // ---- The list

    function addScores(found) {
        let added = 0;
        for (const {file, path} of found) {
            if (!StaveportConverter.hasScoreEnding(path)) {
                ++skipped;
                continue;
            }
            let item = itemByInput.get(path);
            if (!item) {
                const base = StaveportConverter.outputBase(path);
                item = {input: path, output: base + 'xml', logName: base + 'txt', element: null};
                items.push(item);
                itemByInput.set(path, item);
            }
            item.file = file;
            item.round = round;
            item.xml = item.log = null;
            item.withNotes = false;
            const owner = itemByOutput.get(item.output);
            if (owner && owner !== item) {
                // Song.nwc and Song.NWC of one folder would both be Song.xml: the first keeps it,
                // as the command line does when it writes into one output folder.
                item.state = 'failed';
                item.lines = path + ' : ' + item.output + ' is already the output of ' +
                    owner.input + '.\n' + path + ' : conversion failed.\n';
            } else {
                itemByOutput.set(item.output, item);
                item.state = 'waiting';
                item.lines = '';
                queue.push(item);
            }
            showItem(item);
            ++added;
        }
        updateCount();
        dispatch();
        return added;
    }

    function convertAllAgain() {
        ++round;
        queue.length = 0;
        for (const item of items) {
            if (item.state === 'failed' && itemByOutput.get(item.output) !== item) continue;
            item.round = round;
            item.state = 'waiting';
            item.lines = '';
            item.xml = item.log = null;
            showItem(item);
            queue.push(item);
        }
        updateCount();
        dispatch();
    }

    function makeButton(text, label, onClick) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = text;
        button.setAttribute('aria-label', label);
        button.addEventListener('click', onClick);
        return button;
    }

    function showItem(item) {
        if (!item.element) {
            const li = document.createElement('li');
            const head = document.createElement('div');
            head.className = 'item-head';
            const badge = document.createElement('span');
            badge.className = 'badge';
            const name = document.createElement('span');
            name.className = 'item-name';
            name.textContent = item.input;
            const lines = document.createElement('pre');
            lines.className = 'lines';
            head.append(badge, name,
                makeButton('Show', 'Show ' + item.input, () => showPreview(item, true)),
                makeButton('MusicXML', 'Download ' + item.output,
                    () => download(item.output, item.xml, 'application/vnd.recordare.musicxml+xml')),
                makeButton('Log', 'Download ' + item.logName,
                    () => download(item.logName, item.log, 'text/plain;charset=utf-8')));
            li.append(head, lines);
            item.element = li;
            $('list').append(li);
            $('empty').hidden = true;
        }
        const li = item.element;
        li.className = item.state + (item === selected ? ' selected' : '');
        li.dataset.input = item.input;
        li.querySelector('.badge').textContent =
            item.state === 'saved' ? (item.withNotes ? 'saved, with notes' : 'saved') :
                item.state === 'failed' ? 'failed' : 'waiting';
        li.querySelector('.lines').textContent = item.lines;
        const [show, xml, log] = li.querySelectorAll('button');
        show.disabled = xml.disabled = item.state !== 'saved';
        log.disabled = !item.log;
        log.hidden = !$('log').checked && !item.log;
    }

    function updateCount() {
        const inRound = items.filter((item) => item.round === round);
        const done = inRound.filter((item) => item.state !== 'waiting').length;
        const saved = inRound.filter((item) => item.state === 'saved').length;
        const withNotes = inRound.filter((item) => item.state === 'saved' && item.withNotes).length;
        const failed = items.filter((item) => item.state === 'failed').length;
        const total = Math.max(inRound.length, done);
        $('progress').max = Math.max(total, 1);
        $('progress').value = done;
        let text;
        if (!knownCharsets) text = 'Loading the converter…';
        else if (items.length === 0) text = 'Ready: drop your scores.';
        else if (done < total) text = `${done} of ${total} converted…`;
        else text = `${saved} saved (${withNotes} with notes), ${failed} failed`;
        if (skipped) text += ` · ${skipped} other ${skipped === 1 ? 'file' : 'files'} skipped`;
        $('count').textContent = text;
        const anySaved = items.some((item) => item.state === 'saved');
        $('zip').disabled = !anySaved || done < total;
        $('clear').disabled = items.length === 0;
        document.body.dataset.busy = done < total ? 'yes' : 'no';
    }

    function showFault(text) {
        $('count').textContent = text;
    }

    // ---- Downloads

    function download(name, bytes, type) {
        if (!bytes) return;
        const url = URL.createObjectURL(new Blob([bytes], {type}));
        const a = document.createElement('a');
        a.href = url;
        a.download = name.slice(name.lastIndexOf('/') + 1);
        document.body.append(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
    }

    // Every saved score's MusicXML (and log) in one zip, under the paths the scores came with.
    function downloadZip() {
        const files = {};
        for (const item of items) {
            if (item.state !== 'saved') continue;
            files[item.output] = item.xml;
            if (item.log) files[item.logName] = item.log;
        }
        const zipped = fflate.zipSync(files, {level: 6});
        download('MusicXML.zip', zipped, 'application/zip');
    }

    // ---- Scores in

    function fileOfEntry(entry) {
        return new Promise((resolve, reject) => entry.file(resolve, reject));
    }

    function entriesOf(folder) {
        const reader = folder.createReader();
        const all = [];
        return new Promise((resolve, reject) => {
            const more = () => reader.readEntries((entries) => {
                if (entries.length === 0) {
                    resolve(all);
                    return;
                }
                all.push(...entries);
                more();
            }, reject);
            more();
        });
    }

    const byName = (a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

    // A dropped folder is walked as -r walks one: every file below it, by name. Through the
    // handles of the File System Access API where there are (they work in a page opened from
    // disk too), else through the older entries.
    async function walkHandle(handle, prefix, found) {
        const path = prefix + handle.name;
        if (handle.kind === 'file') {
            found.push({file: await handle.getFile(), path});
            return;
        }
        const children = [];
        for await (const child of handle.values()) children.push(child);
        children.sort(byName);
        for (const child of children) await walkHandle(child, path + '/', found);
    }

    async function walkEntry(entry, found) {
        if (entry.isFile) {
            found.push({file: await fileOfEntry(entry), path: entry.fullPath.replace(/^\/+/, '')});
            return;
        }
        if (!entry.isDirectory) return;
        const entries = await entriesOf(entry);
        entries.sort(byName);
        for (const child of entries) await walkEntry(child, found);
    }

    // What a drop holds must be taken before the first wait: the browser empties it afterwards.
    function onDrop(event) {
        event.preventDefault();
        document.body.classList.remove('dragging');
        const transfer = event.dataTransfer;
        const items = [...transfer.items].filter((item) => item.kind === 'file');
        const handles = items.map((item) =>
            item.getAsFileSystemHandle ? item.getAsFileSystemHandle() : null);
        const entries = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
        const files = [...transfer.files];
        (async () => {
            const attempts = [
                async (found) => {
                    for (const handle of handles) await walkHandle(await handle, '', found);
                },
                async (found) => {
                    for (const entry of entries) await walkEntry(entry, found);
                },
            ];
            for (const attempt of attempts) {
                const found = [];
                try {
                    await attempt(found);
                    addScores(found);
                    return;
                } catch (error) {
                    // The next way, or the plain files below.
                }
            }
            addScores(files.map((file) => ({file, path: file.name})));
        })();
    }

    function onChosen(input) {
        const found = [...input.files].map((file) => ({file, path: file.webkitRelativePath || file.name}));
        found.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
        addScores(found);
        input.value = '';
    }

    // ---- Preview

    let toolkit = null;
    let pageCount = 0;
    let page = 1;

    const verovioReady = new Promise((resolve) => {
        if (verovio.module._vrvToolkit_constructor) {
            resolve();
            return;
        }
        const before = verovio.module.onRuntimeInitialized;
        verovio.module.onRuntimeInitialized = () => {
            if (before) before();
            resolve();
        };
    });

    function layoutOptions() {
        const width = Math.max($('score').clientWidth, 280);
        const scale = width < 600 ? 30 : 40;
        return {
            pageWidth: Math.round((width * 100) / scale),
            pageHeight: Math.round((width * 130) / scale),
            scale,
            adjustPageHeight: true,
            footer: 'none',
            breaks: 'auto',
        };
    }

    async function showPreview(item, focus) {
        if (item.state !== 'saved') return;
        const before = selected;
        selected = item;
        if (before && before !== item) showItem(before);
        showItem(item);
        $('preview-title').textContent = 'Preview: ' + item.output;
        $('preview-hint').textContent = 'Drawing…';
        $('preview-hint').hidden = false;
        await verovioReady;
        if (selected !== item) return;
        if (!toolkit) toolkit = new verovio.toolkit();
        toolkit.setOptions(layoutOptions());
        const loaded = toolkit.loadData(textDecoder.decode(item.xml));
        pageCount = loaded ? toolkit.getPageCount() : 0;
        if (!pageCount) {
            $('score').replaceChildren();
            $('pager').hidden = true;
            $('preview-hint').textContent = 'verovio could not draw this score.';
            return;
        }
        $('preview-hint').hidden = true;
        showPage(1);
        if (focus) $('score').focus();
    }

    function showPage(number) {
        page = Math.min(Math.max(number, 1), pageCount);
        // verovio's SVG is made from the MusicXML by the page's own code; it is parsed, not run.
        const svg = new DOMParser().parseFromString(toolkit.renderToSVG(page), 'image/svg+xml');
        $('score').replaceChildren(document.importNode(svg.documentElement, true));
        $('pager').hidden = false;
        $('page-number').textContent = `Page ${page} of ${pageCount}`;
        $('prev').disabled = page <= 1;
        $('next').disabled = page >= pageCount;
        document.body.dataset.page = String(page);
    }

    let resizeTimer = null;
    window.addEventListener('resize', () => {
        clearTimeout(resizeTimer);
        resizeTimer = setTimeout(() => {
            if (!toolkit || !pageCount) return;
            toolkit.setOptions(layoutOptions());
            toolkit.redoLayout();
            pageCount = toolkit.getPageCount();
            showPage(page);
        }, 300);
    });

    // ---- Wiring

    $('choose-files').addEventListener('click', () => $('files').click());
    $('choose-folder').addEventListener('click', () => $('folder').click());
    $('files').addEventListener('change', () => onChosen($('files')));
    $('folder').addEventListener('change', () => onChosen($('folder')));
    $('charset').addEventListener('change', convertAllAgain);
    $('log').addEventListener('change', convertAllAgain);
    $('zip').addEventListener('click', downloadZip);
    $('clear').addEventListener('click', () => {
        ++round;
        queue.length = 0;
        items.length = 0;
        itemByInput.clear();
        itemByOutput.clear();
        skipped = 0;
        selected = null;
        $('list').replaceChildren();
        $('empty').hidden = false;
        $('score').replaceChildren();
        $('pager').hidden = true;
        $('preview-title').textContent = 'Preview';
        $('preview-hint').hidden = false;
        updateCount();
    });
    $('prev').addEventListener('click', () => showPage(page - 1));
    $('next').addEventListener('click', () => showPage(page + 1));
    $('score').addEventListener('keydown', (event) => {
        if (!pageCount) return;
        if (event.key === 'ArrowRight' || event.key === 'PageDown') showPage(page + 1);
        else if (event.key === 'ArrowLeft' || event.key === 'PageUp') showPage(page - 1);
        else if (event.key === 'Home') showPage(1);
        else if (event.key === 'End') showPage(pageCount);
        else return;
        event.preventDefault();
    });
    document.addEventListener('dragover', (event) => {
        if (![...event.dataTransfer.types].includes('Files')) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
        document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', (event) => {
        if (!event.relatedTarget) document.body.classList.remove('dragging');
    });
    document.addEventListener('drop', onDrop);

    startWorkers().catch((error) => showFault('The converter could not start: ' + error));
})();
