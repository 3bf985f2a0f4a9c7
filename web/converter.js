// The conversion library's module, one score at a time: the bytes in, the outputs out as the
// command line would write them. Shared by the page's workers (web/worker.js) and the node entry
// (web/staveport.mjs); a plain script, so that it runs in a worker made from the page's own text
// (file:// allows no other) and in node through require.
'use strict';

(function (root) {
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();

    // The module ends on a failed allocation (the library throws std::bad_alloc, which nothing in
    // WebAssembly catches) or a trap; its memory is then in no state to go on with, so a new one
    // is made for the next score.
    class Converter {
        // makeCore: () => Promise of a fresh module (createStaveportCore with its options).
        static async create(makeCore) {
            const converter = new Converter(makeCore);
            converter.core = await makeCore();
            return converter;
        }

        constructor(makeCore) {
            this.makeCore = makeCore;
            this.core = null;
        }

        // A NUL-terminated copy of a text in the module's memory; the caller frees it.
        cString(text) {
            const bytes = encoder.encode(text);
            const ptr = this.core._malloc(bytes.length + 1);
            if (!ptr) throw new RangeError('out of memory');
            this.core.HEAPU8.set(bytes, ptr);
            this.core.HEAPU8[ptr + bytes.length] = 0;
            return ptr;
        }

        bytesAt(ptr, size) {
            // >>> 0: the module's addresses past 2 GiB come as negative numbers.
            const start = ptr >>> 0;
            return this.core.HEAPU8.slice(start, start + (size >>> 0));
        }

        isKnownCharset(name) {
            const ptr = this.cString(name);
            try {
                return this.core._svp_known_charset(ptr) !== 0;
            } finally {
                this.core._free(ptr);
            }
        }

        // The outcome line's names as every message shows them (control characters escaped).
        escapedName(name) {
            const ptr = this.cString(name);
            try {
                const start = this.core._svp_escaped_name(ptr) >>> 0;
                const heap = this.core.HEAPU8;
                let end = start;
                while (heap[end] !== 0) ++end;
                return decoder.decode(heap.subarray(start, end));
            } finally {
                this.core._free(ptr);
            }
        }

        // request: {bytes: Uint8Array, name, date: "YYYY-MM-DD", charset ("" for the default),
        // log, notes}. The MusicXML goes to takeOutput(bytes) as it comes, a view into the
        // module's memory valid only during the call (false: it could not take them, which fails
        // the conversion); without takeOutput it is returned as xml. Returns {status, xml, log
        // (Uint8Array each), messages (the text before the outcome line), noteLinesAt (where in
        // messages the notes of --notes begin), withNotes}.
        async convert(request, takeOutput) {
            const core = this.core;
            const pointers = [];
            const chunks = [];
            core.svpTakeOutput = (ptr, size) => {
                const start = ptr >>> 0;
                const view = core.HEAPU8.subarray(start, start + (size >>> 0));
                if (takeOutput) return takeOutput(view) === false ? 0 : 1;
                chunks.push(view.slice());
                return 1;
            };
            try {
                const pBytes = core._malloc(Math.max(request.bytes.length, 1));
                if (!pBytes) throw new RangeError('out of memory');
                pointers.push(pBytes);
                core.HEAPU8.set(request.bytes, pBytes >>> 0);
                const pName = this.cString(request.name);
                pointers.push(pName);
                const pDate = this.cString(request.date);
                pointers.push(pDate);
                const pCharset = this.cString(request.charset || '');
                pointers.push(pCharset);
                const status = core._svp_convert(pBytes, request.bytes.length, pName, pDate,
                    pCharset, request.log ? 1 : 0, request.notes ? 1 : 0);
                const result = {
                    status,
                    xml: concat(chunks),
                    log: this.bytesAt(core._svp_log(), core._svp_log_size()),
                    messages: decoder.decode(
                        this.bytesAt(core._svp_messages(), core._svp_messages_size())),
                    withNotes: core._svp_with_notes() !== 0,
                };
                // An index into the bytes: the messages' text up to it.
                result.noteLinesAt = decoder.decode(
                    this.bytesAt(core._svp_messages(), core._svp_note_lines_at())).length;
                core._svp_release();
                for (const ptr of pointers.splice(0)) core._free(ptr);
                return result;
            } catch (error) {
                this.core = null;
                this.core = await this.makeCore();
                return {
                    status: ENOMEM,
                    xml: new Uint8Array(0),
                    log: new Uint8Array(0),
                    messages: abortReason(error) + '\n',
                    withNotes: false,
                    noteLinesAt: 0,
                };
            }
        }
    }

    const ENOMEM = 12;

    function concat(chunks) {
        if (chunks.length === 1) return chunks[0];
        const all = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
        let at = 0;
        for (const chunk of chunks) {
            all.set(chunk, at);
            at += chunk.length;
        }
        return all;
    }

    // What ended the module, as the reason line of the failed conversion: a C++ exception (the
    // thrown object's address, a number) is the library's std::bad_alloc.
    function abortReason(error) {
        if (typeof error === 'number' || error instanceof RangeError) return 'out of memory';
        if (error && /enlarge memory|out of memory|OOM/i.test(String(error.message || error)))
            return 'out of memory';
        return 'internal error: ' + String((error && error.message) || error);
    }

    // Every line of text as "name : line", so that each line about a score names it as its
    // outcome line does.
    function namedLines(shownName, text) {
        let named = '';
        for (let start = 0; start < text.length;) {
            let end = text.indexOf('\n', start);
            if (end < 0) end = text.length;
            named += shownName + ' : ' + text.slice(start, end) + '\n';
            start = end + 1;
        }
        return named;
    }

    // The lines of a score that failed: its reasons, each naming it, then its outcome line.
    function failedLines(shownName, text) {
        return namedLines(shownName, text) + shownName + ' : conversion failed.\n';
    }

    // The lines a conversion writes on standard error: its reasons and warnings (with faults of
    // the front end's own after them), each naming the score, then the notes of --notes and the
    // outcome line. shownInput and shownOutput are the escaped names.
    function outcomeLines(result, shownInput, shownOutput, faults = '') {
        const notesAt = result.status === 0 ? result.noteLinesAt : result.messages.length;
        const reasons = result.messages.slice(0, notesAt) + faults;
        if (result.status === 0 && !faults) {
            return namedLines(shownInput, reasons) + result.messages.slice(notesAt) + shownInput +
                ' : conversion saved to ' + shownOutput + '.\n';
        }
        return failedLines(shownInput, reasons);
    }

    // "YYYY-MM-DD" of a modification time (milliseconds since 1970) in local time, the encoding
    // date the command line writes.
    function localDate(ms) {
        const d = new Date(ms);
        const two = (n) => String(n).padStart(2, '0');
        return String(d.getFullYear()).padStart(4, '0') + '-' + two(d.getMonth() + 1) + '-' +
            two(d.getDate());
    }

    // The output's name: the input's without its "nwc" (in any letter case; the dot stays).
    function outputBase(inputName) {
        return inputName.slice(0, -3);
    }

    function hasScoreEnding(name) {
        return name.toLowerCase().endsWith('.nwc');
    }

    const api = {Converter, namedLines, failedLines, outcomeLines, localDate, outputBase,
        hasScoreEnding};
    if (typeof module === 'object' && module.exports) module.exports = api;
    else root.StaveportConverter = api;
})(typeof self !== 'undefined' ? self : this);
