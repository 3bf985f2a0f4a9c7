// A conversion worker of the page. Its code is the module's loader, web/converter.js and this
// file, put together by scripts/web.sh and started from a blob (file:// starts no worker from a
// file). The page hands it the compiled module once, then one score at a time.
//
// In:  {type: 'init', module: WebAssembly.Module, charsets: [names]}
//      {type: 'convert', id, bytes: ArrayBuffer, name, date, charset, log, notes}
// Out: {type: 'ready', known: [the names of charsets the library takes]}
//      {type: 'done', id, saved, lines, xml: ArrayBuffer, log: ArrayBuffer, withNotes}
'use strict';

/* global createStaveportCore, StaveportConverter */

let converter = null;

async function init(message) {
    // The module's code is instantiated from the compiled module, so the loader fetches nothing.
    const makeCore = () => createStaveportCore({
        instantiateWasm(imports, receive) {
            WebAssembly.instantiate(message.module, imports).then((instance) => receive(instance));
            return {};
        },
    });
    converter = await StaveportConverter.Converter.create(makeCore);
    const known = message.charsets.filter((name) => converter.isKnownCharset(name));
    self.postMessage({type: 'ready', known});
}

async function convert(message) {
    const result = await converter.convert({
        bytes: new Uint8Array(message.bytes),
        name: message.name,
        date: message.date,
        charset: message.charset,
        log: message.log,
        notes: message.notes,
    });
    const output = StaveportConverter.outputBase(message.name) + 'xml';
    const lines = StaveportConverter.outcomeLines(
        result, converter.escapedName(message.name), converter.escapedName(output));
    const xml = result.xml.buffer;
    const log = result.log.buffer;
    self.postMessage({
        type: 'done',
        id: message.id,
        saved: result.status === 0,
        lines,
        xml,
        log,
        withNotes: result.withNotes,
    }, [xml, log]);
}

// Messages are handled one after another: a conversion waits for the module's start.
let queue = Promise.resolve();
self.onmessage = (event) => {
    const message = event.data;
    queue = queue.then(() => (message.type === 'init' ? init(message) : convert(message)))
        .catch((error) => self.postMessage({type: 'error', id: message.id, text: String(error)}));
};
