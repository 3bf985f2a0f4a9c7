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
    ~ConversionLines() { SetErrBuffer(m_pOuter); }
    ConversionLines(const ConversionLines&) = delete;
    ConversionLines& operator=(const ConversionLines&) = delete;

    // The reasons so far, then strOwn; later reasons are held back again.
    void Write(const std::string& strOwn) {
        SetErrBuffer(m_pOuter);
        ErrPrintf("%s%s", NamedLines(m_strShownInput, m_strReasons).c_str(), strOwn.c_str());
        m_strReasons.clear();
        SetErrBuffer(&m_strReasons);
    }

private:
    const std::string& m_strShownInput;
    std::string m_strReasons;
    std::string* m_pOuter;
};

// Both outputs are written aside and put in place at the end, the MusicXML first, so that a
// failure anywhere before leaves older files of those names exactly as they were. With pPending,
// a saved score's outputs are left there to be put in place with others (CommitPendingScores).
Status Convert(const wxString& strInput, const ConversionSettings& settings,
               const wxString& strBase, const std::string& strShownInput, ConversionLines& lines,
               bool* pbWithNotes, std::vector<PendingScore>* pPending) {
    auto Failed = [&](Status status) {
        lines.Write(strShownInput + " : conversion failed.\n");
        return status;
    };
    const bool bWriteLog = settings.bWriteLog;
    const CCharsetDecoder decoder(*settings.pCharset);
    CInputStream in(decoder);
    if (!in.Open(strInput)) return Failed(SystemError(in.LastError() ? in.LastError() : ENOENT));

    auto pLog = std::make_unique<CLogFile>();
    if (!(bWriteLog ? pLog->Open(strBase + "txt") : pLog->OpenNull()))
        return Failed(Status::kLogFailed);

    auto pFile = std::make_unique<CNWCFile>();
    const Status status = pFile->Load(in, *pLog);
    const bool bLogWritten = pLog->Finish();
    in.Close();
    if (status != Status::kOk) return Failed(status);
    if (!bLogWritten) return Failed(Status::kLogFailed);
    if (!bWriteLog) pLog.reset();

    const wxString strOutput = strBase + "xml";
    auto pOut = std::make_unique<COutputFile>();
    std::vector<StaffNotes> vecNotes;
    if (!pOut->Create(strOutput, COutputFile::FolderCheck::kAtCommit) ||
        !WriteMusicXml(strInput, *pFile, *pOut, kMusicXmlVersion,
                       settings.bNotes ? &vecNotes : nullptr))
        return Failed(Status::kSaveFailed);
    PendingScore score;
    score.strShownInput = strShownInput;
    if (!vecNotes.empty()) {
        score.strSaved = ScoreNoteLines(strShownInput, vecNotes);
        score.bWithNotes = true;
    }
    score.strSaved += strShownInput + " : conversion saved to " + EscapedName(strOutput) + ".\n";
    if (pPending) {
        // Its reasons go ahead now; its outcome comes once it is in place.
        lines.Write("");
        score.pXml = std::move(pOut);
        score.pLog = std::move(pLog);
        pPending->push_back(std::move(score));
        return Status::kOk;
    }
    if (!CommitOutputs(*pOut, pLog ? &pLog->Output() : nullptr)) return Failed(Status::kSaveFailed);
    lines.Write(score.strSaved);
    if (pbWithNotes) *pbWithNotes = score.bWithNotes;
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
                   const wxString& strBase, bool* pbWithNotes,
                   std::vector<PendingScore>* pPending) {
    if (pbWithNotes) *pbWithNotes = false;
    std::string strShownInput;
    ConversionLines lines(strShownInput);
    try {
        strShownInput = EscapedName(strInput);
        return Convert(strInput, settings, strBase, strShownInput, lines, pbWithNotes, pPending);
    } catch (const std::bad_alloc&) {
        // Without its name there is no outcome line to write: the batch has one made before.
        if (strShownInput.empty() && !strInput.empty()) throw;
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

void CommitPendingScores(std::vector<PendingScore>& vecPending) {
    // What putting a score in place says of it is named, as its reasons are.
    std::vector<std::string> vecMessages(vecPending.size());
    std::vector<ScoreOutputs> vecOutputs;
    for (size_t i = 0; i < vecPending.size(); ++i) {
        PendingScore& score = vecPending[i];
        vecOutputs.push_back(
            {score.pXml.get(), score.pLog ? &score.pLog->Output() : nullptr, &vecMessages[i]});
    }
    CommitScores(vecOutputs);
    for (size_t i = 0; i < vecPending.size(); ++i) {
        PendingScore& score = vecPending[i];
        score.bSaved = vecOutputs[i].bCommitted;
        score.strLines += NamedLines(score.strShownInput, vecMessages[i]);
        score.strLines +=
            score.bSaved ? score.strSaved : score.strShownInput + " : conversion failed.\n";
        score.pXml.reset();
        score.pLog.reset();
    }
}
