// Strings of the score through the chosen character set.

#include "reader/StringReader.h"
#include "TestSupport.h"
#include "model/SyllableLine.h"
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
    wxMBConv* pOld = g_pLyricConv;
    g_pLyricConv = &conv;
    CInputStream in;
    EXPECT_TRUE(in.Open(dir.File("s.bin")));
    const wxString str = ReadString(in);
    g_pLyricConv = pOld;
    return str;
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
    struct UseConv {
        wxMBConv* pOld;
        ~UseConv() { g_pLyricConv = pOld; }
    } use{g_pLyricConv};
    g_pLyricConv = &conv;
    for (const bool bSyllables : {false, true}) {
        CInputStream in;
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
