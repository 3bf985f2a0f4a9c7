// Strings of the score through the chosen character set.

#include "reader/StringReader.h"
#include "TestSupport.h"
#include "model/SyllableLine.h"
#include "reader/CharsetDecoder.h"
#include "reader/InputStream.h"
#include "reader/Limits.h"
#include "reader/MessageLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string ReadWith(const char* szCharset, const std::string& strBytes) {
    const std::string strData = strBytes + std::string(1, '\0');
    const CCharsetDecoder decoder(szCharset);
    EXPECT_TRUE(decoder.IsOk()) << szCharset;
    CMessageLines messages;
    CInputStream in(reinterpret_cast<const uint8_t*>(strData.data()), strData.size(), decoder,
                    messages);
    return ReadString(in);
}

// Plain ASCII bytes may skip the converter only where they mean themselves: in ISO-2022-JP and
// UTF-7 they can switch the decoder into another mode.
TEST(StringReader, AsciiBytesStillGoThroughStatefulCharsets) {
    struct Case {
        const char* szCharset;
        std::string strBytes;
        std::string strExpected;
    } cases[] = {
        {"ISO-2022-JP", "\x1b$B\x30\x21\x1b(B", u8"\u4e9c"},
        {"UTF-7", "+AOk-", u8"\u00e9"},
        {"cp1252", "plain", u8"plain"},
        {"cp1252", "caf\xe9", u8"caf\u00e9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadWith(c.szCharset, c.strBytes), c.strExpected) << c.szCharset;
}

// In UTF-8, bytes that are no UTF-8 come through as Latin-1, whether they can't be UTF-8 at all
// or only the converter refuses them; UTF-8 itself comes through as such.
TEST(StringReader, BytesThatAreNoUtf8ComeThroughAsLatin1) {
    const struct {
        std::string strBytes;
        std::string strExpected;
    } cases[] = {
        {"Gr\xc3\xbc\xc3\x9f"
         "e",
         u8"Gr\u00fc\u00dfe"},                                    // UTF-8
        {"\xe2\x82\xac \xf0\x9f\x8e\xb5", u8"\u20ac \U0001f3b5"}, // three and four bytes
        {"Gr\xfc\xdf"
         "e",
         u8"Gr\u00fc\u00dfe"},                    // Latin-1
        {"caf\xe9", u8"caf\u00e9"},               // a lead byte at the end
        {"\xa9 1990", u8"\u00a9 1990"},           // a continuation byte alone
        {"\xc3(", u8"\u00c3("},                   // a lead byte before ASCII
        {"\xc0\xaf", u8"\u00c0\u00af"},           // overlong: the converter says
        {"\xed\xa0\x80", u8"\u00ed\u00a0\u0080"}, // a surrogate
        {"\xf8\x88\x80\x80\x80", u8"\u00f8\u0088\u0080\u0080\u0080"}, // the five-byte form
        {"\xfe\xff", u8"\u00fe\u00ff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadWith("UTF-8", c.strBytes), c.strExpected) << c.strBytes;
}

// Strings are read in place while they lie in the input buffer and byte by byte across its end:
// both ways give the same strings, wherever the ends fall. Runs of many lengths put the ends of
// the buffer everywhere in a string; one string longer than the buffer and the longest string
// kept, and one cut short by the end of the file.
TEST(StringReader, StringsAcrossTheEndsOfTheInputBuffer) {
    std::vector<std::string> vecStrings;
    for (size_t i = 0; vecStrings.size() < 6000; ++i)
        vecStrings.push_back(std::string(1 + i % 97, static_cast<char>('a' + i % 26)));
    vecStrings.insert(vecStrings.begin() + 3000, std::string(kMaxStringBytes + 5000, 'x'));
    vecStrings.push_back("caf\xe9");
    std::string strFile;
    for (const std::string& str : vecStrings) strFile += str + std::string(1, '\0');
    strFile += "cut";
    const CCharsetDecoder decoder("cp1252");
    CMessageLines messages;
    for (const bool bSyllables : {false, true}) {
        CInputStream in(reinterpret_cast<const uint8_t*>(strFile.data()), strFile.size(), decoder,
                        messages);
        CSyllableLine line;
        for (size_t i = 0; i < vecStrings.size(); ++i) {
            const std::string& str = vecStrings[i];
            const std::string strExpected(
                str == "caf\xe9"
                    ? std::string(u8"caf\u00e9")
                    : std::string(str.begin(),
                                  str.begin() + std::min(str.size(), kMaxStringBytes)));
            if (bSyllables) {
                ASSERT_TRUE(ReadSyllable(in, line)) << i;
                ASSERT_EQ(line[i].ToString(), strExpected) << i;
            } else {
                ASSERT_EQ(ReadString(in), strExpected) << i;
            }
        }
        if (bSyllables) {
            ASSERT_TRUE(ReadSyllable(in, line));
            EXPECT_EQ(line[vecStrings.size()].ToString(), u8"cut");
            EXPECT_FALSE(ReadSyllable(in, line));
        } else {
            EXPECT_EQ(ReadString(in), u8"cut");
            EXPECT_EQ(ReadString(in), u8"");
        }
    }
}

} // namespace
