// Interoperability check with MuseScore 3: imports each MusicXML file into MuseScore, has it
// write the score back as MusicXML and in its own format, and compares the notes, rests,
// measures, pitches, drawn marks, fermatas, breath marks and system breaks of that export with
// ours, part by part, and the bars each ending bracket of its own format spans with ours; in its
// own format no measure may come out shorter or longer than its time
// signature (a len attribute) when we wrote it as long as its time signature, and a pickup only
// when we wrote it as an implicit first measure. The files after --full-bars are pieces whose
// every bar fills its time signature: there only the pickup may come out irregular, whatever we
// wrote.
// Usage: node musescore-check.js FILE.xml... [--full-bars FILE.xml...]  (mscore3 on the PATH)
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

// MuseScore keeps its settings under HOME and needs no display with the offscreen platform. One
// job makes both exports from one import.
function exportWithMuseScore(file, outs, home) {
    const job = path.join(home, path.basename(outs[0]) + '.job.json');
    fs.writeFileSync(job, JSON.stringify([{in: file, out: outs}]));
    return new Promise((resolve) => {
        execFile(
            'mscore3', ['-j', job],
            {
                timeout: TIME_LIMIT_MS,
                env: {...process.env, HOME: home, QT_QPA_PLATFORM: 'offscreen'},
            },
            (error) => resolve(!error && outs.every((out) => fs.existsSync(out))));
    });
}

const childrenNamed = (el, name) => el.children.filter((c) => c.name === name);

// Per staff of MuseScore's own format: how many measures it has, and the positions of those whose
// length is not their time signature's.
function measureLengths(mscx) {
    const root = parseXml(mscx);
    const score = childrenNamed(root, 'Score')[0];
    if (!score) throw new Error('no <Score> element');
    return childrenNamed(score, 'Staff').map((staff) => {
        const measures = childrenNamed(staff, 'Measure');
        const irregular = [];
        measures.forEach((m, i) => {
            if (m.attrs.len !== undefined) irregular.push({i, len: m.attrs.len});
        });
        return {measures: measures.length, irregular};
    });
}

// Per staff of MuseScore's own format, its ending brackets as "first measure (from 1) +
// measures spanned". A bracket that reaches the end of the score ends inside the last measure,
// at a fraction of a whole note into it.
function theirEndings(mscx) {
    const score = childrenNamed(parseXml(mscx), 'Score')[0];
    return childrenNamed(score, 'Staff').map((staff) => {
        const endings = [];
        childrenNamed(staff, 'Measure').forEach((m, i) => {
            for (const voice of childrenNamed(m, 'voice')) {
                for (const spanner of childrenNamed(voice, 'Spanner')) {
                    if (spanner.attrs.type !== 'Volta' || !childrenNamed(spanner, 'Volta').length)
                        continue;
                    const next = childrenNamed(spanner, 'next')[0];
                    const location = next && childrenNamed(next, 'location')[0];
                    let n = 0;
                    if (location) {
                        n = numberIn(location, 'measures') || 0;
                        const fraction = childrenNamed(location, 'fractions')[0];
                        if (fraction && !/^0(\/|$)/.test(fraction.text.trim())) ++n;
                    }
                    endings.push(`${i + 1}+${n}`);
                }
            }
        });
        return endings;
    });
}

// The same for our parts: from the measure whose left barline starts an ending to the one whose
// right barline stops it; one never stopped spans to the end.
function ourEndings(score) {
    return childrenNamed(score, 'part').map((part) => {
        const endings = [];
        let start = -1;
        const measures = childrenNamed(part, 'measure');
        measures.forEach((measure, i) => {
            for (const barline of childrenNamed(measure, 'barline')) {
                for (const ending of childrenNamed(barline, 'ending')) {
                    if (ending.attrs.type === 'start') {
                        if (start >= 0) endings.push(`${start + 1}+${i - start}`);
                        start = i;
                    } else if (start >= 0) {
                        endings.push(`${start + 1}+${i - start + 1}`);
                        start = -1;
                    }
                }
            }
        });
        if (start >= 0) endings.push(`${start + 1}+${measures.length - start}`);
        return endings;
    });
}

// Adds a detail line for every part whose ending brackets span other bars in MuseScore.
function compareEndings(ours, theirs, details) {
    let faults = 0;
    ours.forEach((endings, i) => {
        const other = (theirs[i] || []).join(' ');
        if (endings.join(' ') === other) return;
        details.push(`  part ${i + 1}: endings ours ${endings.join(' ') || '-'}, ` +
                     `MuseScore ${other || '-'}`);
        ++faults;
    });
    return faults;
}

const numberIn = (el, name) => {
    const c = childrenNamed(el, name)[0];
    return c && c.text !== undefined ? Number(c.text.trim()) : undefined;
};

// Per part, per measure of our parsed score: whether it is implicit (a pickup) and whether its
// notes fill its time signature exactly; its length is the furthest time it reaches.
function ourMeasures(score) {
    return childrenNamed(score, 'part').map((part) => {
        let divisions = 1;
        let beats = 4;
        let beatType = 4;
        return childrenNamed(part, 'measure').map((measure) => {
            let at = 0;
            let length = 0;
            for (const el of measure.children) {
                if (el.name === 'attributes') {
                    divisions = numberIn(el, 'divisions') || divisions;
                    for (const time of childrenNamed(el, 'time')) {
                        beats = numberIn(time, 'beats');
                        beatType = numberIn(time, 'beat-type');
                    }
                } else if (el.name === 'backup') {
                    at -= numberIn(el, 'duration') || 0;
                } else if (el.name === 'forward') {
                    at += numberIn(el, 'duration') || 0;
                } else if (el.name === 'note' && childrenNamed(el, 'chord').length === 0 &&
                           childrenNamed(el, 'grace').length === 0) {
                    at += numberIn(el, 'duration') || 0;
                }
                length = Math.max(length, at);
            }
            return {
                implicit: measure.attrs.implicit === 'yes',
                full: length * beatType === beats * 4 * divisions,
                length,
                bar: beats * 4 * divisions / beatType,
            };
        });
    });
}

// Adds a detail line for every staff whose measures are not as many as our part's, and for every
// measure MuseScore made irregular although no part of ours has a pickup or a bar of another
// length there (MuseScore gives a bar one length in all parts); with bFullBars, a bar of ours
// that is not a pickup must fill its time signature, and MuseScore may make only pickups
// irregular. Gives their number.
function compareLengths(ours, measures, bFullBars, staves, details) {
    let faults = 0;
    const allowed = [];
    measures.forEach((part, i) =>
        part.forEach((m, k) => {
            if (bFullBars && !m.implicit && !m.full) {
                details.push(`  part ${i + 1}: measure ${k + 1} (from 1) lasts ${m.length} ` +
                             `divisions, its time signature ${m.bar}`);
                ++faults;
            }
            allowed[k] = allowed[k] || m.implicit || (!bFullBars && !m.full);
        }));
    for (let i = 0; i < Math.max(ours.length, staves.length); ++i) {
        const nOurs = ours[i] ? ours[i].measures : 0;
        const staff = staves[i] || {measures: 0, irregular: []};
        if (staff.measures !== nOurs) {
            details.push(`  part ${i + 1}: measures ours ${nOurs}, MuseScore's own format ` +
                         `${staff.measures}`);
            ++faults;
        }
        for (const {i: m, len} of staff.irregular) {
            if (allowed[m]) continue;
            details.push(`  part ${i + 1}: measure ${m + 1} (from 1) is ${len} in MuseScore`);
            ++faults;
        }
    }
    return faults;
}

const sum = (list, key) => list.reduce((s, c) => s + c[key], 0);

// The counts of every part and the system breaks of a MusicXML file, and its parsed score.
function countFile(file) {
    const score = parseXml(fs.readFileSync(file, 'utf8'));
    return {score, parts: countOurs(score), nBreaks: countBreaks(score)};
}

async function checkFile(file, bFullBars, work) {
    const name = path.basename(file);
    let ours;
    let nOurBreaks;
    let ourScore;
    try {
        ({score: ourScore, parts: ours, nBreaks: nOurBreaks} = countFile(file));
    } catch (e) {
        return {status: 'fail', line: `FAIL ${name}: ${e.message}`, details: []};
    }
    if (ours.length === 0)
        return {status: 'skip', line: `SKIP ${name}: no part (a score without staves)`,
                details: []};

    const base = path.join(work, name.replace(/\.xml$/, ''));
    const out = base + '.musicxml';
    const own = base + '.mscx';
    if (!(await exportWithMuseScore(file, [out, own], work)))
        return {status: 'fail', line: `FAIL ${name}: MuseScore could not convert it`, details: []};
    let theirs;
    let nBreaks;
    let staves;
    let endings;
    try {
        ({parts: theirs, nBreaks} = countFile(out));
        const mscx = fs.readFileSync(own, 'utf8');
        staves = measureLengths(mscx);
        endings = theirEndings(mscx);
    } catch (e) {
        return {status: 'fail', line: `FAIL ${name}: MuseScore's export: ${e.message}`,
                details: []};
    }
    const details = [];
    // MuseScore 3 drops a fermata that stands on a barline when it imports MusicXML (verovio
    // draws it); only those on notes and rests can be compared.
    for (const c of ours) c.fermatas -= c.barlineFermatas;
    let faults = compareParts(ours, theirs, 'MuseScore', details);
    faults += compareLengths(ours, ourMeasures(ourScore), bFullBars, staves, details);
    faults += compareEndings(ourEndings(ourScore), endings, details);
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

// files: [{file, bFullBars}].
async function checkAll(files) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'svp-musescore-'));
    try {
        const results = new Array(files.length);
        let next = 0;
        const worker = async () => {
            while (next < files.length) {
                const i = next++;
                results[i] = await checkFile(files[i].file, files[i].bFullBars, work);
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
const nFullBars = args.indexOf('--full-bars');
const files = args.map((file, i) => ({file, bFullBars: nFullBars !== -1 && i > nFullBars}));
files.splice(nFullBars === -1 ? files.length : nFullBars, 1);
if (files.length === 0) {
    console.error('usage: node musescore-check.js FILE.xml... [--full-bars FILE.xml...]');
    process.exit(2);
}
checkAll(files).then((code) => process.exit(code));
