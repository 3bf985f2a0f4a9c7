// Writes damaged copies of score files, the same ones on every run: each cut short at a few
// places, with single bytes changed and with a run of bytes cleared, so that the two builds
// compare on every kind of reason line (cut-off files, damaged records, damaged compressed data)
// and not only on scores that convert.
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
}
console.log(`${written} damaged scores written to ${out}`);
