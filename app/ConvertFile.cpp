#include "app/ConvertFile.h"

#include "app/OutputFileSink.h"
#include "app/ScoreFile.h"
#include "core/Conversion.h"
#include "output/Messages.h"
#include "output/OutputFile.h"

#include <cerrno>
#include <new>

namespace {

// Both outputs are written aside and put in place at the end, the MusicXML first, so that a
// failure anywhere before leaves older files of those names exactly as they were.
Status Convert(const std::string& strInput, const ConversionSettings& settings,
               const std::string& strBase, const std::string& strShownInput, bool* pbWithNotes) {
    auto Failed = [&strShownInput](Status status) {
        ErrPrintf("%s : conversion failed.\n", strShownInput.c_str());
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

    const std::string strOutput = strBase + "xml";
    COutputFile out;
    ConversionResult result;
    bool bWritten = false;
    // What the output file says of its failures comes after the reasons of the score.
    std::string strFileLines;
    std::string* pOuter = ErrBuffer();
    SetErrBuffer(&strFileLines);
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
    if (settings.bWriteLog &&
        (!log.Write(result.strLog.data(), result.strLog.size()) || !log.Finish()))
        return Failed(Status::kLogFailed);
    if (!bWritten || !out.Finish() || !CommitOutputs(out, settings.bWriteLog ? &log : nullptr))
        return Failed(Status::kSaveFailed);
    if (result.bWithNotes) {
        ErrPrintf("%s", strMessages.c_str() + result.nNoteLinesAt);
        if (pbWithNotes) *pbWithNotes = true;
    }
    ErrPrintf("%s : conversion saved to %s.\n", strShownInput.c_str(),
              EscapedName(strOutput).c_str());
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
