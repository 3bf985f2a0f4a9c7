#include "app/ConvertFile.h"

#include "app/OutputFileSink.h"
#include "app/ScoreNoteLines.h"
#include "model/NWCFile.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"
#include "reader/InputStream.h"
#include "reader/LogFile.h"
#include "reader/OutputFile.h"

#include <cerrno>
#include <memory>
#include <new>

namespace {

constexpr int kLogOpenFailed = 31;
constexpr int kSaveFailed = 1;
constexpr int kMusicXmlVersion = 0x0100;

// Both outputs are written aside and put in place together at the end, so that a failure
// anywhere leaves older files of those names exactly as they were.
int Convert(const wxString& strInput, bool bWriteLog, const wxString& strBase,
            const std::string& strShownInput, bool bNotes, bool* pbWithNotes) {
    auto Failed = [&strShownInput](int nStatus) {
        ErrPrintf("%s : conversion failed.\n", strShownInput.c_str());
        return nStatus;
    };
    CInputStream in;
    if (!in.Open(strInput)) return Failed(in.LastError() ? in.LastError() : ENOENT);

    CLogFile log;
    if (!(bWriteLog ? log.Open(strBase + "txt") : log.OpenNull())) return Failed(kLogOpenFailed);

    auto pFile = std::make_unique<CNWCFile>();
    const int nStatus = pFile->Load(in, log);
    const bool bLogWritten = log.Finish();
    in.Close();
    if (nStatus != 0) return Failed(nStatus);
    if (!bLogWritten) return Failed(kLogOpenFailed);

    const wxString strOutput = strBase + "xml";
    COutputFile out;
    OutputFileSink sink(out);
    XMLSaver saver;
    std::vector<StaffNotes> vecNotes;
    if (bNotes) saver.CollectNotes(vecNotes);
    if (!out.Create(strOutput, COutputFile::FolderCheck::kAtCommit)) return Failed(kSaveFailed);
    const bool bSaved = saver.Save(strInput, sink, *pFile, kMusicXmlVersion);
    // Waited for in any case, so that a failure of its last write comes before the outcome.
    const bool bWritten = sink.Finish();
    if (!bSaved || !bWritten || !out.Finish() ||
        !CommitOutputs(bWriteLog ? &log.Output() : nullptr, out))
        return Failed(kSaveFailed);
    if (!vecNotes.empty()) {
        ErrPrintf("%s", ScoreNoteLines(strShownInput, vecNotes).c_str());
        if (pbWithNotes) *pbWithNotes = true;
    }
    ErrPrintf("%s : conversion saved to %s.\n", strShownInput.c_str(),
              EscapedName(strOutput).c_str());
    return 0;
}

} // namespace

wxString BaseOfInput(const wxString& strInput) {
    return strInput.Left(strInput.length() - 3);
}

int ConvertFile(const wxString& strInput, bool bWriteLog) {
    return ConvertFile(strInput, bWriteLog, BaseOfInput(strInput));
}

int ConvertFile(const wxString& strInput, bool bWriteLog, const wxString& strBase, bool bNotes,
                bool* pbWithNotes) {
    if (pbWithNotes) *pbWithNotes = false;
    std::string strShownInput;
    try {
        strShownInput = EscapedName(strInput);
        return Convert(strInput, bWriteLog, strBase, strShownInput, bNotes, pbWithNotes);
    } catch (const std::bad_alloc&) {
        // Everything of this conversion has been released on the way here (its temporary files
        // removed), so the next input starts afresh.
        ErrPrintf("out of memory\n");
        ErrPrintf("%s : conversion failed.\n", strShownInput.c_str());
        return ENOMEM;
    }
}
