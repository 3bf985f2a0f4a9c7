// Writes damaged copies of score files, the same ones on every run: each cut short at a few
// places, with single bytes changed and with a run of bytes cleared, so that the two builds
// compare on every kind of reason line (cut-off files, damaged records, damaged compressed data)
// and not only on scores that convert; and copies whose texts (every run of four letters or more)
// are bytes of 8-bit and two-byte code pages, so that they compare on every character set too.
// Usage: node damaged-scores.mjs OUT_FOLDER SCORE.nwc...
import fs from 'node:fs';
import path from 'node:path';

const [out, ...scores] = process.argv.slice(2);
fs.mkdirSync(out, {recursive: true});

// A fixed sequence (xorshift32): the same damage on every machine.
let state = 0x2545f491;
function next(bound) {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state % bound;
}

let written = 0;
for (const score of scores) {
    const bytes = fs.readFileSync(score);
    if (bytes.length < 8) continue;
    const stem = path.basename(score).replace(/\.nwc$/i, '');
    const write = (kind, data) => {
        fs.writeFileSync(path.join(out, `${stem}-${kind}.nwc`), data);
        ++written;
    };
    write('cut', bytes.subarray(0, next(bytes.length)));
    write('cut-late', bytes.subarray(0, bytes.length - 1 - next(Math.min(bytes.length - 1, 64))));
    const changed = Buffer.from(bytes);
    for (let i = 0; i < 3; ++i) changed[next(changed.length)] ^= 1 + next(255);
    write('changed', changed);
    const cleared = Buffer.from(bytes);
    const at = next(cleared.length);
    cleared.fill(0, at, at + 1 + next(16));
    write('cleared', cleared);
    // Single high bytes, and pairs of a lead byte and a second byte as the two-byte code pages
    // have them (some valid in one set, some in another, some in none).
    const high = () => 0x80 + next(0x7f);
    const pair = (i) => (i % 2 === 0 ? 0x81 + next(0x7e) : 0x40 + next(0xbf));
    for (const [kind, fill] of [['texts-8bit', high], ['texts-2byte', pair]]) {
        const texts = Buffer.from(bytes);
        // Past the file's signatures, which must stay as they are.
        for (const run of bytes.toString('latin1').slice(48).matchAll(/[A-Za-z]{4,}/g)) {
            run.index += 48;
            for (let i = 0; i < run[0].length; ++i) texts[run.index + i] = fill(i);
        }
        write(kind, texts);
    }
}
console.log(`${written} damaged scores written to ${out}`);
