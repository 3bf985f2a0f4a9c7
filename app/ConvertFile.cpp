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

// The lines of one conversion: what the reader, the library and the output files say about the
// score (its reasons and warnings) is held back and written in front of the conversion's own
// lines (notes, outcome), each named as the outcome line names the score.
class ConversionLines {
public:
    explicit ConversionLines(const std::string& strShownInput)
        : m_strShownInput(strShownInput), m_pOuter(SetErrBuffer(&m_strReasons)) {}
    ~ConversionLines() {
        if (!m_bWritten) SetErrBuffer(m_pOuter);
    }
    ConversionLines(const ConversionLines&) = delete;
    ConversionLines& operator=(const ConversionLines&) = delete;

    // The reasons so far, then strOwn; later messages go where they went before.
    void Write(const std::string& strOwn) {
        SetErrBuffer(m_pOuter);
        m_bWritten = true;
        ErrPrintf("%s%s", NamedLines(m_strShownInput, m_strReasons).c_str(), strOwn.c_str());
    }

private:
    const std::string& m_strShownInput;
    std::string m_strReasons;
    std::string* m_pOuter;
    bool m_bWritten = false;
};

// Both outputs are written aside and put in place at the end, the MusicXML first, so that a
// failure anywhere before leaves older files of those names exactly as they were.
Status Convert(const wxString& strInput, const ConversionSettings& settings,
               const wxString& strBase, const std::string& strShownInput, ConversionLines& lines,
               bool* pbWithNotes) {
    auto Failed = [&](Status status) {
        lines.Write(strShownInput + " : conversion failed.\n");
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
    std::string strOwn;
    if (!vecNotes.empty()) {
        strOwn = ScoreNoteLines(strShownInput, vecNotes);
        if (pbWithNotes) *pbWithNotes = true;
    }
    lines.Write(strOwn + strShownInput + " : conversion saved to " + EscapedName(strOutput) +
                ".\n");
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
    ConversionLines lines(strShownInput);
    try {
        strShownInput = EscapedName(strInput);
        return Convert(strInput, settings, strBase, strShownInput, lines, pbWithNotes);
    } catch (const std::bad_alloc&) {
        // Everything of this conversion has been released on the way here (its temporary files
        // removed), so the next input starts afresh.
        ErrPrintf("out of memory\n");
        lines.Write(strShownInput + " : conversion failed.\n");
        return SystemError(ENOMEM);
    }
}

std::string NamedLines(const std::string& strShownName, const std::string& strLines) {
    std::string str;
    for (size_t nStart = 0; nStart < strLines.size();) {
        size_t nEnd = strLines.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = strLines.size();
        str += strShownName + " : " + strLines.substr(nStart, nEnd - nStart) + "\n";
        nStart = nEnd + 1;
    }
    return str;
}
