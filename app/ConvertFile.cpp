#include "app/ConvertFile.h"

#include "app/OutputFileSink.h"
#include "app/ScoreFile.h"
#include "core/Conversion.h"
#include "musicxml/XMLWriter.h"
#include "output/Messages.h"
#include "output/OutputFile.h"

#include <cerrno>
#include <new>

namespace {

// The log's way into its output file.
class LogSink : public XMLSink {
public:
    explicit LogSink(COutputFile& out) : m_out(out) {}
    bool Write(const char* p, size_t n) override { return m_out.Write(p, n); }

private:
    COutputFile& m_out;
};

// The lines of one conversion: what the reader, the library and the output files say about the
// score (its reasons and warnings) is held back and written in front of the conversion's own
// lines (notes, outcome), each named as the outcome line names the score.
class ConversionLines {
public:
    explicit ConversionLines(const std::string& strShownInput)
        : m_strShownInput(strShownInput), m_collect(&m_strReasons) {}

    // The reasons so far, then strOwn; later reasons are held back again. Made whole before it
    // is passed on, so that memory running short on the way leaves no line unnamed.
    void Write(const std::string& strOwn) {
        const std::string strText = NamedLines(m_strShownInput, m_strReasons) + strOwn;
        {
            ErrBufferScope outer(m_collect.Outer());
            ErrPrintf("%s", strText.c_str());
        }
        m_strReasons.clear();
    }

private:
    const std::string& m_strShownInput;
    std::string m_strReasons;
    ErrBufferScope m_collect;
};

// Both outputs are written aside and put in place at the end, the MusicXML first, so that a
// failure anywhere before leaves older files of those names exactly as they were. With pPending,
// a saved score's outputs are left there to be put in place with others (CommitPendingScores).
Status Convert(const std::string& strInput, const ConversionSettings& settings,
               const std::string& strBase, const std::string& strShownInput, ConversionLines& lines,
               bool* pbWithNotes, std::vector<PendingScore>* pPending) {
    auto Failed = [&](Status status) {
        lines.Write(strShownInput + " : conversion failed.\n");
        return status;
    };
    ScoreFile score;
    if (const int nErr = score.Read(strInput)) return Failed(SystemError(nErr));

    auto pLog = settings.bWriteLog ? std::make_unique<COutputFile>() : nullptr;
    if (pLog && !pLog->Create(strBase + "txt")) return Failed(Status::kLogFailed);

    ConversionRequest request;
    request.pBytes = score.Bytes();
    request.nBytes = score.Size();
    request.strName = strInput;
    request.strEncodingDate = score.EncodingDate();
    request.strCharset = settings.strCharset;
    request.pCharset = settings.charset.bKnown ? &settings.charset : nullptr;
    request.bLog = settings.bWriteLog;
    request.bNotes = settings.bNotes;
    std::unique_ptr<LogSink> pLogSink;
    if (pLog) pLogSink = std::make_unique<LogSink>(*pLog);
    request.pLogSink = pLogSink.get();

    const std::string strOutput = strBase + "xml";
    auto pOut = std::make_unique<COutputFile>();
    ConversionResult result;
    bool bWritten = false;
    // What the output file says of its failures comes after the reasons of the score.
    std::string strFileLines;
    {
        ErrBufferScope collect(&strFileLines);
        OutputFileSink sink(*pOut, strOutput);
        result = ConvertScore(request, sink);
        score.Release();
        // Waited for in any case, so that a failure of its last write comes before the outcome.
        bWritten = sink.Finish();
    }
    const std::string& strMessages = result.strMessages;
    if (result.nStatus != 0) {
        ErrPrintf("%s%s", strMessages.c_str(), strFileLines.c_str());
        return Failed(static_cast<Status>(result.nStatus));
    }
    ErrPrintf("%s", strMessages.substr(0, result.nNoteLinesAt).c_str());
    ErrPrintf("%s", strFileLines.c_str());
    if (pLog && !pLog->Finish()) return Failed(Status::kLogFailed);
    if (!bWritten || !pOut->Finish()) return Failed(Status::kSaveFailed);
    PendingScore pending;
    pending.strShownInput = strShownInput;
    if (result.bWithNotes) {
        pending.strSaved = strMessages.substr(result.nNoteLinesAt);
        pending.bWithNotes = true;
    }
    pending.strSaved += strShownInput + " : conversion saved to " + EscapedName(strOutput) + ".\n";
    if (pPending) {
        // Its reasons go ahead now; its outcome comes once it is in place.
        lines.Write("");
        pending.pXml = std::move(pOut);
        pending.pLog = std::move(pLog);
        pPending->push_back(std::move(pending));
        return Status::kOk;
    }
    if (!CommitOutputs(*pOut, pLog.get())) return Failed(Status::kSaveFailed);
    lines.Write(pending.strSaved);
    if (pbWithNotes) *pbWithNotes = pending.bWithNotes;
    return Status::kOk;
}

} // namespace

std::string BaseOfInput(const std::string& strInput) {
    return strInput.substr(0, strInput.size() - 3);
}

Status ConvertFile(const std::string& strInput, const ConversionSettings& settings) {
    return ConvertFile(strInput, settings, BaseOfInput(strInput));
}

Status ConvertFile(const std::string& strInput, const ConversionSettings& settings,
                   const std::string& strBase, bool* pbWithNotes,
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

void CommitPendingScores(std::vector<PendingScore>& vecPending, size_t nFlushThreads) {
    // What putting a score in place says of it is named, as its reasons are.
    std::vector<std::string> vecMessages(vecPending.size());
    std::vector<ScoreOutputs> vecOutputs;
    for (size_t i = 0; i < vecPending.size(); ++i) {
        PendingScore& score = vecPending[i];
        vecOutputs.push_back({score.pXml.get(), score.pLog.get(), &vecMessages[i]});
    }
    CommitScores(vecOutputs, nFlushThreads);
    for (size_t i = 0; i < vecPending.size(); ++i) {
        PendingScore& score = vecPending[i];
        score.bSaved = vecOutputs[i].bCommitted;
        if (vecOutputs[i].bOutOfMemory) vecMessages[i] += "out of memory\n";
        score.strLines += NamedLines(score.strShownInput, vecMessages[i]);
        score.strLines +=
            score.bSaved ? score.strSaved : score.strShownInput + " : conversion failed.\n";
        score.pXml.reset();
        score.pLog.reset();
    }
}
