#include "app/MessageLog.h"

#include "output/Messages.h"

#include <wx/strconv.h>

namespace {

// A library message in the program's words.
wxString ProgramForm(const wxString& strMsg) {
    // The texts of the library's compressed stream; zlib's reason follows the first.
    wxString strReason;
    if (strMsg.StartsWith("Can't read from inflate stream: ", &strReason)) {
        // zlib gives no text for these two; a score's stream never asks for a dictionary.
        if (strReason == "zlib error 2")
            return "damaged compressed data: needs a preset dictionary";
        if (strReason == "zlib error -4") return "out of memory";
        return "damaged compressed data: " + strReason;
    }
    if (strMsg == "Can't read inflate stream: unexpected EOF in underlying stream.")
        return "damaged compressed data: unexpected end of file";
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
