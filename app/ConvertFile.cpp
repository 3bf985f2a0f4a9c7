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
Status Convert(const std::string& strInput, const ConversionSettings& settings,
               const std::string& strBase, const std::string& strShownInput,
               ConversionLines& lines, bool* pbWithNotes) {
    auto Failed = [&](Status status) {
        lines.Write(strShownInput + " : conversion failed.\n");
        return status;
    };
    ScoreFile score;
    if (const int nErr = score.Read(strInput)) return Failed(SystemError(nErr));

    COutputFile log;
    if (settings.bWriteLog && !log.Create(strBase + "txt")) return Failed(Status::kLogFailed);

    ConversionRequest request;
    request.pBytes = score.Bytes();
    request.nBytes = score.Size();
    request.strName = strInput;
    request.strEncodingDate = score.EncodingDate();
    request.strCharset = settings.strCharset;
    request.bLog = settings.bWriteLog;
    request.bNotes = settings.bNotes;
    LogSink logSink(log);
    if (settings.bWriteLog) request.pLogSink = &logSink;

    const std::string strOutput = strBase + "xml";
    COutputFile out;
    ConversionResult result;
    bool bWritten = false;
    // What the output file says of its failures comes after the reasons of the score.
    std::string strFileLines;
    std::string* pOuter = SetErrBuffer(&strFileLines);
    {
        OutputFileSink sink(out, strOutput);
        try {
            result = ConvertScore(request, sink);
        } catch (...) {
            SetErrBuffer(pOuter);
            throw;
        }
        score.Release();
        // Waited for in any case, so that a failure of its last write comes before the outcome.
        bWritten = sink.Finish();
    }
    SetErrBuffer(pOuter);
    const std::string& strMessages = result.strMessages;
    if (result.nStatus != 0) {
        ErrPrintf("%s%s", strMessages.c_str(), strFileLines.c_str());
        return Failed(static_cast<Status>(result.nStatus));
    }
    ErrPrintf("%s", strMessages.substr(0, result.nNoteLinesAt).c_str());
    ErrPrintf("%s", strFileLines.c_str());
    if (settings.bWriteLog && !log.Finish()) return Failed(Status::kLogFailed);
    if (!bWritten || !out.Finish() || !CommitOutputs(out, settings.bWriteLog ? &log : nullptr))
        return Failed(Status::kSaveFailed);
    std::string strOwn;
    if (result.bWithNotes) {
        strOwn = strMessages.substr(result.nNoteLinesAt);
        if (pbWithNotes) *pbWithNotes = true;
    }
    lines.Write(strOwn + strShownInput + " : conversion saved to " + EscapedName(strOutput) +
                ".\n");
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
                   const std::string& strBase, bool* pbWithNotes) {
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
