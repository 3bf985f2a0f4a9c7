#pragma once
// The library's own messages (a file that can't be opened, a damaged compressed stream) in the
// program's form: no time stamp, no level prefix, one line each, written where ErrPrintf writes
// on the thread that logged them (standard error, or the lines of the conversion running there).

#include <wx/log.h>

class MessageLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& strMsg,
                     const wxLogRecordInfo& info) override;
};

// The library makes some of its objects (its text converters) when they are first asked for;
// asked for here, before any job starts, no two jobs make one at once.
void MakeLibraryObjects();
