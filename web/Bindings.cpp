// The WebAssembly module's functions: the conversion library's ConvertScore and IsKnownCharset
// with C names and plain arguments, for web/converter.js. The MusicXML goes out to the caller's
// Module.svpTakeOutput as it is formatted, a buffer at a time (a large score's document would
// otherwise be held whole, and copied as it grows); the other outputs of the last conversion stay
// in the module until the next one (or svp_release), so that the caller copies them out once.

#include "core/Conversion.h"
#include "core/EscapedName.h"
#include "musicxml/XMLWriter.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <string>

// The caller takes the n bytes at p (they are valid only during the call): 1, or 0 when it
// could not, which fails the conversion.
EM_JS(int, svp_take_output, (const char* p, size_t n), { return Module.svpTakeOutput(p, n); });

namespace {

ConversionResult g_result;
std::string g_strEscaped;

class CallerSink : public XMLSink {
public:
    bool Write(const char* p, size_t n) override { return n == 0 || svp_take_output(p, n) != 0; }
};

} // namespace

extern "C" {

// Converts the nBytes at pBytes. The texts are UTF-8 and end with a NUL; szCharset is "" for the
// default. Returns the status (0: saved).
EMSCRIPTEN_KEEPALIVE int svp_convert(const unsigned char* pBytes, size_t nBytes, const char* szName,
                                     const char* szDate, const char* szCharset, int bLog,
                                     int bNotes) {
    g_result = ConversionResult();
    ConversionRequest request;
    request.pBytes = pBytes;
    request.nBytes = nBytes;
    request.strName = szName;
    request.strEncodingDate = szDate;
    request.strCharset = szCharset;
    request.bLog = bLog != 0;
    request.bNotes = bNotes != 0;
    CallerSink sink;
    g_result = ConvertScore(request, sink);
    return g_result.nStatus;
}

EMSCRIPTEN_KEEPALIVE const char* svp_log() {
    return g_result.strLog.data();
}
EMSCRIPTEN_KEEPALIVE size_t svp_log_size() {
    return g_result.strLog.size();
}
EMSCRIPTEN_KEEPALIVE const char* svp_messages() {
    return g_result.strMessages.data();
}
EMSCRIPTEN_KEEPALIVE size_t svp_messages_size() {
    return g_result.strMessages.size();
}
EMSCRIPTEN_KEEPALIVE int svp_with_notes() {
    return g_result.bWithNotes ? 1 : 0;
}
// Where in the messages the notes of --notes begin.
EMSCRIPTEN_KEEPALIVE size_t svp_note_lines_at() {
    return g_result.nNoteLinesAt;
}

// Gives the memory of the last conversion's outputs back: a large score's log would
// otherwise be held until the next conversion.
EMSCRIPTEN_KEEPALIVE void svp_release() {
    g_result = ConversionResult();
}

// A name as the messages show it, NUL-terminated, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* svp_escaped_name(const char* szName) {
    g_strEscaped = EscapedName(szName);
    return g_strEscaped.c_str();
}

EMSCRIPTEN_KEEPALIVE int svp_known_charset(const char* szName) {
    return IsKnownCharset(szName) ? 1 : 0;
}

} // extern "C"
