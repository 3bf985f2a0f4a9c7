// Strings of the score through the chosen character set.

#include "reader/StringReader.h"
#include "TestSupport.h"
#include "reader/InputStream.h"

#include <gtest/gtest.h>
#include <wx/strconv.h>

#include <string>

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

} // namespace
