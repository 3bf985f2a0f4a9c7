// The command line on the WebAssembly module: converts each file.nwc argument into file.xml
// beside it (and file.txt with --log), with the same bytes and the same lines on standard error
// as the native program, so that every test of outputs can run on either.
//
//   node web/staveport.mjs [-h] [-l] [--charset <name>] [--strict] [--notes] file.nwc...
//
// The module is the one scripts/web.sh builds (build-web/wasm; STAVEPORT_WASM names another
// folder). Folders and parallel jobs (-o, -r, -j) are the native program's.
import fs from 'node:fs';
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';

const require = createRequire(import.meta.url);
const {Converter, failedLines, outcomeLines, localDate, outputBase, hasScoreEnding} =
    require('./converter.js');
const here = path.dirname(fileURLToPath(import.meta.url));
const wasmFolder = process.env.STAVEPORT_WASM || path.join(here, '..', 'build-web', 'wasm');

// Far beyond any score, as the native program reads no further.
const MAX_INPUT_BYTES = 2 ** 30;

// The system's texts of the errors opening, reading or writing a file can give, as the native
// program shows them ("(error 2: No such file or directory)").
const ERROR_TEXTS = {
    EPERM: 'Operation not permitted',
    ENOENT: 'No such file or directory',
    EINTR: 'Interrupted system call',
    EIO: 'Input/output error',
    ENXIO: 'No such device or address',
    EBADF: 'Bad file descriptor',
    ENOMEM: 'Cannot allocate memory',
    EACCES: 'Permission denied',
    EBUSY: 'Device or resource busy',
    EEXIST: 'File exists',
    ENODEV: 'No such device',
    ENOTDIR: 'Not a directory',
    EISDIR: 'Is a directory',
    EINVAL: 'Invalid argument',
    ENFILE: 'Too many open files in system',
    EMFILE: 'Too many open files',
    ETXTBSY: 'Text file busy',
    EFBIG: 'File too large',
    ENOSPC: 'No space left on device',
    EROFS: 'Read-only file system',
    ENAMETOOLONG: 'File name too long',
    ELOOP: 'Too many levels of symbolic links',
    EOVERFLOW: 'Value too large for defined data type',
    EDQUOT: 'Disk quota exceeded',
};

function systemErrorText(error) {
    const number = typeof error.errno === 'number' ? Math.abs(error.errno) : 0;
    const text = ERROR_TEXTS[error.code] || `Unknown error ${number}`;
    return `(error ${number}: ${text})`;
}

const USAGE = `Usage: node web/staveport.mjs [-h] [-l] [--charset <name>] [--strict] [--notes] file.nwc...

The staveport conversion in WebAssembly: writes file.xml beside each file.nwc, as staveport does.
  -h, --help          show this help text and convert nothing
  -l, --log           also write a log of what was read (file.txt)
      --charset <name> character set of the score's texts (default: the system's)
      --strict        exit status 1 when any conversion failed
      --notes         before each saved score's outcome line, what to check in it
`;

// A fault of the command line, in the native program's form; exit status 255.
class UsageFault extends Error {}

function parseArguments(args) {
    const options = {log: false, charset: null, strict: false, notes: false, help: false, files: []};
    let onlyFiles = false;
    for (let i = 0; i < args.length; ++i) {
        const arg = args[i];
        if (onlyFiles || arg === '-' || !arg.startsWith('-')) {
            options.files.push(arg);
        } else if (arg === '--') {
            onlyFiles = true;
        } else if (arg.startsWith('--')) {
            const equals = arg.indexOf('=');
            const name = equals < 0 ? arg.slice(2) : arg.slice(2, equals);
            const value = equals < 0 ? null : arg.slice(equals + 1);
            if (name === 'charset') {
                if (value !== null) {
                    options.charset = value;
                } else if (i + 1 < args.length) {
                    options.charset = args[++i];
                } else {
                    throw new UsageFault("option '--charset' requires a value");
                }
                continue;
            }
            const flags = {log: 'log', strict: 'strict', notes: 'notes', help: 'help'};
            if (!(name in flags)) throw new UsageFault(`unknown option '--${name}'`);
            if (value !== null) throw new UsageFault(`option '--${name}' takes no value`);
            options[flags[name]] = true;
        } else {
            // Short options, one or several behind one dash.
            for (const letter of arg.slice(1)) {
                if (letter === 'l') options.log = true;
                else if (letter === 'h') options.help = true;
                else throw new UsageFault(`unknown option '-${letter}'`);
            }
        }
    }
    if (!options.help && options.files.length === 0)
        throw new UsageFault('no file.nwc given');
    return options;
}

// The whole input, or the failure's line; a FIFO or a device is refused without waiting on it.
function readScore(name) {
    let fd;
    try {
        const {O_RDONLY, O_NONBLOCK, O_NOCTTY} = fs.constants;
        fd = fs.openSync(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    } catch (error) {
        return {lines: `can't open file '${escapedName(name)}' ${systemErrorText(error)}\n`};
    }
    try {
        const stat = fs.fstatSync(fd);
        if (!stat.isFile()) return {lines: 'not a regular file\n'};
        const chunks = [];
        let total = 0;
        const chunk = Buffer.allocUnsafe(1 << 20);
        while (total < MAX_INPUT_BYTES) {
            let got;
            try {
                got = fs.readSync(fd, chunk, 0, Math.min(chunk.length, MAX_INPUT_BYTES - total), null);
            } catch (error) {
                if (error.code === 'EAGAIN' || error.code === 'EINTR') continue;
                return {lines: `can't read file '${escapedName(name)}' ${systemErrorText(error)}\n`};
            }
            if (got === 0) break;
            chunks.push(Buffer.from(chunk.subarray(0, got)));
            total += got;
        }
        return {bytes: Buffer.concat(chunks, total), date: localDate(stat.mtimeMs)};
    } finally {
        fs.closeSync(fd);
    }
}

// An output is written aside, under a name of its own in the same folder, and put in place with
// one rename once the whole conversion has succeeded, so that an older file of that name stays as
// it was when anything fails. As the native program does, the file is flushed to the disk before
// the rename and its folder after, so that after a power cut the name holds the complete older or
// the complete new file.
class AsideFile {
    constructor(name) {
        this.name = name;
        this.aside = path.join(path.dirname(name), `.svp-web-${process.pid}-${path.basename(name)}`);
        this.fd = null;
        this.fault = null;
    }

    faultLine(doing, error) {
        this.fault = `can't ${doing} file '${escapedName(this.name)}' ${systemErrorText(error)}\n`;
        return false;
    }

    // Made at the first write; false (with the fault's line kept) when a write fails.
    write(bytes) {
        if (this.fault) return false;
        if (this.fd === null) {
            try {
                this.fd = fs.openSync(this.aside, 'w', 0o666);
            } catch (error) {
                return this.faultLine('create', error);
            }
        }
        try {
            for (let at = 0; at < bytes.length;) at += fs.writeSync(this.fd, bytes, at);
            return true;
        } catch (error) {
            return this.faultLine('write', error);
        }
    }

    finish() {
        if (this.fd === null && !this.write(new Uint8Array(0))) return false;
        try {
            fs.fdatasyncSync(this.fd);
            fs.closeSync(this.fd);
            this.fd = null;
            return true;
        } catch (error) {
            this.fd = null;
            return this.faultLine('write', error);
        }
    }

    discard() {
        if (this.fd !== null) fs.closeSync(this.fd);
        this.fd = null;
        fs.rmSync(this.aside, {force: true});
    }

    commit() {
        fs.renameSync(this.aside, this.name);
    }
}

// The renames in a folder reach the disk with the folder; a folder that can't be flushed (some
// file systems refuse) leaves the outputs in place all the same.
function syncFolder(folder) {
    try {
        const fd = fs.openSync(folder, fs.constants.O_RDONLY | fs.constants.O_DIRECTORY);
        try {
            fs.fsyncSync(fd);
        } finally {
            fs.closeSync(fd);
        }
    } catch (error) {
        // As above.
    }
}

let converter = null;
const escapedName = (name) => converter.escapedName(name);

async function convertOne(input, options) {
    const shownInput = escapedName(input);
    const read = readScore(input);
    if (!read.bytes) {
        return {saved: false,
            lines: failedLines(shownInput, read.lines)};
    }
    const base = outputBase(input);
    const output = new AsideFile(base + 'xml');
    const log = new AsideFile(base + 'txt');
    const result = await converter.convert({
        bytes: read.bytes,
        name: input,
        date: read.date,
        charset: options.charset || '',
        log: options.log,
        notes: options.notes,
    }, (bytes) => output.write(bytes));
    // The notes of a score whose outputs were not put in place are not shown.
    const failed = (fault) => {
        output.discard();
        log.discard();
        return {saved: false, lines: outcomeLines(result, shownInput, '', fault)};
    };
    if (output.fault) return failed(output.fault);
    if (result.status !== 0) return failed('');
    // The MusicXML first, then the log, each put in place whole.
    if (!output.finish()) return failed(output.fault);
    if (options.log && !(log.write(result.log) && log.finish())) return failed(log.fault);
    output.commit();
    if (options.log) log.commit();
    syncFolder(path.dirname(output.name));
    return {saved: true, lines: outcomeLines(result, shownInput, escapedName(output.name))};
}

async function main() {
    let options;
    try {
        options = parseArguments(process.argv.slice(2));
    } catch (error) {
        if (!(error instanceof UsageFault)) throw error;
        process.stderr.write(`staveport: ${error.message}\nTry 'staveport --help'.\n`);
        return 255;
    }
    if (options.help) {
        process.stdout.write(USAGE);
        return 0;
    }
    const wasmBinary = fs.readFileSync(path.join(wasmFolder, 'staveport-core.wasm'));
    const createCore = require(path.join(wasmFolder, 'staveport-core.js'));
    converter = await Converter.create(() => createCore({wasmBinary}));
    let charset = options.charset;
    if (charset !== null && !converter.isKnownCharset(charset)) {
        process.stderr.write(`unknown charset=${escapedName(charset)}.\n`);
        charset = null;
    }
    options.charset = charset;
    let failed = 0;
    for (const input of options.files) {
        // Other arguments are passed by without a word, as by the native program.
        if (!hasScoreEnding(input)) continue;
        const outcome = await convertOne(input, options);
        process.stderr.write(outcome.lines);
        if (!outcome.saved) ++failed;
    }
    return options.strict && failed > 0 ? 1 : 0;
}

process.exitCode = await main();
