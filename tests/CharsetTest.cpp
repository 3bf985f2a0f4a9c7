// --charset as users meet it: the score's 8-bit texts (title, staff name, lyrics) read in the
// Windows code page the score was written in, under every spelling of the name that works here.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "core/Conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* szLabel;
    std::vector<const char*> vecNames; // --charset values that all read the bytes alike
    const char* szBytes;               // title, staff name and lyric line (split at spaces)
    const char* szText;                // what the program makes of them, in UTF-8
    bool bKnown = true;                // false: the name is rejected and the default reads them
};

// Every case mixes characters the code page has in common with ISO-8859-1 and ones it places
// elsewhere (0x80-0x9F above all); the double-byte ones include second bytes in 0x40-0x7E
// (0x5C, the backslash, foremost) and characters only the Windows extension of the national
// standard has.
const Case kCases[] = {
    {"Western",
     {"cp1252", "CP1252", "windows-1252", "WINDOWS-1252", "ms-ansi"},
     "\x80"
     "5 \x93"
     "Caf\xE9\x94 na\xEFve \x8A\x9C\x9E",
     "€5 “Café” naïve Šœž"},
    {"CentralEuropean",
     {"cp1250", "windows-1250", "ms-ee"},
     "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2",
     "Příliš žluťoučký kůň"},
    {"Cyrillic",
     {"cp1251", "windows-1251", "ms-cyrl"},
     "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0 \xB9"
     "1 \xA8\xEB\xEA\xE0",
     "Привет мир №1 Ёлка"},
    {"Greek",
     {"cp1253", "windows-1253", "ms-greek"},
     "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1 \xA2\xEB\xF6\xE1",
     "Καλημέρα Άλφα"},
    {"Turkish",
     {"cp1254", "windows-1254", "ms-turk"},
     "T\xFCrk\xE7"
     "e \xFD\xF0\xFC\xFE\xF6\xE7 \xDD\xDE \x80",
     "Türkçe ığüşöç İŞ €"},
    {"Arabic",
     {"cp1256", "windows-1256", "ms-arab"},
     "\xE3\xD1\xCD\xC8\xC7 \x81\x8D \x90",
     "مرحبا پچ گ"},
    {"Baltic",
     {"cp1257", "windows-1257", "winbaltrim"},
     "Lietuvi\xF8 \xE0\xE8\xE6\xEB\xE1\xF0\xF8\xFB\xFE \xEF\xF2\xED \x80",
     "Lietuvių ąčęėįšųūž ļņķ €"},
    // These converters hold a letter back until they know whether a combining mark follows:
    // the letter ending one string must neither be lost nor turn up in the next one.
    {"Hebrew",
     {"cp1255", "windows-1255", "ms-hebr"},
     "\xF9\xEC\xE5\xED \xF2\xE5\xEC\xED \xA4",
     "שלום עולם ₪"},
    // The tone marks are bytes of their own; the converter composes them with the vowel.
    {"Vietnamese", {"cp1258", "windows-1258"}, "Ti\xEA\xECng Vi\xEA\xF2t", "Tiếng Việt"},
    {"Thai",
     {"cp874", "windows-874"},
     "\xC0\xD2\xC9\xD2\xE4\xB7\xC2 \x80\x85 \x93\xE4\xB7\xC2\x94",
     "ภาษาไทย €… “ไทย”"},
    // Microsoft's table: NEC row 13, full-width tilde, and ASCII staying ASCII.
    {"Japanese",
     {"cp932", "CP932", "ms932", "windows-31j"},
     "\x82\xA0\x95\x5C\x8E\xA6\x83\x5C\x94\x5C \x87\x40\x81\x60 \xB1\xB2\xB3 a\\b~",
     "あ表示ソ能 ①～ ｱｲｳ a\\b~"},
    // JIS X 0208 only: these names reject the Windows additions and read 0x5C as the yen sign.
    {"JapaneseJisOnly",
     {"shift_jis", "Shift_JIS", "sjis"},
     "\x93\xFA\x96\x7B\x8C\xEA \x95\x5C\x8E\xA6 \x83\x5C\x94\x5C",
     "日本語 表示 ソ能"},
    // 0x8C63 and 0x8141 are hangul of the Unified Hangul Code only.
    {"Korean",
     {"cp949", "CP949", "uhc", "ms949", "windows-949"},
     "\xC7\xD1\xB1\xB9\xBE\xEE \x8C\x63\xB9\xE6\xB0\xA2\xC7\xCF \x81\x41",
     "한국어 똠방각하 갂"},
    {"KoreanKsOnly",
     {"euc-kr", "EUC-KR"},
     "\xC7\xD1\xB1\xB9\xBE\xEE \xB3\xEB\xB7\xA1",
     "한국어 노래"},
    // 0x8140 is GBK only, 0x80 (the euro sign) cp936 only.
    {"SimplifiedChinese",
     {"cp936", "CP936", "gbk", "GBK", "ms936", "windows-936"},
     "\xD6\xD0\xCE\xC4 \x81\x40 \x80",
     "中文 丂 €"},
    {"SimplifiedChineseGb2312",
     {"gb2312", "euc-cn"},
     "\xD6\xD0\xCE\xC4\xB8\xE8\xB4\xCA \xBC\xF2\xCC\xE5",
     "中文歌词 简体"},
    {"SimplifiedChineseGb18030", {"gb18030", "GB18030"}, "\xD6\xD0\xCE\xC4 \x81\x40", "中文 丂"},
    {"TraditionalChinese",
     {"cp950", "CP950", "big5", "BIG5", "ms950", "windows-950"},
     "\xA4\xA4\xA4\xE5 \xB3\x5C\xA5\x5C\xBB\x5C \xA3\xE1",
     "中文 許功蓋 €"},
    {"Utf8",
     {"utf-8", "UTF-8"},
     "Gr\xC3\xBC\xC3\x9F"
     "e \xE6\x97\xA5\xE6\x9C\xAC",
     "Grüße 日本"},
    // Names that look right but are not known: a message, then the default (ISO-8859-1 for
    // bytes that are not UTF-8).
    {"Unknown",
     {"1252", "win1252", "ks_c_5601-1987", "default", "no-such-charset"},
     "Caf\xE9 \xE0",
     "Café à",
     false},
};

std::vector<std::string> Words(const std::string& str) {
    std::vector<std::string> vec;
    size_t nStart = 0;
    for (size_t nSpace; (nSpace = str.find(' ', nStart)) != std::string::npos; nStart = nSpace + 1)
        vec.push_back(str.substr(nStart, nSpace - nStart));
    vec.push_back(str.substr(nStart));
    return vec;
}

// The contents of every <strName> element, in document order.
std::vector<std::string> Contents(const std::string& strXml, const std::string& strName) {
    const std::string strOpen = "<" + strName + ">", strClose = "</" + strName + ">";
    std::vector<std::string> vec;
    for (size_t n = strXml.find(strOpen); n != std::string::npos; n = strXml.find(strOpen, n)) {
        n += strOpen.size();
        const size_t nEnd = strXml.find(strClose, n);
        if (nEnd == std::string::npos) break;
        vec.push_back(strXml.substr(n, nEnd - n));
    }
    return vec;
}

std::string Latin1ToUtf8(const std::string& strBytes) {
    std::string str;
    for (const char c : strBytes) {
        const auto bt = static_cast<unsigned char>(c);
        if (bt < 0x80) {
            str += c;
        } else {
            str += static_cast<char>(0xC0 | (bt >> 6));
            str += static_cast<char>(0x80 | (bt & 0x3F));
        }
    }
    return str;
}

void PrintTo(const Case& c, std::ostream* pOut) {
    *pOut << c.szLabel;
}

class Charset : public testing::TestWithParam<Case> {};

TEST_P(Charset, TextsComeOutInUnicode) {
    const Case& c = GetParam();
    const std::vector<std::string> vecBytes = Words(c.szBytes);
    const std::vector<std::string> vecText = Words(c.szText);
    ASSERT_EQ(vecBytes.size(), vecText.size());
    // Without the option the C locale reads the bytes as ISO-8859-1: such a case would prove
    // nothing.
    if (c.bKnown) {
        ASSERT_NE(Latin1ToUtf8(c.szBytes), c.szText);
    }

    sb::Score score(sb::V200);
    score.Title(c.szBytes);
    sb::Staff& staff = score.AddStaff(c.szBytes);
    staff.Clef(0);
    for (size_t i = 0; i < vecBytes.size(); ++i) staff.Note(sb::Note::Quarter(0));
    staff.Bar();
    staff.Lyrics(vecBytes);
    ts::TempDir dir;
    ts::WriteFile(dir.File("score.nwc"), score.Build());
    // The inflated copy of a compressed score is read in the same character set.
    ts::WriteFile(dir.File("zipped.nwc"), sb::Compress(score.Build()));

    for (const std::string strName : c.vecNames) {
        // The option must not depend on the locale; C.UTF-8 comes with the C library.
        for (const char* szLocale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
            SCOPED_TRACE("--charset " + strName + ", " + szLocale);
            std::remove(dir.File("score.xml").c_str());
            std::remove(dir.File("zipped.xml").c_str());
            const ts::RunResult r = ts::RunProgram(
                {"--charset", strName, "score.nwc", "zipped.nwc"}, dir.Path(), {szLocale});
            EXPECT_EQ(r.nStatus, 0);
            EXPECT_EQ(r.strErr, (c.bKnown ? "" : "unknown charset=" + strName + ".\n") +
                                    "score.nwc : conversion saved to score.xml.\n"
                                    "zipped.nwc : conversion saved to zipped.xml.\n");
            for (const char* szOutput : {"score.xml", "zipped.xml"}) {
                SCOPED_TRACE(szOutput);
                const std::string strXmlPath = dir.File(szOutput);
                const std::string strXml = ts::ReadFile(strXmlPath);
                EXPECT_EQ(Contents(strXml, "work-title"), std::vector<std::string>{c.szText});
                EXPECT_EQ(Contents(strXml, "part-name"), std::vector<std::string>{c.szText});
                EXPECT_EQ(Contents(strXml, "text"), vecText);
                EXPECT_EQ(ts::ValidateMusicXml(strXmlPath), "");
            }
        }
    }
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.szLabel;
}

INSTANTIATE_TEST_SUITE_P(CodePages, Charset, testing::ValuesIn(kCases), CaseName);

// Every name the README's table of character sets recommends (its third column, in backticks)
// is one --charset takes.
TEST(CharsetNames, EveryNameTheReadmeListsIsKnown) {
    std::ifstream readme(STAVEPORT_EXAMPLES "/../README.md");
    ASSERT_TRUE(readme.good());
    std::string strLine;
    int nNames = 0;
    bool bInTable = false;
    while (std::getline(readme, strLine)) {
        if (strLine.find("| `--charset` (tested) |") != std::string::npos) {
            bInTable = true;
            continue;
        }
        if (strLine.compare(0, 1, "|") != 0) bInTable = false;
        if (!bInTable || strLine.compare(0, 4, "|---") == 0) continue;
        // | scripts | code page | names | avoid |
        size_t nAt = 0;
        for (int i = 0; i < 2 && nAt != std::string::npos; ++i) nAt = strLine.find('|', nAt + 1);
        const size_t nEnd = nAt == std::string::npos ? nAt : strLine.find('|', nAt + 1);
        if (nEnd == std::string::npos) continue;
        const std::string strCell = strLine.substr(nAt + 1, nEnd - nAt - 1);
        for (size_t n = strCell.find('`'); n != std::string::npos; n = strCell.find('`', n + 1)) {
            const size_t nClose = strCell.find('`', n + 1);
            if (nClose == std::string::npos) break;
            const std::string strName = strCell.substr(n + 1, nClose - n - 1);
            EXPECT_TRUE(IsKnownCharset(strName)) << strName;
            ++nNames;
            n = nClose;
        }
    }
    EXPECT_GE(nNames, 40);
}

} // namespace
