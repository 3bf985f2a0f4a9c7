/*
 * Turns one request into a result by chaining a character set decoder, an input stream, the score
 * model and the MusicXML saver, all local to the call. Both public overloads go through Run, which
 * catches a failed allocation, and Run calls Convert, which returns at the first step that fails
 * with its status in the result. The messages live outside the try block, so lines added before a
 * failure still reach the caller.
 */
#include "core/Conversion.h"

#include "core/EscapedName.h"
#include "core/ScoreNoteLines.h"
#include "model/NWCFile.h"
#include "model/Status.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"
#include "reader/CharsetDecoder.h"
#include "reader/InputStream.h"
#include "reader/LogFile.h"
#include "reader/MessageLines.h"

#include <cerrno>
#include <memory>
#include <new>
#include <vector>

namespace {

// MusicXML 1.0: major version in the high byte, minor version in the low byte.
constexpr int kMusicXmlVersion = 0x0100;

// The document as one string.
class StringSink : public XMLSink {
public:
    explicit StringSink(std::string& str) : m_str(str) {}
    bool Write(const char* p, size_t n) override {
        // Running out of memory shows as an exception from append, not as a false return.
        m_str.append(p, n);
        return true;
    }

private:
    std::string& m_str;
};

void Convert(const ConversionRequest& request, XMLSink& sink, ConversionResult& result,
             CMessageLines& messages) {
    // A name the system does not know reads as the system's character set, as the front end
    // has said.
    auto pDecoder = request.pCharset ? std::make_unique<CCharsetDecoder>(*request.pCharset)
                                     : std::make_unique<CCharsetDecoder>(request.strCharset);
    if (!pDecoder->IsOk()) pDecoder = std::make_unique<CCharsetDecoder>(std::string());
    CInputStream in(request.pBytes, request.nBytes, *pDecoder, messages);
    CLogFile log(request.bLog);

    auto pFile = std::make_unique<CNWCFile>();
    const Status status = pFile->Load(in, log);
    if (status != Status::kOk) {
        result.nStatus = static_cast<int>(status);
        return;
    }
    if (request.bLog && request.pLogSink) {
        const std::string strLog = log.Take();
        if (!request.pLogSink->Write(strLog.data(), strLog.size())) {
            result.nStatus = static_cast<int>(Status::kLogFailed);
            return;
        }
    }
    std::vector<StaffNotes> vecNotes;
    XMLSaver saver;
    // The vector is handed over before Save and read only after Save has succeeded; it is declared
    // before the saver and so outlives it.
    if (request.bNotes) saver.CollectNotes(vecNotes);
    if (!saver.Save(request.strEncodingDate, sink, *pFile, kMusicXmlVersion)) {
        result.nStatus = static_cast<int>(Status::kSaveFailed);
        return;
    }
    // Without a sink the log comes back with the document.
    if (request.bLog && !request.pLogSink) result.strLog = log.Take();
    // Taken before the note lines are added, so it is the offset of the first of them: after 40
    // bytes of warnings the notes begin at 40.
    result.nNoteLinesAt = messages.Text().size();
    if (!vecNotes.empty()) {
        messages.Add(ScoreNoteLines(EscapedName(request.strName), vecNotes));
        result.bWithNotes = true;
    }
}

ConversionResult Run(const ConversionRequest& request, XMLSink& sink) {
    ConversionResult result;
    CMessageLines messages;
    try {
        Convert(request, sink, result, messages);
    } catch (const std::bad_alloc&) {
        // Everything of this conversion has been released on the way here.
        result = ConversionResult();
        result.nStatus = ENOMEM;
        messages.Add("out of memory\n");
    }
    if (result.nStatus != 0) result.strLog.clear();
    result.strMessages = messages.Take();
    // The reset after a failed allocation leaves the offset at 0, which would mark the whole text
    // as notes; every failure therefore moves it to the end, meaning none.
    if (result.nStatus != 0 || result.nNoteLinesAt > result.strMessages.size())
        result.nNoteLinesAt = result.strMessages.size();
    return result;
}

} // namespace

ConversionResult ConvertScore(const ConversionRequest& request) {
    std::string strXml;
    StringSink sink(strXml);
    ConversionResult result = Run(request, sink);
    // After a failure the string may hold part of a document, which is dropped here.
    if (result.nStatus == 0) result.strMusicXml = std::move(strXml);
    return result;
}

ConversionResult ConvertScore(const ConversionRequest& request, XMLSink& sink) {
    return Run(request, sink);
}

bool IsKnownCharset(const std::string& strName) {
    return IsKnownCharsetName(strName);
}
