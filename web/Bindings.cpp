// The WebAssembly module's functions: the conversion library's ConvertScore and IsKnownCharset
// with C names and plain arguments, for web/converter.js. The outputs of the last conversion stay
// in the module until the next one (or svp_release), so that the caller copies them out once.

#include "core/Conversion.h"
#include "core/EscapedName.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <string>

namespace {

ConversionResult g_result;
std::string g_strEscaped;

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
    g_result = ConvertScore(request);
    return g_result.nStatus;
}

EMSCRIPTEN_KEEPALIVE const char* svp_xml() { return g_result.strMusicXml.data(); }
EMSCRIPTEN_KEEPALIVE size_t svp_xml_size() { return g_result.strMusicXml.size(); }
EMSCRIPTEN_KEEPALIVE const char* svp_log() { return g_result.strLog.data(); }
EMSCRIPTEN_KEEPALIVE size_t svp_log_size() { return g_result.strLog.size(); }
EMSCRIPTEN_KEEPALIVE const char* svp_messages() { return g_result.strMessages.data(); }
EMSCRIPTEN_KEEPALIVE size_t svp_messages_size() { return g_result.strMessages.size(); }
EMSCRIPTEN_KEEPALIVE int svp_with_notes() { return g_result.bWithNotes ? 1 : 0; }
// Where in the messages the notes of --notes begin.
EMSCRIPTEN_KEEPALIVE size_t svp_note_lines_at() { return g_result.nNoteLinesAt; }

// Gives the memory of the last conversion's outputs back: a large score's MusicXML would
// otherwise be held until the next conversion.
EMSCRIPTEN_KEEPALIVE void svp_release() { g_result = ConversionResult(); }

// A name as the messages show it, NUL-terminated, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* svp_escaped_name(const char* szName) {
    g_strEscaped = EscapedName(szName);
    return g_strEscaped.c_str();
}

EMSCRIPTEN_KEEPALIVE int svp_known_charset(const char* szName) {
    return IsKnownCharset(szName) ? 1 : 0;
}

} // extern "C"
