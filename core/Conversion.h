#pragma once
// The conversion library: one score's bytes in; its MusicXML, its log, the lines for standard
// error and the outcome out. It keeps no global state, touches no file system and starts no
// thread, so that every front end (the command line and its batch, the browser page) is a thin
// layer that reads the input and puts the outputs in place itself.

#include <cstddef>
#include <string>

class XMLSink;
struct CharsetInfo;

struct ConversionRequest {
    // The whole score file as read.
    const unsigned char* pBytes = nullptr;
    size_t nBytes = 0;
    // The input's name as the user gave it (its bytes; UTF-8 where the system's names are): the
    // messages show it escaped, as the outcome lines do.
    std::string strName;
    // "YYYY-MM-DD": the input's last modification in local time, for the identification.
    std::string strEncodingDate;
    // A character set name as --charset takes it; empty for the system's character set. The
    // front end checks the name once per run (IsKnownCharset) and passes "" for an unknown one.
    std::string strCharset;
    // strCharset as ProbeCharset (reader/CharsetDecoder.h) found it, once for a whole run; null:
    // found for this conversion alone.
    const CharsetInfo* pCharset = nullptr;
    bool bLog = false;   // make the log of what was read
    bool bNotes = false; // make the lines --notes writes for a saved score
    // With bLog: where the log goes as soon as the score is read, before the MusicXML is
    // written (the command line writes it into its file first, as it always has); strLog then
    // stays empty. A failed write fails the conversion.
    XMLSink* pLogSink = nullptr;
};

struct ConversionResult {
    // 0 when the score was read and its MusicXML written; otherwise the reason's status
    // (model/Status.h: the program's own codes, or a system error number such as ENOMEM).
    int nStatus = 0;
    // The MusicXML document (empty when it went to a sink, or when reading failed).
    std::string strMusicXml;
    // The log's bytes, when asked for and the score was read.
    std::string strLog;
    // The lines for standard error that come before the outcome line (reasons, warnings, the
    // notes of --notes), each ended by "\n", in the form the command line writes them.
    std::string strMessages;
    // Whether the notes of --notes had anything to say.
    bool bWithNotes = false;
    // Where in strMessages the notes of --notes begin (its size when there are none): a front
    // end that fails to put a saved output in place leaves them out.
    size_t nNoteLinesAt = 0;
};

// Converts one score. Never throws: a failed allocation is a failed conversion ("out of
// memory").
ConversionResult ConvertScore(const ConversionRequest& request);
// The same, with the MusicXML written into sink as it is formatted (the command line streams it
// into its output file); strMusicXml stays empty. A failed write of the sink fails the
// conversion.
ConversionResult ConvertScore(const ConversionRequest& request, XMLSink& sink);

// Whether --charset can take this name.
bool IsKnownCharset(const std::string& strName);
