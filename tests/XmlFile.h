#pragma once
// MusicXML that the tests write as the program writes its outputs: through the program's sink
// into an output file, put in place only when it is complete.

#include "app/OutputFileSink.h"
#include "musicxml/XMLWriter.h"
#include "output/OutputFile.h"

#include <string>

class CNWCFile;

namespace ts {

// An element writer whose output is the file strPath.
class XmlFile {
public:
    explicit XmlFile(const std::string& strPath);
    XMLWriter& Writer() { return m_writer; }
    // Closes the writer and puts the file in place: false (after the output file's message)
    // when it could not be created, written or put in place.
    bool Close();

private:
    COutputFile m_out;
    const bool m_bCreated;
    OutputFileSink m_sink;
    XMLWriter m_writer;
};

// The whole document of a score, saved to strOutput as a conversion saves it.
bool SaveMusicXml(const std::string& strInput, const std::string& strOutput, const CNWCFile& file,
                  int nVersion = 0x0100);

} // namespace ts
