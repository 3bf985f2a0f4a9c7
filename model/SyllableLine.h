#pragma once
// The syllables of one lyric line, held as one text and the end of each syllable in it: one
// buffer per line instead of one string per syllable.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The characters of one syllable, inside the text of its line (not NUL-terminated).
class CSyllable {
public:
    CSyllable(const wchar_t* p, size_t n) : m_p(p), m_n(n) {}
    const wchar_t* data() const { return m_p; }
    size_t length() const { return m_n; }
    wxString ToString() const { return wxString(m_p, m_n); }

private:
    const wchar_t* m_p;
    size_t m_n;
};

class CSyllableLine {
public:
    CSyllableLine() = default;
    CSyllableLine(std::initializer_list<wxString> syllables) {
        for (const wxString& str : syllables) Append(str);
    }

    void Append(const wxString& str) {
        m_strText.append(str.wc_str(), str.length());
        m_vecEnds.push_back(static_cast<uint32_t>(m_strText.size()));
    }
    // Bytes below 0x80, each the character of its code.
    void AppendAscii(const char* p, size_t n) {
        // A character at a time: appending a range of another character type would build a
        // temporary string first.
        for (size_t i = 0; i < n; ++i) m_strText.push_back(static_cast<unsigned char>(p[i]));
        m_vecEnds.push_back(static_cast<uint32_t>(m_strText.size()));
    }
    // Gives back the room that growing left over, once the line is complete.
    void ShrinkToFit() {
        m_strText.shrink_to_fit();
        m_vecEnds.shrink_to_fit();
    }

    // All syllables joined with nothing between them.
    const std::wstring& Text() const { return m_strText; }
    size_t size() const { return m_vecEnds.size(); }
    bool empty() const { return m_vecEnds.empty(); }
    CSyllable operator[](size_t i) const {
        const size_t nBegin = i == 0 ? 0 : m_vecEnds[i - 1];
        return CSyllable(m_strText.data() + nBegin, m_vecEnds[i] - nBegin);
    }

    bool operator==(const std::vector<wxString>& vec) const {
        if (vec.size() != size()) return false;
        for (size_t i = 0; i < vec.size(); ++i)
            if ((*this)[i].ToString() != vec[i]) return false;
        return true;
    }

private:
    std::wstring m_strText;
    std::vector<uint32_t> m_vecEnds;
};
