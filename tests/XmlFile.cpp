/*
 * Writes test documents through an output file, a sink on it and a writer on the sink, and commits
 * the file only when the stages before have succeeded.
 */
#include "XmlFile.h"

#include "app/ConvertFile.h"

namespace ts {

namespace {

wxString Wx(const std::string& str) {
    return wxString::FromUTF8(str.c_str());
}

} // namespace

XmlFile::XmlFile(const std::string& strPath)
    : m_bCreated(m_out.Create(Wx(strPath))), m_sink(m_out), m_writer(m_sink) {}

bool XmlFile::Close() {
    // The writer closes before its sink finishes, and both run even when creation failed.
    const bool bWritten = m_writer.Close();
    const bool bFinished = m_sink.Finish();
    return m_bCreated && bWritten && bFinished && m_out.Finish() && m_out.Commit();
}

bool SaveMusicXml(const std::string& strInput, const std::string& strOutput, const CNWCFile& file,
                  int nVersion) {
    COutputFile out;
    return out.Create(Wx(strOutput), COutputFile::FolderCheck::kAtCommit) &&
           WriteMusicXml(Wx(strInput), file, out, nVersion) && out.Commit();
}

} // namespace ts
