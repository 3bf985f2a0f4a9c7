// Interoperability check: loads each MusicXML file in verovio and compares the notes, rests,
// measures, pitches, drawn marks, fermatas and breath marks verovio finds with those the file
// holds, part by part, and the system breaks.
// Usage: node check.js FILE.xml...
// Prints one line per file and a closing "interop: N passed, N failed, N skipped" line; exits 1
// when a file is missing or malformed, fails to load, makes verovio log an error or a warning
// not listed below, or gives other counts.
'use strict';

const {execFile} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// Warnings that are no fault of the document, each with the reason.
const ALLOWED_WARNINGS = [
    // Duration codes 7 to 15 have no note type; the writer names them "unknown" on purpose.
    /^\[Warning\] MusicXML import: Unsupported note-type-value 'unknown'$/,
];

// A strict parser for the XML we write and verovio writes (elements, attributes, text, comments,
// processing instructions, a doctype without an internal subset). Anything else, or an element
// closed out of order, throws: verovio's own parser is lenient and loads broken documents.
const TOKEN = new RegExp(
    [
        '([^<]+)', // 1: text
        '<!--[\\s\\S]*?-->',
        '<\\?[\\s\\S]*?\\?>',
        '<!DOCTYPE[^>\\[]*>',
        '<!\\[CDATA\\[([\\s\\S]*?)\\]\\]>', // 2: CDATA text
        '</([A-Za-z_][\\w.:-]*)\\s*>', // 3: end tag
        // 4: start tag name, 5: attributes, 6: "/" of an empty element
        '<([A-Za-z_][\\w.:-]*)((?:\\s+[A-Za-z_][\\w.:-]*\\s*=\\s*(?:"[^"<]*"|\'[^\'<]*\'))*)\\s*(/?)>',
    ].join('|'),
    'y');
const ATTRIBUTE = /([A-Za-z_][\w.:-]*)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
const BAD_REFERENCE = /&(?!(?:amp|lt|gt|quot|apos|#[0-9]+|#x[0-9A-Fa-f]+);)/;

function parseXml(text) {
    const document = {name: '#document', attrs: {}, children: []};
    const stack = [document];
    const lineAt = (pos) => text.slice(0, pos).split('\n').length;
    TOKEN.lastIndex = 0;
    while (TOKEN.lastIndex < text.length) {
        const pos = TOKEN.lastIndex;
        const m = TOKEN.exec(text);
        if (!m) throw new Error(`malformed markup on line ${lineAt(pos)}`);
        const top = stack[stack.length - 1];
        if (m[1] !== undefined) {
            if (BAD_REFERENCE.test(m[1]))
                throw new Error(`bad character reference on line ${lineAt(pos)}`);
            if (top === document && m[1].trim() !== '')
                throw new Error(`text outside the root element on line ${lineAt(pos)}`);
            top.text = (top.text || '') + m[1];
        } else if (m[2] !== undefined) {
            if (top === document) throw new Error(`CDATA outside the root element`);
        } else if (m[3] !== undefined) {
            if (top === document || top.name !== m[3])
                throw new Error(`</${m[3]}> on line ${lineAt(pos)} closes <${top.name}>`);
            stack.pop();
        } else if (m[4] !== undefined) {
            if (top === document && top.children.length > 0)
                throw new Error(`second root element <${m[4]}> on line ${lineAt(pos)}`);
            if (BAD_REFERENCE.test(m[5]))
                throw new Error(`bad character reference on line ${lineAt(pos)}`);
            const el = {name: m[4], attrs: {}, children: []};
            for (const a of m[5].matchAll(ATTRIBUTE)) {
                if (a[1] in el.attrs)
                    throw new Error(`attribute ${a[1]} twice on line ${lineAt(pos)}`);
                el.attrs[a[1]] = a[2] !== undefined ? a[2] : a[3];
            }
            top.children.push(el);
            if (m[6] !== '/') stack.push(el);
        }
    }
    if (stack.length > 1) throw new Error(`<${stack[stack.length - 1].name}> is never closed`);
    if (document.children.length !== 1) throw new Error('no root element');
    return document.children[0];
}

const childrenNamed = (el, name) => el.children.filter((c) => c.name === name);

function walk(el, visit) {
    for (const c of el.children) {
        if (visit(c) !== false) walk(c, visit);
    }
}

// Per part: counts of notes, rests, measures, drawn marks (the directions: words, tempo,
// dynamics, pedal, segno and coda), fermatas (on notes and barlines) and breath marks, and the
// pitches, one "measure:pitch" entry per note.
const newCounts = () => ({
    notes: 0,
    rests: 0,
    measures: 0,
    marks: 0,
    fermatas: 0,
    barlineFermatas: 0, // of the fermatas, those on a barline
    breaths: 0,
    pitches: [],
});
const COUNTED = ['notes', 'rests', 'measures', 'marks', 'fermatas', 'breaths'];

// The text directly inside the first child of that name (entities are not decoded).
const childText = (el, name) => {
    const c = childrenNamed(el, name)[0];
    return c && c.text ? c.text.trim() : '';
};

// A pitch as step, alteration and octave, such as "F#4" or "Bb3"; "" for no alteration.
const ALTER_SIGNS = {'-2': 'bb', '-1': 'b', '0': '', '1': '#', '2': '##'};
const pitchText = (step, alter, octave) => `${step.toUpperCase()}${ALTER_SIGNS[alter]}${octave}`;
// MEI alterations, written or from the key (accid.ges).
const MEI_ALTER = {s: 1, f: -1, n: 0, ss: 2, x: 2, ff: -2};

// The verovio-side octaves are those of MEI (0 to 9); our notes beyond them are not compared.
const inMeiRange = (octave) => octave >= 0 && octave <= 9;

// Our counts, one entry per part: notes are <note>s without <rest/> (grace and chord notes
// included), rests those with it, measures the part's <measure>s, marks its <direction>s,
// fermatas and breath marks wherever they stand. Also used on the MusicXML that MuseScore writes.
function countOurs(score) {
    if (score.name !== 'score-partwise') throw new Error(`root element is <${score.name}>`);
    return childrenNamed(score, 'part').map((part) => {
        const c = newCounts();
        for (const measure of childrenNamed(part, 'measure')) {
            ++c.measures;
            c.marks += childrenNamed(measure, 'direction').length;
            walk(measure, (el) => {
                if (el.name === 'fermata') ++c.fermatas;
                else if (el.name === 'breath-mark') ++c.breaths;
                return true;
            });
            for (const barline of childrenNamed(measure, 'barline'))
                c.barlineFermatas += childrenNamed(barline, 'fermata').length;
            for (const note of childrenNamed(measure, 'note')) {
                // Hidden notes fill gaps (MuseScore writes them for voices); we write none.
                if (note.attrs['print-object'] === 'no') continue;
                if (childrenNamed(note, 'rest').length > 0) {
                    ++c.rests;
                    continue;
                }
                ++c.notes;
                const pitch = childrenNamed(note, 'pitch')[0];
                if (!pitch) continue;
                const octave = Number(childText(pitch, 'octave'));
                if (!inMeiRange(octave)) continue;
                const alter = childText(pitch, 'alter') || '0';
                const step = childText(pitch, 'step');
                c.pitches.push(`${c.measures}:${pitchText(step, alter, octave)}`);
            }
        }
        return c;
    });
}

// The MEI elements that our directions become, and those of fermatas and breath marks.
const MEI_MARKS = new Set(['tempo', 'dir', 'dynam', 'pedal', 'repeatMark']);
const MEI_COUNTED = {fermata: 'fermatas', breath: 'breaths'};

function meiPitch(note) {
    let accid = note.attrs.accid || note.attrs['accid.ges'];
    for (const a of childrenNamed(note, 'accid'))
        accid = accid || a.attrs.accid || a.attrs['accid.ges'];
    const alter = accid === undefined ? 0 : MEI_ALTER[accid];
    if (alter === undefined) throw new Error(`MEI accidental "${accid}"`);
    return pitchText(note.attrs.pname || '?', String(alter), note.attrs.oct);
}

// Verovio's counts from its MEI, one entry per staff: each of our parts is one staff, so part k
// is staff n="k". An MEI <measure> holds one <staff> per part that has this measure (a shorter
// part leaves its staff out of the last measures), so a part's measures are the <staff>s with its
// number, and the score's <measure>s are as many as the longest part has. A <forward> and the gap
// a <backup> leaves become <space>, which is no rest; a rest without a <type> (or with
// measure="yes") becomes <mRest>, which is one.
function countVerovio(mei) {
    const staves = [];
    let nMeasures = 0;
    walk(mei, (el) => {
        if (el.name !== 'measure') return true;
        ++nMeasures;
        for (const staff of childrenNamed(el, 'staff')) {
            const n = Number(staff.attrs.n);
            if (!Number.isInteger(n) || n < 1) throw new Error(`MEI staff with n="${staff.attrs.n}"`);
            while (staves.length < n) staves.push(newCounts());
            const c = staves[n - 1];
            ++c.measures;
            walk(staff, (e) => {
                if (e.name === 'note') {
                    ++c.notes;
                    c.pitches.push(`${c.measures}:${meiPitch(e)}`);
                } else if (e.name === 'rest' || e.name === 'mRest') {
                    ++c.rests;
                }
                return true;
            });
        }
        // Marks are the measure's control events, each on the staff of its part.
        for (const mark of el.children) {
            const key = MEI_MARKS.has(mark.name) ? 'marks' : MEI_COUNTED[mark.name];
            if (!key) continue;
            const n = Number(mark.attrs.staff);
            if (!Number.isInteger(n) || n < 1)
                throw new Error(`MEI ${mark.name} on staff "${mark.attrs.staff}"`);
            while (staves.length < n) staves.push(newCounts());
            ++staves[n - 1][key];
        }
        return false;
    });
    let nBreaks = 0;
    walk(mei, (el) => {
        if (el.name === 'sb') ++nBreaks;
        return true;
    });
    return {staves, nMeasures, nBreaks};
}

// The measures that start a new system in any part.
function countBreaks(score) {
    const numbers = new Set();
    for (const part of childrenNamed(score, 'part')) {
        childrenNamed(part, 'measure').forEach((measure, i) => {
            if (childrenNamed(measure, 'print').some((p) => p.attrs['new-system'] === 'yes'))
                numbers.add(i);
        });
    }
    return numbers.size;
}

// The pitches in each measure, in order of pitch, so that voices and chord notes may come in
// either order.
const sortedPitches = (c) => [...c.pitches].sort().join(' ');
const octaveOf = (entry) => Number(entry.match(/-?\d+$/)[0]);

// Compares the counts and pitches of each part with another program's; adds a line to details
// for each difference and gives their number.
function compareParts(ours, theirs, program, details) {
    let faults = 0;
    for (let i = 0; i < Math.max(ours.length, theirs.length); ++i) {
        const a = ours[i] || newCounts();
        const b = theirs[i] || newCounts();
        for (const key of COUNTED) {
            if (a[key] !== b[key]) {
                details.push(`  part ${i + 1}: ${key} ours ${a[key]}, ${program} ${b[key]}`);
                ++faults;
            }
        }
        const [pa, pb] = [sortedPitches(a), sortedPitches(b)];
        if (pa !== pb) {
            const [la, lb] = [pa.split(' '), pb.split(' ')];
            const k = la.findIndex((p, j) => p !== lb[j]);
            details.push(
                `  part ${i + 1}: pitches differ from ${la[k]} (ours) / ${lb[k]} (${program})`);
            ++faults;
        }
    }
    return faults;
}

const sum = (list, key) => list.reduce((s, c) => s + c[key], 0);
// "fermatas N breaths N " when there are any.
const fermatasAndBreaths = (list) =>
    ['fermatas', 'breaths']
        .map((key) => (sum(list, key) ? `${key} ${sum(list, key)} ` : ''))
        .join('');
const perPart = (list, key) => list.map((c) => c[key]).join('+');

function logLines(tk) {
    return tk
        .getLog()
        .split('\n')
        .filter((l) => l.trim() !== '');
}

function isFault(line) {
    if (line.startsWith('[Error]')) return true;
    if (line.startsWith('[Warning]')) return !ALLOWED_WARNINGS.some((re) => re.test(line));
    return false;
}

// Checks one file; gives {status: 'ok' | 'fail' | 'skip', line, details}.
function checkFile(tk, file) {
    const name = path.basename(file);
    let text;
    let ours;
    let nOurBreaks;
    if (!fs.existsSync(file))
        return {status: 'fail', line: `FAIL ${name}: no such document`, details: []};
    try {
        text = fs.readFileSync(file, 'utf8');
        const score = parseXml(text);
        ours = countOurs(score);
        nOurBreaks = countBreaks(score);
    } catch (e) {
        return {status: 'fail', line: `FAIL ${name}: ${e.message}`, details: []};
    }
    if (ours.length === 0)
        return {status: 'skip', line: `SKIP ${name}: no part (a score without staves)`, details: []};

    const details = [];
    const loaded = tk.loadData(text);
    const log = logLines(tk);
    let mei = '';
    if (loaded) {
        mei = tk.getMEI();
        log.push(...logLines(tk));
    }
    let faults = log.filter(isFault).length;
    details.push(...log.map((l) => `  verovio: ${l}${isFault(l) ? '' : ' (allowed)'}`));
    if (!loaded) {
        return {status: 'fail', line: `FAIL ${name}: verovio could not load it`, details};
    }

    let theirs;
    try {
        theirs = countVerovio(parseXml(mei));
    } catch (e) {
        return {status: 'fail', line: `FAIL ${name}: verovio's MEI: ${e.message}`, details};
    }
    const {staves, nMeasures, nBreaks} = theirs;
    for (const c of staves) c.pitches = c.pitches.filter((p) => inMeiRange(octaveOf(p)));
    faults += compareParts(ours, staves, 'verovio', details);
    const nLongest = Math.max(...ours.map((c) => c.measures));
    if (nMeasures !== nLongest) {
        details.push(`  score: measures of the longest part ${nLongest}, verovio ${nMeasures}`);
        ++faults;
    }
    if (nBreaks !== nOurBreaks) {
        details.push(`  score: system breaks ours ${nOurBreaks}, verovio ${nBreaks}`);
        ++faults;
    }

    const line =
        `${faults ? 'FAIL' : 'OK  '} ${name}: ` +
        `ours notes ${sum(ours, 'notes')} rests ${sum(ours, 'rests')} ` +
        `marks ${sum(ours, 'marks')} ${fermatasAndBreaths(ours)}breaks ${nOurBreaks} ` +
        `measures ${perPart(ours, 'measures')} | ` +
        `verovio notes ${sum(staves, 'notes')} rests ${sum(staves, 'rests')} ` +
        `marks ${sum(staves, 'marks')} ${fermatasAndBreaths(staves)}breaks ${nBreaks} ` +
        `measures ${perPart(staves, 'measures')} (${nMeasures} in the score)`;
    return {status: faults ? 'fail' : 'ok', line, details};
}

// Each file is checked in a child process of its own: a document that crashes verovio's
// WebAssembly module (a <chord/> on the first note of a measure does) fails alone, and the files
// are checked side by side.
const ONE = '--one';
const TIME_LIMIT_MS = 120000;

function checkInChild(file) {
    return new Promise((resolve) => {
        execFile(
            process.execPath, [__filename, ONE, file],
            {timeout: TIME_LIMIT_MS, maxBuffer: 64 << 20},
            (error, stdout, stderr) => {
                try {
                    resolve(JSON.parse(stdout));
                } catch (e) {
                    const why = error && error.killed ? 'timed out' : 'crashed';
                    const trace = stderr.split('\n').filter((l) => /Error/.test(l)).slice(0, 1);
                    resolve({
                        status: 'fail',
                        line: `FAIL ${path.basename(file)}: verovio ${why}`,
                        details: trace.map((l) => `  ${l.trim()}`),
                    });
                }
            });
    });
}

async function checkAll(files) {
    const results = new Array(files.length);
    let next = 0;
    const worker = async () => {
        while (next < files.length) {
            const i = next++;
            results[i] = await checkInChild(files[i]);
        }
    };
    const nWorkers = Math.min(files.length, os.availableParallelism ? os.availableParallelism()
                                                                   : os.cpus().length);
    await Promise.all(Array.from({length: nWorkers}, worker));

    const withVersion = results.find((r) => r.version);
    if (withVersion) console.log(`verovio ${withVersion.version}`);
    return report(results, 'interop');
}

// Prints each result with its details and the tally; gives the exit status.
function report(results, label) {
    const tally = {ok: 0, fail: 0, skip: 0};
    for (const result of results) {
        ++tally[result.status];
        console.log(result.line);
        for (const d of result.details) console.log(d);
    }
    console.log(`${label}: ${tally.ok} passed, ${tally.fail} failed, ${tally.skip} skipped`);
    return tally.fail ? 1 : 0;
}

function checkOne(file) {
    const verovio = require('verovio');
    verovio.module.onRuntimeInitialized = () => {
        verovio.enableLogToBuffer(true);
        verovio.enableLog(verovio.LOG_WARNING);
        const tk = new verovio.toolkit();
        tk.setOptions({inputFrom: 'xml'});
        const result = checkFile(tk, file);
        result.version = tk.getVersion();
        process.stdout.write(JSON.stringify(result));
    };
}

module.exports = {parseXml, countOurs, countBreaks, compareParts, report, fermatasAndBreaths};
if (require.main !== module) return;

const args = process.argv.slice(2);
if (args.length === 2 && args[0] === ONE) {
    checkOne(args[1]);
} else if (args.length === 0 || args.includes(ONE)) {
    console.error('usage: node check.js FILE.xml...');
    process.exit(2);
} else {
    checkAll(args).then((code) => process.exit(code));
}
