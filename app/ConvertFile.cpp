#include "app/ConvertFile.h"

#include "app/OutputFileSink.h"
#include "app/ScoreNoteLines.h"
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

// Both outputs are written aside and put in place at the end, the MusicXML first, so that a
// failure anywhere before leaves older files of those names exactly as they were.
Status Convert(const wxString& strInput, const ConversionSettings& settings,
               const wxString& strBase, const std::string& strShownInput, bool* pbWithNotes) {
    auto Failed = [&strShownInput](Status status) {
        ErrPrintf("%s : conversion failed.\n", strShownInput.c_str());
        return status;
    };
    const bool bWriteLog = settings.bWriteLog;
    const CCharsetDecoder decoder(*settings.pCharset);
    CInputStream in(decoder);
    if (!in.Open(strInput)) return Failed(SystemError(in.LastError() ? in.LastError() : ENOENT));

    CLogFile log;
    if (!(bWriteLog ? log.Open(strBase + "txt") : log.OpenNull()))
        return Failed(Status::kLogFailed);

    auto pFile = std::make_unique<CNWCFile>();
    const Status status = pFile->Load(in, log);
    const bool bLogWritten = log.Finish();
    in.Close();
    if (status != Status::kOk) return Failed(status);
    if (!bLogWritten) return Failed(Status::kLogFailed);

    const wxString strOutput = strBase + "xml";
    COutputFile out;
    std::vector<StaffNotes> vecNotes;
    if (!out.Create(strOutput, COutputFile::FolderCheck::kAtCommit) ||
        !WriteMusicXml(strInput, *pFile, out, kMusicXmlVersion,
                       settings.bNotes ? &vecNotes : nullptr) ||
        !CommitOutputs(out, bWriteLog ? &log.Output() : nullptr))
        return Failed(Status::kSaveFailed);
    if (!vecNotes.empty()) {
        ErrPrintf("%s", ScoreNoteLines(strShownInput, vecNotes).c_str());
        if (pbWithNotes) *pbWithNotes = true;
    }
    ErrPrintf("%s : conversion saved to %s.\n", strShownInput.c_str(),
              EscapedName(strOutput).c_str());
    return Status::kOk;
}

} // namespace

bool WriteMusicXml(const wxString& strInput, const CNWCFile& file, COutputFile& out, int nVersion,
                   std::vector<StaffNotes>* pNotes) {
    OutputFileSink sink(out);
    XMLSaver saver;
    if (pNotes) saver.CollectNotes(*pNotes);
    const bool bSaved = saver.Save(strInput, sink, file, nVersion);
    // Waited for in any case, so that a failure of its last write comes before the outcome.
    const bool bWritten = sink.Finish();
    return bSaved && bWritten && out.Finish();
}

wxString BaseOfInput(const wxString& strInput) {
    return strInput.Left(strInput.length() - 3);
}

Status ConvertFile(const wxString& strInput, const ConversionSettings& settings) {
    return ConvertFile(strInput, settings, BaseOfInput(strInput));
}

Status ConvertFile(const wxString& strInput, const ConversionSettings& settings,
                   const wxString& strBase, bool* pbWithNotes) {
    if (pbWithNotes) *pbWithNotes = false;
    std::string strShownInput;
    try {
        strShownInput = EscapedName(strInput);
        return Convert(strInput, settings, strBase, strShownInput, pbWithNotes);
    } catch (const std::bad_alloc&) {
        // Everything of this conversion has been released on the way here (its temporary files
        // removed), so the next input starts afresh.
        ErrPrintf("out of memory\n");
        ErrPrintf("%s : conversion failed.\n", strShownInput.c_str());
        return SystemError(ENOMEM);
    }
}
