#pragma once
// Streaming XML element writer: no indentation, one start tag, one-line element or end tag per
// line, UTF-8 without byte-order mark. Bytes go through one large buffer into a temporary file
// beside the output, which Close() renames into place only when every write succeeded.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class wxTempFile;

class XMLWriter {
public:
    // Opens the output and writes the XML declaration; IsOpen() tells whether that worked.
    explicit XMLWriter(const wxString& strPath);
    // Discards the output unless Close() committed it.
    ~XMLWriter();
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    bool IsOpen() const { return m_pFile != nullptr; }
    // Flushes and moves the finished file into place; false (and no file) when any write failed.
    bool Close();

    void WriteDoctype(const char* szRoot, const char* szPublic, const char* szSystem);
    void StartElement(const char* szName);
    void Attribute(const char* szName, const wxString& strValue);
    void Attribute(const char* szName, const char* szValue);
    void IntAttribute(const char* szName, int nValue);
    void Text(const wxString& str);
    void EndElement();
    void EmptyElement(const char* szName);
    void TextElement(const char* szName, const wxString& str);
    void TextElement(const char* szName, const char* szText);
    void IntElement(const char* szName, int nValue);

    // Element names are pointers to literals: the stack of open elements holds the pointers.
    const std::vector<const char*>& OpenElements() const { return vecElements; }

private:
    // Room for the longest form of one character ("&amp;", or four UTF-8 bytes).
    static constexpr size_t kMaxBytesPerChar = 5;
    static constexpr size_t kBufferSize = size_t{1} << 20;

    void FinishStartTag(bool bLineEnd);
    void Put(const char* p, size_t n);
    void Put(const char* sz);
    void PutChar(char c);
    void PutInt(int n);
    void PutEscaped(const wxString& str);
    void PutEscaped(const char* sz);
    void FlushBuffer();

    std::unique_ptr<wxTempFile> m_pFile;
    std::vector<const char*> vecElements;
    bool bTagOpen = false;
    bool bHasText = false;
    bool m_bFailed = false;
    std::unique_ptr<char[]> m_pBuf;
    size_t m_nUsed = 0;
};
