/*
 * Writes MusicXML through layers, a writer or saver into a sink into an output file, and commits
 * the file only when each earlier step has succeeded.
 */
#include "XmlFile.h"

#include "musicxml/XMLSaver.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

namespace ts {

namespace {

// The input's last modification in local time, as the program dates its outputs; today when
// there is no such file.
std::string EncodingDateOf(const std::string& strInput) {
    struct stat st;
    const time_t t = stat(strInput.c_str(), &st) == 0 ? st.st_mtime : time(nullptr);
    struct tm tmLocal;
    localtime_r(&t, &tmLocal);
    char sz[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 give 2024-01.
    std::snprintf(sz, sizeof sz, "%04d-%02d-%02d", tmLocal.tm_year + 1900, tmLocal.tm_mon + 1,
                  tmLocal.tm_mday);
    return sz;
}

} // namespace

// Members initialize in declaration order, so Create runs before the sink and writer are built.
XmlFile::XmlFile(const std::string& strPath)
    : m_bCreated(m_out.Create(strPath)), m_sink(m_out), m_writer(m_sink) {}

bool XmlFile::Close() {
    // Kept out of the && chain below, so the sink is finished even when the writer fails.
    const bool bWritten = m_writer.Close();
    const bool bFinished = m_sink.Finish();
    return m_bCreated && bWritten && bFinished && m_out.Finish() && m_out.Commit();
}

bool SaveMusicXml(const std::string& strInput, const std::string& strOutput, const CNWCFile& file,
                  int nVersion) {
    COutputFile out;
    if (!out.Create(strOutput, COutputFile::FolderCheck::kAtCommit)) return false;
    OutputFileSink sink(out);
    XMLSaver saver;
    const bool bSaved = saver.Save(EncodingDateOf(strInput), sink, file, nVersion);
    const bool bWritten = sink.Finish();
    // A failed save or sink stops here, before Commit.
    return bSaved && bWritten && out.Finish() && out.Commit();
}

} // namespace ts
