// Interoperability check with MuseScore 3: imports each MusicXML file into MuseScore, has it
// write the score back as MusicXML, and compares the notes, rests, measures, pitches, drawn marks,
// fermatas, breath marks and system breaks of that export with ours, part by part.
// Usage: node musescore-check.js FILE.xml...  (mscore3 on the PATH)
// Prints one line per file and a closing "musescore: N passed, N failed, N skipped" line; exits 1
// when MuseScore fails on a file or any count differs.
'use strict';

const {execFile} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {parseXml, countOurs, countBreaks, compareParts, report, fermatasAndBreaths} =
    require('./check.js');

const TIME_LIMIT_MS = 120000;

// MuseScore keeps its settings under HOME and needs no display with the offscreen platform.
function exportWithMuseScore(file, out, home) {
    return new Promise((resolve) => {
        execFile(
            'mscore3', ['-o', out, file],
            {
                timeout: TIME_LIMIT_MS,
                env: {...process.env, HOME: home, QT_QPA_PLATFORM: 'offscreen'},
            },
            (error) => resolve(!error && fs.existsSync(out)));
    });
}

const sum = (list, key) => list.reduce((s, c) => s + c[key], 0);

// The counts of every part and the system breaks of a MusicXML file.
function countFile(file) {
    const score = parseXml(fs.readFileSync(file, 'utf8'));
    return {parts: countOurs(score), nBreaks: countBreaks(score)};
}

async function checkFile(file, work) {
    const name = path.basename(file);
    let ours;
    let nOurBreaks;
    try {
        ({parts: ours, nBreaks: nOurBreaks} = countFile(file));
    } catch (e) {
        return {status: 'fail', line: `FAIL ${name}: ${e.message}`, details: []};
    }
    if (ours.length === 0)
        return {status: 'skip', line: `SKIP ${name}: no part (a score without staves)`,
                details: []};

    const out = path.join(work, name.replace(/\.xml$/, '') + '.musicxml');
    if (!(await exportWithMuseScore(file, out, work)))
        return {status: 'fail', line: `FAIL ${name}: MuseScore could not convert it`, details: []};
    let theirs;
    let nBreaks;
    try {
        ({parts: theirs, nBreaks} = countFile(out));
    } catch (e) {
        return {status: 'fail', line: `FAIL ${name}: MuseScore's MusicXML: ${e.message}`,
                details: []};
    }
    const details = [];
    // MuseScore 3 drops a fermata that stands on a barline when it imports MusicXML (verovio
    // draws it); only those on notes and rests can be compared.
    for (const c of ours) c.fermatas -= c.barlineFermatas;
    let faults = compareParts(ours, theirs, 'MuseScore', details);
    if (nBreaks !== nOurBreaks) {
        details.push(`  score: system breaks ours ${nOurBreaks}, MuseScore ${nBreaks}`);
        ++faults;
    }
    const line = `${faults ? 'FAIL' : 'OK  '} ${name}: ` +
        `ours notes ${sum(ours, 'notes')} rests ${sum(ours, 'rests')} ` +
        `marks ${sum(ours, 'marks')} ${fermatasAndBreaths(ours)}` +
        `breaks ${nOurBreaks} | MuseScore notes ${sum(theirs, 'notes')} ` +
        `rests ${sum(theirs, 'rests')} marks ${sum(theirs, 'marks')} ` +
        `${fermatasAndBreaths(theirs)}breaks ${nBreaks}`;
    return {status: faults ? 'fail' : 'ok', line, details};
}

async function checkAll(files) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'svp-musescore-'));
    try {
        const results = new Array(files.length);
        let next = 0;
        const worker = async () => {
            while (next < files.length) {
                const i = next++;
                results[i] = await checkFile(files[i], work);
            }
        };
        const nCpus = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
        const nWorkers = Math.min(files.length, Math.max(1, nCpus >> 1));
        await Promise.all(Array.from({length: nWorkers}, worker));

        return report(results, 'musescore');
    } finally {
        fs.rmSync(work, {recursive: true, force: true});
    }
}

const args = process.argv.slice(2);
if (args.length === 0) {
    console.error('usage: node musescore-check.js FILE.xml...');
    process.exit(2);
}
checkAll(args).then((code) => process.exit(code));
