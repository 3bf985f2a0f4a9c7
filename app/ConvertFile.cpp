#include "app/ConvertFile.h"

#include "app/OutputFileSink.h"
#include "model/NWCFile.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"
#include "output/OutputFile.h"
#include "reader/InputStream.h"
#include "reader/LogFile.h"

#include <cerrno>
#include <memory>
#include <new>

namespace {

constexpr int kLogOpenFailed = 31;
constexpr int kSaveFailed = 1;

// Both outputs are written aside and put in place at the end, the MusicXML first, so that a
// failure anywhere before leaves older files of those names exactly as they were.
int Convert(const wxString& strInput, bool bWriteLog, const wxString& strBase,
            const std::string& strShownInput) {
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
    if (!out.Create(strOutput, COutputFile::FolderCheck::kAtCommit) ||
        !WriteMusicXml(strInput, *pFile, out) ||
        !CommitOutputs(out, bWriteLog ? &log.Output() : nullptr))
        return Failed(kSaveFailed);
    ErrPrintf("%s : conversion saved to %s.\n", strShownInput.c_str(),
              EscapedName(strOutput).c_str());
    return 0;
}

} // namespace

bool WriteMusicXml(const wxString& strInput, const CNWCFile& file, COutputFile& out, int nVersion) {
    OutputFileSink sink(out);
    XMLSaver saver;
    const bool bSaved = saver.Save(strInput, sink, file, nVersion);
    // Waited for in any case, so that a failure of its last write comes before the outcome.
    const bool bWritten = sink.Finish();
    return bSaved && bWritten && out.Finish();
}

wxString BaseOfInput(const wxString& strInput) {
    return strInput.Left(strInput.length() - 3);
}

int ConvertFile(const wxString& strInput, bool bWriteLog) {
    return ConvertFile(strInput, bWriteLog, BaseOfInput(strInput));
}

int ConvertFile(const wxString& strInput, bool bWriteLog, const wxString& strBase) {
    std::string strShownInput;
    try {
        strShownInput = EscapedName(strInput);
        return Convert(strInput, bWriteLog, strBase, strShownInput);
    } catch (const std::bad_alloc&) {
        // Everything of this conversion has been released on the way here (its temporary files
        // removed), so the next input starts afresh.
        ErrPrintf("out of memory\n");
        ErrPrintf("%s : conversion failed.\n", strShownInput.c_str());
        return ENOMEM;
    }
}
