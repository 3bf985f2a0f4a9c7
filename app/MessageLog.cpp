#include "app/MessageLog.h"

#include "output/Messages.h"

#include <wx/strconv.h>

namespace {

// Texts of the library's compressed stream, in the program's words. zlib names two of its
// faults by number only; a score's stream never asks for a preset dictionary, and inflating can
// only fail to start for want of memory.
const struct {
    const char* szLibrary;
    const char* szProgram;
} kLibraryTexts[] = {
    {"Can't read from inflate stream: zlib error 2",
     "damaged compressed data: needs a preset dictionary"},
    {"Can't read from inflate stream: zlib error -4", "out of memory"},
    {"Can't read inflate stream: unexpected EOF in underlying stream.",
     "damaged compressed data: unexpected end of file"},
    {"Can't initialize zlib inflate stream.", "out of memory"},
};

// A library message in the program's words.
wxString ProgramForm(const wxString& strMsg) {
    for (const auto& text : kLibraryTexts) {
        if (strMsg == text.szLibrary) return text.szProgram;
    }
    // zlib's own reason follows.
    wxString strReason;
    if (strMsg.StartsWith("Can't read from inflate stream: ", &strReason))
        return "damaged compressed data: " + strReason;
    return strMsg;
}

} // namespace

void MessageLog::DoLogRecord(wxLogLevel, const wxString& strMsg, const wxLogRecordInfo&) {
    wxString str = ProgramForm(strMsg);
    while (!str.empty() && str.Last() == '\n') str.RemoveLast();
    ErrPrintf("%s\n", Utf8(str).c_str());
}

void MakeLibraryObjects() {
    static_cast<void>(wxConvLibc); // the library's messages from zlib's texts
    static_cast<void>(wxConvLocal);
    static_cast<void>(wxConvISO8859_1); // the strings' fallback
    static_cast<void>(wxConvUTF8);
    static_cast<void>(wxConvWhateverWorks);
}
