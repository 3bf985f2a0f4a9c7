/*
 * Checks a document in two passes over the same string: first every byte is decoded as UTF-8, then
 * the cursor goes back to byte 0 and a hand-written parser walks the markup. The parsing steps
 * share that one cursor and move it forward as they accept input. Each reports by its return
 * value, an empty string for success or a message with the cursor's byte position, and callers
 * hand the first message up unchanged. Parsing relies on the first pass having succeeded, since it
 * no longer decodes characters.
 */
#pragma once
// A quick in-process check that a document is well-formed XML: declaration, document type, one
// root element with properly nested and closed tags, quoted and unique attributes, known entity
// and character references, valid UTF-8 of characters that XML 1.0 allows. Fast enough to run on
// every document of a sweep or a fuzzing run, where starting a validator for each one would not
// be.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace xc {

namespace detail {

class Checker {
public:
    // Keeps a reference, not a copy, so the string must outlive the checker.
    explicit Checker(const std::string& s) : m_s(s) {}

    std::string Run() {
        if (!CharsOk()) return Where("a character that is not valid UTF-8 or not allowed in XML");
        return Document();
    }

private:
    static bool NameStart(unsigned char c) {
        // Bytes from 0x80 up all pass, so a multi-byte character goes through whole without being
        // decoded again.
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
               c >= 0x80;
    }
    static bool NameChar(unsigned char c) {
        return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
    static bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    bool At(const char* sz) const {
        // Near the end of the document compare sees fewer characters and the match simply fails.
        // The cursor may equal the size but must not pass it, or compare throws.
        return m_s.compare(m_i, std::char_traits<char>::length(sz), sz) == 0;
    }
    bool End() const { return m_i >= m_s.size(); }
    void SkipSpace() {
        while (!End() && Space(m_s[m_i])) ++m_i;
    }
    std::string Where(const std::string& strWhat) const {
        // The position is the cursor's, so an error has to be built before the cursor moves on.
        return strWhat + " at byte " + std::to_string(m_i);
    }

    // Every sequence complete and in its shortest form, and every character one that XML 1.0
    // allows: no control character other than tab, line feed and carriage return, no surrogate,
    // neither U+FFFE nor U+FFFF.
    bool CharsOk() {
        const size_t n = m_s.size();
        for (size_t i = 0; i < n;) {
            const auto c = static_cast<unsigned char>(m_s[i]);
            // Puts the cursor on the first byte of each character, so that a failure is reported
            // where the bad sequence starts.
            m_i = i;
            if (c < 0x80) {
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
                ++i;
                continue;
            }
            // The lead byte gives the number of continuation bytes and the top bits; each
            // continuation byte adds six more. E2 82 AC starts with 0x02, becomes 0x82 and ends as
            // 0x20AC.
            size_t nMore = 0;
            uint32_t nCode = 0;
            if ((c & 0xE0) == 0xC0) {
                nMore = 1;
                nCode = c & 0x1F;
            } else if ((c & 0xF0) == 0xE0) {
                nMore = 2;
                nCode = c & 0x0F;
            } else if ((c & 0xF8) == 0xF0) {
                nMore = 3;
                nCode = c & 0x07;
            } else {
                // A continuation byte without a lead, or a byte from 0xF8 up.
                return false;
            }
            if (i + nMore >= n) return false; // cut short
            for (size_t k = 1; k <= nMore; ++k) {
                const auto b = static_cast<unsigned char>(m_s[i + k]);
                if ((b & 0xC0) != 0x80) return false;
                nCode = nCode << 6 | (b & 0x3F);
            }
            // Smallest code that needs this many continuation bytes. C0 80 decodes to 0, below
            // 0x80, and is refused as an overlong form.
            static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
            if (nCode < kMin[nMore] || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode < 0xE000) ||
                nCode == 0xFFFE || nCode == 0xFFFF)
                return false;
            i += nMore + 1;
        }
        // The scan left the cursor on the last character; parsing has to start at the first.
        m_i = 0;
        return true;
    }

    // Character data up to the next tag, or an attribute value up to its closing quote.
    std::string CharData(char cStop) {
        // Stops on the stop character without consuming it. Running out of input also returns an
        // empty string, so callers must test for the end themselves.
        while (!End() && m_s[m_i] != cStop) {
            const auto c = static_cast<unsigned char>(m_s[m_i]);
            if (c == '&') {
                std::string strErr = Reference();
                if (!strErr.empty()) return strErr;
                // The reference has already moved the cursor past its semicolon.
                continue;
            }
            // Reached for attribute values only: in character data '<' is the stop character and
            // ends the loop first.
            if (c == '<') return Where("'<' inside an attribute value");
            ++m_i;
        }
        return std::string();
    }

    std::string Reference() {
        const size_t nSemi = m_s.find(';', m_i);
        // The distance counts the ampersand, so at most 11 characters may stand before the
        // semicolon. "&#x10FFFF;" gives 9. The limit keeps a bare ampersand from pairing with a
        // semicolon far away.
        if (nSemi == std::string::npos || nSemi - m_i > 12) return Where("'&' without a reference");
        const std::string strRef = m_s.substr(m_i + 1, nSemi - m_i - 1);
        static const std::set<std::string> kNamed = {"amp", "lt", "gt", "quot", "apos"};
        bool bOk = kNamed.count(strRef) > 0;
        if (!bOk && strRef.size() >= 2 && strRef[0] == '#') {
            const bool bHex = strRef[1] == 'x';
            // "#x41" leaves "41" and "#65" leaves "65"; "#x" leaves nothing and is refused.
            const std::string strDigits = strRef.substr(bHex ? 2 : 1);
            bOk = !strDigits.empty();
            for (char c : strDigits) {
                const bool bDigit = (c >= '0' && c <= '9') ||
                                    (bHex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
                bOk = bOk && bDigit;
            }
        }
        if (!bOk) return Where("unknown reference '&" + strRef + ";'");
        m_i = nSemi + 1;
        return std::string();
    }

    std::string Name(std::string& strName) {
        const size_t nStart = m_i;
        if (End() || !NameStart(static_cast<unsigned char>(m_s[m_i])))
            return Where("name expected");
        while (!End() && NameChar(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
        strName = m_s.substr(nStart, m_i - nStart);
        return std::string();
    }

    // Comments, processing instructions and white space between markup outside the root.
    std::string Misc() {
        for (;;) {
            SkipSpace();
            if (At("<!--")) {
                // Searching behind the opening four characters keeps "<!-->" from closing itself
                // with its own dashes.
                const size_t nEnd = m_s.find("-->", m_i + 4);
                if (nEnd == std::string::npos) return Where("unterminated comment");
                m_i = nEnd + 3;
            } else if (At("<?")) {
                const size_t nEnd = m_s.find("?>", m_i + 2);
                if (nEnd == std::string::npos) return Where("unterminated processing instruction");
                m_i = nEnd + 2;
            } else {
                return std::string();
            }
        }
    }

    std::string Document() {
        // No white space is skipped first: the declaration must begin at byte 0.
        if (!At("<?xml ")) return Where("no XML declaration");
        const size_t nDeclEnd = m_s.find("?>", m_i);
        if (nDeclEnd == std::string::npos) return Where("unterminated XML declaration");
        m_i = nDeclEnd + 2;
        std::string strErr = Misc();
        if (!strErr.empty()) return strErr;
        if (At("<!DOCTYPE")) {
            int nBracket = 0;
            char cQuote = 0;
            // A '>' ends the document type only outside quotes and brackets. In "<!DOCTYPE a
            // [<!ELEMENT a ANY>]>" the first one is passed at bracket depth 1 and the last one
            // ends it.
            for (m_i += 9; !End(); ++m_i) {
                const char c = m_s[m_i];
                if (cQuote) {
                    if (c == cQuote) cQuote = 0;
                } else if (c == '"' || c == '\'') {
                    cQuote = c;
                } else if (c == '[') {
                    ++nBracket;
                } else if (c == ']') {
                    --nBracket;
                } else if (c == '>' && nBracket == 0) {
                    break;
                }
            }
            if (End()) return Where("unterminated document type");
            ++m_i;
            strErr = Misc();
            if (!strErr.empty()) return strErr;
        }
        if (!At("<")) return Where("no root element");
        strErr = Content();
        if (!strErr.empty()) return strErr;
        strErr = Misc();
        if (!strErr.empty()) return strErr;
        if (!End()) return Where("content after the root element");
        return std::string();
    }

    // From the root's start tag to its end tag.
    std::string Content() {
        // Names of the open elements, innermost last. A vector instead of recursion keeps deep
        // nesting off the call stack.
        std::vector<std::string> vecOpen;
        // The test comes last because nothing is open until the root's start tag is read. For a
        // root such as "<a/>" nothing is pushed and one pass is enough.
        do {
            if (!At("<")) {
                if (vecOpen.empty()) return Where("text outside the root element");
                std::string strErr = CharData('<');
                if (!strErr.empty()) return strErr;
                if (End()) break;
                continue;
            }
            // The longer openings must be tried before the plain start tag, as they all begin with
            // '<'.
            if (At("<!--")) {
                const size_t nEnd = m_s.find("-->", m_i + 4);
                if (nEnd == std::string::npos) return Where("unterminated comment");
                m_i = nEnd + 3;
            } else if (At("<![CDATA[")) {
                const size_t nEnd = m_s.find("]]>", m_i + 9);
                if (nEnd == std::string::npos) return Where("unterminated CDATA section");
                m_i = nEnd + 3;
            } else if (At("<?")) {
                const size_t nEnd = m_s.find("?>", m_i + 2);
                if (nEnd == std::string::npos) return Where("unterminated processing instruction");
                m_i = nEnd + 2;
            } else if (At("</")) {
                m_i += 2;
                std::string strName;
                std::string strErr = Name(strName);
                if (!strErr.empty()) return strErr;
                // The emptiness test must come first, since back() needs an element. In
                // "<a><b></a>" the innermost name is "b", so "</a>" is refused.
                if (vecOpen.empty() || vecOpen.back() != strName)
                    return Where("end tag </" + strName + "> does not match");
                vecOpen.pop_back();
                SkipSpace();
                if (!At(">")) return Where("'>' expected");
                ++m_i;
            } else {
                ++m_i;
                std::string strName;
                std::string strErr = StartTag(strName);
                if (!strErr.empty()) return strErr;
                if (!strName.empty()) vecOpen.push_back(strName); // empty: an empty-element tag
            }
        } while (!vecOpen.empty() && !End());
        if (!vecOpen.empty()) return Where("element <" + vecOpen.back() + "> not closed");
        return std::string();
    }

    // After "<": name, attributes, ">" or "/>". Leaves the name empty for an empty-element tag.
    std::string StartTag(std::string& strName) {
        std::string strErr = Name(strName);
        if (!strErr.empty()) return strErr;
        std::set<std::string> setAttrs;
        for (;;) {
            const size_t nBefore = m_i;
            SkipSpace();
            if (At("/>")) {
                m_i += 2;
                strName.clear();
                return std::string();
            }
            if (At(">")) {
                ++m_i;
                return std::string();
            }
            // Tested after both tag ends, so "<a>" needs no space, while in "<a b='1'c='2'>" the
            // missing space before "c" is an error.
            if (m_i == nBefore) return Where("space expected in the tag of <" + strName + ">");
            std::string strAttr;
            strErr = Name(strAttr);
            if (!strErr.empty()) return strErr;
            if (!setAttrs.insert(strAttr).second) return Where("attribute '" + strAttr + "' twice");
            SkipSpace();
            if (!At("=")) return Where("'=' expected");
            ++m_i;
            SkipSpace();
            if (End() || (m_s[m_i] != '"' && m_s[m_i] != '\'')) return Where("quote expected");
            // Only the same kind of quote closes the value, so the other kind may appear inside
            // it.
            const char cQuote = m_s[m_i++];
            strErr = CharData(cQuote);
            if (!strErr.empty()) return strErr;
            if (End() || m_s[m_i] != cQuote) return Where("unterminated attribute value");
            ++m_i;
        }
    }

    const std::string& m_s;
    size_t m_i = 0;
};

} // namespace detail

// Empty when the document is well-formed; otherwise what is wrong and at which byte.
inline std::string WellFormed(const std::string& strXml) {
    return detail::Checker(strXml).Run();
}

} // namespace xc
