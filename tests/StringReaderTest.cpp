// Strings of the score through the chosen character set.

#include "reader/StringReader.h"
#include "TestSupport.h"
#include "model/SyllableLine.h"
#include "reader/CharsetDecoder.h"
#include "reader/InputStream.h"
#include "reader/Limits.h"

#include <gtest/gtest.h>
#include <wx/strconv.h>

#include <string>
#include <vector>

namespace {

wxString ReadWith(const char* szCharset, const std::string& strBytes) {
    ts::TempDir dir;
    ts::WriteFile(dir.File("s.bin"), strBytes + std::string(1, '\0'));
    wxCSConv conv(szCharset);
    EXPECT_TRUE(conv.IsOk()) << szCharset;
    const CCharsetDecoder charset(conv);
    CInputStream in(charset);
    EXPECT_TRUE(in.Open(dir.File("s.bin")));
    return ReadString(in);
}

// Plain ASCII bytes may skip the converter only where they mean themselves: in ISO-2022-JP and
// UTF-7 they can switch the decoder into another mode.
TEST(StringReader, AsciiBytesStillGoThroughStatefulCharsets) {
    struct Case {
        const char* szCharset;
        std::string strBytes;
        std::wstring strExpected;
    } cases[] = {
        {"ISO-2022-JP", "\x1b$B\x30\x21\x1b(B", L"\u4e9c"},
        {"UTF-7", "+AOk-", L"\u00e9"},
        {"cp1252", "plain", L"plain"},
        {"cp1252", "caf\xe9", L"caf\u00e9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadWith(c.szCharset, c.strBytes).ToStdWstring(), c.strExpected) << c.szCharset;
}

// In UTF-8, bytes that are no UTF-8 come through as Latin-1, whether they can't be UTF-8 at all
// or only the converter refuses them; UTF-8 itself comes through as such.
TEST(StringReader, BytesThatAreNoUtf8ComeThroughAsLatin1) {
    const struct {
        std::string strBytes;
        std::wstring strExpected;
    } cases[] = {
        {"Gr\xc3\xbc\xc3\x9f"
         "e",
         L"Gr\u00fc\u00dfe"},                                    // UTF-8
        {"\xe2\x82\xac \xf0\x9f\x8e\xb5", L"\u20ac \U0001f3b5"}, // three and four bytes
        {"Gr\xfc\xdf"
         "e",
         L"Gr\u00fc\u00dfe"},                                        // Latin-1
        {"caf\xe9", L"caf\u00e9"},                                   // a lead byte at the end
        {"\xa9 1990", L"\u00a9 1990"},                               // a continuation byte alone
        {"\xc3(", L"\u00c3("},                                       // a lead byte before ASCII
        {"\xc0\xaf", L"\u00c0\u00af"},                               // overlong: the converter says
        {"\xed\xa0\x80", L"\u00ed\u00a0\u0080"},                     // a surrogate
        {"\xf8\x88\x80\x80\x80", L"\u00f8\u0088\u0080\u0080\u0080"}, // the five-byte form
        {"\xfe\xff", L"\u00fe\u00ff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadWith("UTF-8", c.strBytes).ToStdWstring(), c.strExpected) << c.strBytes;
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
    ts::TempDir dir;
    ts::WriteFile(dir.File("s.bin"), strFile);

    wxCSConv conv("cp1252");
    const CCharsetDecoder charset(conv);
    for (const bool bSyllables : {false, true}) {
        CInputStream in(charset);
        ASSERT_TRUE(in.Open(dir.File("s.bin")));
        CSyllableLine line;
        for (size_t i = 0; i < vecStrings.size(); ++i) {
            const std::string& str = vecStrings[i];
            const std::wstring strExpected(
                str == "caf\xe9"
                    ? std::wstring(L"caf\u00e9")
                    : std::wstring(str.begin(),
                                   str.begin() + std::min(str.size(), kMaxStringBytes)));
            if (bSyllables) {
                ASSERT_TRUE(ReadSyllable(in, line)) << i;
                ASSERT_EQ(line[i].ToString().ToStdWstring(), strExpected) << i;
            } else {
                ASSERT_EQ(ReadString(in).ToStdWstring(), strExpected) << i;
            }
        }
        if (bSyllables) {
            ASSERT_TRUE(ReadSyllable(in, line));
            EXPECT_EQ(line[vecStrings.size()].ToString(), L"cut");
            EXPECT_FALSE(ReadSyllable(in, line));
        } else {
            EXPECT_EQ(ReadString(in), L"cut");
            EXPECT_EQ(ReadString(in), L"");
        }
    }
}

} // namespace
