#pragma once
// The character set a score's 8-bit strings are read in, with what the string readers need to
// know of it found once rather than per string.

#include <wx/strconv.h>

#include <memory>

class CCharsetDecoder {
public:
    // Decodes with conv, which must outlive the decoder. Testing a converter that is not UTF-8 for
    // ASCII takes thousands of conversions: make one decoder per run and copy it per conversion.
    explicit CCharsetDecoder(const wxMBConv& conv);
    // A converter of its own (a copy of the other's), so that conversions running at once share no
    // converter state.
    CCharsetDecoder(const CCharsetDecoder& other);
    CCharsetDecoder& operator=(const CCharsetDecoder&) = delete;

    // The system's default character set: what --charset falls back to.
    static const CCharsetDecoder& SystemDefault();

    const wxMBConv& Conv() const { return *m_pConv; }
    bool IsUtf8() const { return m_bUtf8; }
    // Whether the converter turns every byte from 0x01 to 0x7F into the character of the same
    // code, in any context: then plain ASCII strings may skip it.
    bool MapsAscii() const { return m_bMapsAscii; }

private:
    std::unique_ptr<wxMBConv> m_pOwn;
    const wxMBConv* m_pConv;
    bool m_bUtf8;
    bool m_bMapsAscii;
};
