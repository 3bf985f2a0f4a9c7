#pragma once
// The syllables of one lyric line, held as one text and the end of each syllable in it: one
// buffer per line instead of one string per syllable.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The UTF-8 bytes of one syllable, inside the text of its line (not NUL-terminated).
class CSyllable {
public:
    CSyllable(const char* p, size_t n) : m_p(p), m_n(n) {}
    const char* data() const { return m_p; }
    size_t length() const { return m_n; }
    std::string ToString() const { return std::string(m_p, m_n); }

private:
    const char* m_p;
    size_t m_n;
};

class CSyllableLine {
public:
    CSyllableLine() = default;
    CSyllableLine(std::initializer_list<std::string> syllables) {
        for (const std::string& str : syllables) Append(str);
    }

    // UTF-8 text.
    void Append(const std::string& str) { Append(str.data(), str.size()); }
    void Append(const char* p, size_t n) {
        m_strText.append(p, n);
        m_vecEnds.push_back(static_cast<uint32_t>(m_strText.size()));
    }
    // Gives back the room that growing left over, once the line is complete.
    void ShrinkToFit() {
        m_strText.shrink_to_fit();
        m_vecEnds.shrink_to_fit();
    }

    // All syllables joined with nothing between them.
    const std::string& Text() const { return m_strText; }
    size_t size() const { return m_vecEnds.size(); }
    bool empty() const { return m_vecEnds.empty(); }
    CSyllable operator[](size_t i) const {
        const size_t nBegin = i == 0 ? 0 : m_vecEnds[i - 1];
        return CSyllable(m_strText.data() + nBegin, m_vecEnds[i] - nBegin);
    }

    bool operator==(const std::vector<std::string>& vec) const {
        if (vec.size() != size()) return false;
        for (size_t i = 0; i < vec.size(); ++i)
            if ((*this)[i].ToString() != vec[i]) return false;
        return true;
    }

private:
    std::string m_strText;
    std::vector<uint32_t> m_vecEnds;
};
