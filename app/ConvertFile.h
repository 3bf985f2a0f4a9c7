#pragma once
// app/ is the command line, a front end on the conversion library (core/Conversion.h): main.cpp
// reads the command line (Options.h), finds the inputs of the run and their outputs' names
// (Inputs.h), and runs the batch (Batch.h), one conversion after another or several at once, with
// a progress bar (Progress.h) on a terminal. A conversion (this file) reads one score file into
// memory, has the library convert it, streaming the MusicXML into its output file
// (OutputFileSink.h), puts the MusicXML and the log in place with output/, and reports how it
// went.

#include "model/Status.h"
#include "output/OutputFile.h"
#include "reader/CharsetDecoder.h"

#include <memory>
#include <string>
#include <vector>

// What the command line asks of every conversion of a run.
struct ConversionSettings {
    // The character set of the scores' 8-bit strings as --charset names it, checked; empty for
    // the system's.
    std::string strCharset;
    // The same set as probed once for the run (ProbeCharset); a set not probed is probed by
    // each conversion.
    CharsetInfo charset;
    bool bWriteLog = false;
    // Before the outcome line of a saved score, what to check in it.
    bool bNotes = false;
};

// Converts one input: reads the score, then writes the MusicXML file (and the log when asked)
// beside it. Returns Status::kOk or why not; reports the outcome on standard error.
Status ConvertFile(const std::string& strInput, const ConversionSettings& settings);
// A score whose outputs are written and finished but not yet in place, and its lines.
struct PendingScore {
    std::unique_ptr<COutputFile> pXml;
    std::unique_ptr<COutputFile> pLog; // null without the log switch
    std::string strShownInput;
    std::string strSaved; // the lines that tell of it once it is in place
    std::string strLines; // its lines so far; CommitPendingScores adds its outcome
    bool bWithNotes = false;
    bool bSaved = false; // set by CommitPendingScores
    size_t nItem = 0;    // for the caller: which of its scores this is
};

// The same, with the output and the log named strBase + "xml" and strBase + "txt" (their folder
// must exist). *pbWithNotes, when given, tells whether a saved score had notes. With pPending,
// a score that would be saved is added there instead, its outputs not yet in place and its
// last lines not yet written.
Status ConvertFile(const std::string& strInput, const ConversionSettings& settings,
                   const std::string& strBase, bool* pbWithNotes = nullptr,
                   std::vector<PendingScore>* pPending = nullptr);

// Puts the outputs of the pending scores in place together, cheaper than one by one (one flush
// to the disk for all), and adds each one's messages and outcome line to its lines. Up to
// nFlushThreads threads flush their files at once.
void CommitPendingScores(std::vector<PendingScore>& vecPending, size_t nFlushThreads = 1);

// Every line of strLines (reasons, warnings) as "name : line", so that each line about a score
// names it as its outcome line does. strShownName is the name as messages show it (EscapedName).
std::string NamedLines(const std::string& strShownName, const std::string& strLines);

// The input name without its last three characters: the accepted names end in "nwc" in some
// letter case, and the dot stays.
std::string BaseOfInput(const std::string& strInput);
