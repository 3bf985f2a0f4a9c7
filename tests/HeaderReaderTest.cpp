// The file header and score information: every log line, every version's layout, the string
// readers, and each way a header can fail.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "model/NWCFile.h"
#include "model/Staff.h"
#include "reader/InputStream.h"
#include "reader/LogFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using sb::Bytes;

using ts::Hex8;
using ts::LoadBytes;
using ts::Loaded;

// Compares whole lines, so "#font=1" does not match a log line "#font=12". It suits checks on a
// value, where HasPrefix only tells that a field was logged at all.
bool HasLine(const std::string& strLog, const std::string& strLine) {
    for (const std::string& s : ts::Lines(strLog))
        if (s == strLine) return true;
    return false;
}

// The comparison covers at most the first strPrefix.size() characters of a line. A line shorter
// than the prefix compares unequal and does not throw, because position 0 is valid even in an
// empty string.
bool HasPrefix(const std::string& strLog, const std::string& strPrefix) {
    for (const std::string& s : ts::Lines(strLog))
        if (s.compare(0, strPrefix.size(), strPrefix) == 0) return true;
    return false;
}

// With the prefix "font" this counts "font0:" and its followers but not "#font=12", which starts
// with another character.
int CountPrefix(const std::string& strLog, const std::string& strPrefix) {
    int n = 0;
    for (const std::string& s : ts::Lines(strLog))
        if (s.compare(0, strPrefix.size(), strPrefix) == 0) ++n;
    return n;
}

// Takes the bytes by value, so a built file stays whole and can be cut at several places. nSize
// must not exceed the current size: resize would then append zero bytes and lengthen the file.
Bytes Cut(Bytes b, size_t nSize) {
    b.resize(nSize);
    return b;
}

// The first argument is a copy that grows and becomes the result, so callers can reuse the same
// header or built score for many cases.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- What each version carries ----

struct VersionCase {
    uint16_t nVersion;
    // The complete first log line. The 1.x versions print two digits after the point, 2.0 and 2.1
    // only one.
    const char* szVersionLine;
    bool bLyricist;
    // Stands for the "allowlayering" line too, since the two are expected to appear or be absent
    // together.
    bool bGroupVisibility;
    bool bTypeface;
    // Checked three ways: in the "#font=" line, in the number of "fontN:" lines and in vecFonts.
    // For 1.70 the ten is what the builder writes by default; that version can hold twelve as
    // well, which a later test covers.
    int nFonts;
};

// Sets the same lyricist, typeface and title for each version, so that a difference in the log or
// the document comes from the version alone. A field the version does not carry must be missing
// from the log and stay empty in the document.
TEST(HeaderReader, EachVersionLogsItsOwnFields) {
    const VersionCase cases[] = {
        {sb::V130, "version:1.30", false, false, false, 0},
        {sb::V150, "version:1.50", false, true, false, 10},
        {sb::V155, "version:1.55", false, true, false, 10},
        {sb::V170, "version:1.70", false, true, false, 10},
        {sb::V175, "version:1.75", false, true, false, 12},
        {sb::V200, "version:2.0", true, true, false, 12},
        {sb::V201, "version:2.1", true, true, true, 12},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.szVersionLine);
        sb::Score score(c.nVersion);
        score.Lyricist("Lyr").Typeface("Petrucci").Title("T");
        const Loaded r = LoadBytes(score.Build());
        EXPECT_EQ(r.nStatus, 0);
        EXPECT_EQ(r.strErr, "");
        EXPECT_EQ(ts::Lines(r.strLog).at(0), c.szVersionLine);
        EXPECT_EQ(HasLine(r.strLog, "lyricist:'Lyr'"), c.bLyricist);
        EXPECT_EQ(HasPrefix(r.strLog, "group visibility:"), c.bGroupVisibility);
        EXPECT_EQ(HasPrefix(r.strLog, "allowlayering:"), c.bGroupVisibility);
        EXPECT_EQ(HasLine(r.strLog, "notationtypeface:Petrucci"), c.bTypeface);
        // The count line is expected even without fonts: 1.30 logs "#font=0" and no "fontN:" line.
        EXPECT_TRUE(HasLine(r.strLog, "#font=" + std::to_string(c.nFonts)));
        EXPECT_EQ(CountPrefix(r.strLog, "font"), c.nFonts);
        EXPECT_EQ(r.pDoc->nVersion, static_cast<int16_t>(c.nVersion));
        EXPECT_EQ(r.pDoc->vecFonts.size(), static_cast<size_t>(c.nFonts));
        EXPECT_EQ(r.pDoc->strTitle, "T");
        EXPECT_EQ(r.pDoc->strLyricist, c.bLyricist ? "Lyr" : "");
        EXPECT_EQ(r.pDoc->strNotationTypeface, c.bTypeface ? "Petrucci" : "");
        EXPECT_TRUE(HasLine(r.strLog, "staffcount=0"));
    }
}

// Compares the log as one string, so the order of the lines, the quotes and the number formats are
// all fixed by this test. The values are chosen to tell signed from unsigned fields and one array
// position from another. Fields that do not reach the log are checked on the document afterwards.
TEST(HeaderReader, FullHeaderLogIsExact) {
    sb::Score score(sb::V201);
    score.btVersionInfo = {1, 2, 3, 4};
    score.User("first", "second")
        .Title("The Title")
        .Author("An Author")
        .Lyricist("A Lyricist")
        .Copyright("(c) one", "(c) two")
        .Comment("no comment")
        .MeasureStart(-3)
        .Margins({"1.25", "0.50", "2", "3.75"})
        .Typeface("Sonata");
    score.btExtendLastSystem = 'Y';
    score.btIncreaseNoteSpacing = 0xE9; // shown as the character of that code, in UTF-8
    score.btSpacingInfo = {9, 8, 7, 6, 5};
    score.btMeasureNumbers = 3;
    score.btMeasureInfo = 0x44;
    // Above 127, so a reader that treated the byte as signed would log -56 instead of 200. The
    // title page value 250 further down works the same way.
    score.btMirrorMargin = 200;
    score.btMarginInfo = {0x11, 0x22};
    // The products pass 255 near the end and wrap: 28 * 9 = 252 gives 0xfc, 29 * 9 = 261 gives
    // 0x05 and 30 * 9 = 270 gives 0x0e. The distinct values make a shifted or swapped table entry
    // visible.
    for (size_t i = 0; i < 32; ++i) score.btGroupVisibility[i] = static_cast<uint8_t>(i * 9);
    score.btGroupVisibility[31] = 0xFF;
    score.btAllowLayering = 1;
    score.nStaffHeight = -20;
    std::vector<sb::Font> fonts(12);
    // Only the low two bits choose the logged style: 1 is bold, 2 is italic, 3 is both. 0xFE ends
    // in binary 10 and must therefore log "Italic", just as 2 and 6 do.
    const uint8_t styles[12] = {0, 1, 2, 3, 4, 5, 6, 7, 0xFC, 0xFD, 0xFE, 0xFF};
    for (size_t i = 0; i < 12; ++i) {
        fonts[i].strName = "Font" + std::to_string(i);
        fonts[i].btStyle = styles[i];
        // Runs from 8 to 8 + 11 * 20 = 228, which still fits a byte, and passes 127 from the
        // seventh font on, so sizes must be read as unsigned.
        fonts[i].btSize = static_cast<uint8_t>(8 + i * 20);
        fonts[i].btFontInfo2 = static_cast<uint8_t>(i);
        fonts[i].btFontInfo3 = static_cast<uint8_t>(100 + i);
    }
    score.Fonts(fonts);
    score.btTitlePageInfo = 250;
    score.btStaffLabels = 2;
    // Logged as -1, so the start page is a signed number, like the measure start and the staff
    // height above.
    score.nStartPageNo = -1;

    const Loaded r = LoadBytes(score.Build());
    ASSERT_EQ(r.nStatus, 0);
    EXPECT_EQ(r.strErr, "");
    EXPECT_EQ(r.strLog, "version:2.1\n"
                        "user:'first', 'second'\n"
                        "title:'The Title'\n"
                        "author:'An Author'\n"
                        "lyricist:'A Lyricist'\n"
                        "copyright1:'(c) one'\n"
                        "copyright2:'(c) two'\n"
                        "comment:'no comment'\n"
                        "extend last system:'Y'\n"
                        "increase note spacing:'\xC3\xA9'\n"
                        "measurenumbers:'Boxed'\n"
                        "measurestart:-3\n"
                        "margin:1.25 0.50 2 3.75\n"
                        "mirrormargin:200\n"
                        "group visibility: 0x00,0x09,0x12,0x1b,0x24,0x2d,0x36,0x3f,0x48,0x51,"
                        "0x5a,0x63,0x6c,0x75,0x7e,0x87,0x90,0x99,0xa2,0xab,0xb4,0xbd,0xc6,0xcf,"
                        "0xd8,0xe1,0xea,0xf3,0xfc,0x05,0x0e,0xff\n"
                        "allowlayering:1\n"
                        "notationtypeface:Sonata\n"
                        "staffheight=-20\n"
                        "#font=12\n"
                        "font0:Font0, size=8, style=Regular\n"
                        "font1:Font1, size=28, style=Bold\n"
                        "font2:Font2, size=48, style=Italic\n"
                        "font3:Font3, size=68, style=Bold Italic\n"
                        "font4:Font4, size=88, style=Regular\n"
                        "font5:Font5, size=108, style=Bold\n"
                        "font6:Font6, size=128, style=Italic\n"
                        "font7:Font7, size=148, style=Bold Italic\n"
                        "font8:Font8, size=168, style=Regular\n"
                        "font9:Font9, size=188, style=Bold\n"
                        "font10:Font10, size=208, style=Italic\n"
                        "font11:Font11, size=228, style=Bold Italic\n"
                        "titlepageinfo=250\n"
                        "stafflabels=Top Systems\n"
                        "startpageno=-1\n"
                        "staffcount=0\n");

    const CNWCFile& f = *r.pDoc;
    // For the byte arrays the first and the last element are compared, which catches a block read
    // at the wrong place or with the wrong length.
    EXPECT_EQ(f.btVersionInfo[0], 1);
    EXPECT_EQ(f.btVersionInfo[3], 4);
    EXPECT_EQ(f.strUser1, "first");
    EXPECT_EQ(f.strUser2, "second");
    EXPECT_EQ(f.strCopyright2, "(c) two");
    EXPECT_EQ(f.strComment, "no comment");
    EXPECT_EQ(f.btIncreaseNoteSpacing, 0xE9);
    EXPECT_EQ(f.btSpacingInfo[0], 9);
    EXPECT_EQ(f.btSpacingInfo[4], 5);
    EXPECT_EQ(f.btMeasureInfo, 0x44);
    EXPECT_EQ(f.nMeasureStart, -3);
    EXPECT_EQ(f.strMargin[3], "3.75");
    EXPECT_EQ(f.btMarginInfo[0], 0x11);
    EXPECT_EQ(f.btMarginInfo[1], 0x22);
    EXPECT_EQ(f.btGroupVisibility[31], 0xFF);
    // The document keeps the raw style byte; the reduction to two bits happens only in the logged
    // name.
    EXPECT_EQ(f.vecFonts.at(11).btStyle, 0xFF);
    EXPECT_EQ(f.vecFonts.at(11).btFontInfo2, 11);
    EXPECT_EQ(f.vecFonts.at(11).btFontInfo3, 111);
    EXPECT_EQ(f.btTitlePageInfo, 250);
    EXPECT_EQ(f.nStartPageNo, -1);
    EXPECT_TRUE(f.vecStaves.empty());
}

// A byte from 0x80 up is taken as the character with that code and written as two UTF-8 bytes, so
// 0xFF becomes C3 BF. Below 0x80 the byte is written unchanged, and that includes the 0 byte.
TEST(HeaderReader, CharacterFieldsOfEveryByteValueStayValidUtf8) {
    const struct {
        uint8_t bt;
        // A std::string and not a C string, because the 0x00 case expects a one-character text
        // holding a 0 byte, which a C string would turn into an empty one.
        std::string strShown;
    } cases[] = {
        {'N', "N"},         {0x00, std::string(1, '\0')}, {0x7F, "\x7F"},
        {0x80, "\xC2\x80"}, {0xFF, "\xC3\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bt));
        sb::Score score(sb::V175);
        score.btExtendLastSystem = c.bt;
        score.btIncreaseNoteSpacing = c.bt;
        const Loaded r = LoadBytes(score.Build());
        ASSERT_EQ(r.nStatus, 0);
        // Searches the raw log so that both fields and the start of the next line must be
        // adjacent, with nothing between them. Passing a std::string to find keeps the embedded 0
        // byte part of the pattern.
        EXPECT_NE(r.strLog.find("\nextend last system:'" + c.strShown +
                                "'\nincrease note spacing:'" + c.strShown + "'\nmeasurenumbers:"),
                  std::string::npos);
    }
}

// Values 0 to 3 have names, which differ between the two fields except for 0. A larger value is
// logged as "unknown" and does not make the file fail, so the status is 0 even for 0xFF.
TEST(HeaderReader, StyleBytesAreNamed) {
    const struct {
        uint8_t bt;
        const char* szMeasureNumbers;
        const char* szStaffLabels;
    } cases[] = {
        {0, "None", "None"},         {1, "Plain", "First Systems"}, {2, "Circled", "Top Systems"},
        {3, "Boxed", "All Systems"}, {4, "unknown", "unknown"},     {0xFF, "unknown", "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bt));
        sb::Score score(sb::V150);
        score.btMeasureNumbers = c.bt;
        score.btStaffLabels = c.bt;
        const Loaded r = LoadBytes(score.Build());
        ASSERT_EQ(r.nStatus, 0);
        EXPECT_TRUE(HasLine(r.strLog, std::string("measurenumbers:'") + c.szMeasureNumbers + "'"));
        EXPECT_TRUE(HasLine(r.strLog, std::string("stafflabels=") + c.szStaffLabels));
    }
}

// ---- Version-dependent layout ----

TEST(HeaderReader, Version170HasTenOrTwelveFonts) {
    // The version number does not settle the font count here: after ten records the reader peeks
    // at the next byte. 0x00 and 0xFF mean that the fonts are over; the first letter of a name
    // means that two more records follow.
    const struct {
        const char* what;
        bool bTwelve;
        uint8_t btTitlePageInfo; // the byte after the tenth record when there are ten
        int nFonts;
    } cases[] = {
        {"ten, then 0x00", false, 0x00, 10},
        {"ten, then 0xFF", false, 0xFF, 10},
        {"twelve (the peeked byte starts the eleventh name)", true, 7, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sb::Score score(sb::V170);
        if (c.bTwelve) score.Fonts12();
        // Gives the eleventh record, where there is one, a name starting with 'F', so the peeked
        // byte is neither 0x00 nor 0xFF. The numbers let the last record be recognised later.
        for (size_t i = 0; i < score.vecFonts.size(); ++i)
            score.vecFonts[i].strName = "Face" + std::to_string(i);
        score.btTitlePageInfo = c.btTitlePageInfo;
        score.btStaffLabels = 1;
        const Loaded r = LoadBytes(score.Build());
        ASSERT_EQ(r.nStatus, 0);
        EXPECT_EQ(r.strErr, "");
        ASSERT_EQ(r.pDoc->vecFonts.size(), static_cast<size_t>(c.nFonts));
        EXPECT_EQ(r.pDoc->vecFonts.back().strName, "Face" + std::to_string(c.nFonts - 1));
        EXPECT_TRUE(HasLine(r.strLog, "#font=" + std::to_string(c.nFonts)));
        // With ten fonts the peeked byte is this field itself, so peeking must leave it in place.
        // Were it consumed, the staff labels value 1 would land here and the label check below
        // would fail too.
        EXPECT_EQ(r.pDoc->btTitlePageInfo, c.btTitlePageInfo);
        EXPECT_TRUE(HasLine(r.strLog, "stafflabels=First Systems"));
        EXPECT_TRUE(HasLine(r.strLog, "staffcount=0"));
    }
}

TEST(HeaderReader, OptionalByteBeforeTheStaffCount) {
    // The count is two bytes, low byte first, and signed: FE FF is 0xFFFE, or -2. In the 1.75 case
    // FF FF gives -1 and the 00 is left over; skipping the first FF there would give 0x00FF, or
    // 255 staves.
    const struct {
        const char* what;
        uint16_t nVersion;
        bool bMark;
        Bytes tail; // replaces the staff count the builder wrote
        int nStaffCount;
    } cases[] = {
        {"2.00, 0xFF skipped", sb::V200, true, {0x00, 0x00}, 0},
        {"2.00 without 0xFF: the byte is the count's low byte", sb::V200, false, {0x00, 0x00}, 0},
        {"2.01 with 0xFF", sb::V201, true, {0xFE, 0xFF}, -2},
        {"2.01 without 0xFF", sb::V201, false, {0xFE, 0xFF}, -2},
        {"1.75 reads 0xFF as the count's low byte", sb::V175, false, {0xFF, 0xFF, 0x00}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sb::Score score(c.nVersion);
        score.StaffCountFF(c.bMark);
        sb::Layout layout;
        Bytes bytes = score.Build(&layout);
        // layout.staffCount is the offset of the count itself, behind the optional 0xFF. The cut
        // therefore keeps the mark, if there is one, and drops the count and whatever follows it.
        bytes = Concat(Cut(bytes, layout.staffCount), c.tail);
        const Loaded r = LoadBytes(bytes);
        EXPECT_EQ(r.nStatus, 0);
        EXPECT_EQ(r.pDoc->nStaffCount, c.nStaffCount);
        EXPECT_TRUE(HasLine(r.strLog, "staffcount=" + std::to_string(c.nStaffCount)));
        EXPECT_TRUE(r.pDoc->vecStaves.empty());
    }
}

TEST(HeaderReader, MarginsAreWordsEndedByOneSeparator) {
    // Two separators in a row make an empty word; the words after it move up one place.
    sb::Score doubled(sb::V155);
    // The empty word is written as a separator alone, so the file holds two in a row after "1.5".
    // In the log it shows as two adjacent spaces.
    doubled.Margins({"1.5", "", "2.0", "3"});
    Loaded r = LoadBytes(doubled.Build());
    ASSERT_EQ(r.nStatus, 0);
    EXPECT_TRUE(HasLine(r.strLog, "margin:1.5  2.0 3"));
    EXPECT_EQ(r.pDoc->strMargin[1], "");
    EXPECT_EQ(r.pDoc->strMargin[2], "2.0");

    // Every white-space byte and the 0 byte end a word.
    for (uint8_t btEnd : {'\t', '\n', '\v', '\f', '\r', '\0'}) {
        SCOPED_TRACE(static_cast<int>(btEnd));
        sb::Score score(sb::V155);
        score.Margins({"0.1", "0.2", "0.3", "0.4"});
        // The second word keeps a plain space, so different separators also occur within one set
        // of margins.
        score.abtMarginEnd = {btEnd, ' ', btEnd, btEnd};
        // The mirror byte follows the margins. A value other than the usual 0 shows that one byte,
        // and no more, was taken as the end of the last word.
        score.btMirrorMargin = 1;
        r = LoadBytes(score.Build());
        ASSERT_EQ(r.nStatus, 0);
        EXPECT_TRUE(HasLine(r.strLog, "margin:0.1 0.2 0.3 0.4"));
        EXPECT_TRUE(HasLine(r.strLog, "mirrormargin:1"));
    }
}

// The message gives the offset of the start of the field, not of the offending byte, so a non-zero
// byte at index 0 or 7 yields the same text. With empty user names that is 45 header bytes + 2
// version + 4 version info + 2 terminators = 53, or 0x35. "ab" and "c" add three bytes, giving
// 0x38. Reading goes on and the status stays 0.
TEST(HeaderReader, NonZeroUnknownBytesAreReportedWithTheirOffset) {
    const struct {
        std::string strUser1, strUser2;
        size_t nNonZero;
        const char* szMessage;
    } cases[] = {
        {"", "", 0, "invalid btUnknown2 at 0x00000035\n"},
        {"", "", 7, "invalid btUnknown2 at 0x00000035\n"},
        {"ab", "c", 3, "invalid btUnknown2 at 0x00000038\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szMessage);
        sb::Score score(sb::V200);
        score.User(c.strUser1, c.strUser2).Title("still read");
        score.btUnknown2[c.nNonZero] = 0x01;
        const Loaded r = LoadBytes(score.Build());
        EXPECT_EQ(r.nStatus, 0);
        EXPECT_EQ(r.strErr, c.szMessage);
        EXPECT_EQ(r.pDoc->strTitle, "still read");
    }
}

// ---- Failures ----

struct FailureCase {
    const char* what;
    Bytes bytes;
    int nStatus;
    std::string strErr;
    // An empty vector demands that nothing was logged, while nullopt leaves the log unchecked.
    std::optional<std::vector<std::string>> vecLog; // the complete log, when it is checked
};

// The tail starts with the version, low byte first: 3C 01 is 0x013C, version 1.60. It may be
// shorter than two bytes to model a file that ends inside the version.
Bytes HeaderWithVersion(std::initializer_list<uint8_t> tail) {
    return Concat(sb::PlainHeader(), Bytes(tail));
}

// The first group of cases is put together by hand because it fails at or before the version. The
// second cuts a complete 1.75 score at offsets taken from the layout, so it follows the builder if
// field sizes change.
std::vector<FailureCase> FailureCases() {
    const std::vector<std::string> kNoLog;
    const Bytes h = sb::PlainHeader();
    Bytes shortGap = h;
    // A valid version is appended to this header later, which makes the file 46 bytes long. It
    // thus fails on the content of the header and not for lack of bytes.
    shortGap.erase(shortGap.begin() + 21); // one 0 byte too few between the names
    Bytes lastByte = h;
    // Index 44 is the last of the 45 header bytes, so this shows that the comparison runs to the
    // very end.
    lastByte[44] = ' ';
    std::vector<FailureCase> v = {
        {"empty file", {}, 13, "invalid szNWCHeader\n", kNoLog},
        {"five container bytes", {'[', 'N', 'W', 'Z', ']'}, 13, "invalid szNWCHeader\n", kNoLog},
        {"gap between the names too short", Concat(shortGap, {0x00, 0x02}), 13,
         "invalid szNWCHeader\n", kNoLog},
        {"last header byte differs", Concat(lastByte, {0x00, 0x02}), 13, "invalid szNWCHeader\n",
         kNoLog},
        {"no version", h, 13, "unexpected EOF while reading version\n", kNoLog},
        {"half a version", HeaderWithVersion({0x4B}), 13, "unexpected EOF while reading version\n",
         kNoLog},
        {"version 2.02", HeaderWithVersion({0x02, 0x02}), 100, "unknown version number\n", kNoLog},
        {"version 0", HeaderWithVersion({0x00, 0x00}), 100, "unknown version number\n", kNoLog},
        {"version 1.60", HeaderWithVersion({0x3C, 0x01, 0, 0, 0, 0}), 100,
         "unknown version number\n", kNoLog},
    };

    sb::Score score(sb::V175);
    score.User("u", "v");
    sb::Layout layout;
    const Bytes full = score.Build(&layout);
    const std::vector<std::string> vecFirstLines = {"version:1.75", "user:'u', 'v'"};
    // btUnknown2 has eight bytes, so cutting at + 9 leaves it complete and keeps one of the two
    // bytes behind it. That is why no message about btUnknown2 is expected here.
    v.push_back({"cut inside the two bytes after btUnknown2", Cut(full, layout.unknown2 + 9), 13,
                 "unexpected EOF while reading\n", vecFirstLines});
    // A short read of btUnknown2 is reported as invalid first, and then as the end of the file.
    // The offset is 51 + 2 + 2 = 55, or 0x37, since "u" and "v" take two bytes each with their
    // terminators.
    v.push_back({"cut inside btUnknown2", Cut(full, layout.unknown2 + 3), 13,
                 "invalid btUnknown2 at 0x00000037\nunexpected EOF while reading\n",
                 vecFirstLines});
    v.push_back({"cut before the staff count", Cut(full, layout.staffCount), 13,
                 "unexpected EOF while reading\n", std::nullopt});
    // Half a count gives the same message as none; no number is made from the single byte.
    v.push_back({"cut inside the staff count", Cut(full, layout.staffCount + 1), 13,
                 "unexpected EOF while reading\n", std::nullopt});
    return v;
}

TEST(HeaderReader, FailuresGiveTheirStatusAndMessage) {
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.what);
        const Loaded r = LoadBytes(c.bytes);
        EXPECT_EQ(r.nStatus, c.nStatus);
        EXPECT_EQ(r.strErr, c.strErr);
        if (c.vecLog) {
            EXPECT_EQ(ts::Lines(r.strLog), *c.vecLog);
        }
        // The document must exist after a failure as well, since it is dereferenced here for every
        // case.
        EXPECT_TRUE(r.pDoc->vecStaves.empty());
    }
}

// Where a byte must be there, a file that ends names the offset where the read began.
TEST(HeaderReader, UnexpectedEndAtTheBytesThatMustBeThere) {
    // 1.30 has no group visibility, typeface or fonts: btMarginInfo ends 2 bytes before the
    // (empty) font table.
    sb::Score s130(sb::V130);
    sb::Layout l130;
    const Bytes b130 = s130.Build(&l130);
    sb::Score s170(sb::V170);
    sb::Layout l170;
    const Bytes b170 = s170.Build(&l170);
    sb::Score s200(sb::V200);
    sb::Layout l200;
    const Bytes b200 = s200.Build(&l200);
    const struct {
        const char* what;
        Bytes bytes;
        // The offset at which the failing read began, which need not be the file size: half a
        // btMarginInfo leaves fontTable - 3 bytes, yet the message names fontTable - 4.
        size_t nReadAt;
        const char* szLastLine;
    } cases[] = {
        {"no btMarginInfo", Cut(b130, l130.fontTable - 4), l130.fontTable - 4, "mirrormargin:0"},
        {"half btMarginInfo", Cut(b130, l130.fontTable - 3), l130.fontTable - 4, "mirrormargin:0"},
        // The staff count is preceded by title page, staff labels and start page.
        {"1.70 ends after the tenth font", Cut(b170, l170.staffCount - 4), l170.staffCount - 4,
         "staffheight=16"},
        // Here the fonts are already logged.
        {"2.00 ends before the optional 0xFF", Cut(b200, l200.staffCount - 1), l200.staffCount - 1,
         "font11:Times New Roman, size=10, style=Regular"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded r = LoadBytes(c.bytes);
        EXPECT_EQ(r.nStatus, 13);
        EXPECT_EQ(r.strErr, "unexpected end of file, at file offset=" + Hex8(c.nReadAt) + "\n");
        // Must be an ASSERT: calling back() on an empty vector in the next check would be
        // undefined.
        ASSERT_FALSE(ts::Lines(r.strLog).empty());
        // The last line shows how far logging got. In 1.70 the fonts are still unlogged, because
        // the peek that settles their number failed. In 2.00 the title page, labels and start page
        // are in the file, but their lines appear only once the byte after them has been read.
        EXPECT_EQ(ts::Lines(r.strLog).back(), c.szLastLine);
    }
}

TEST(HeaderReader, TruncatedFieldsKeepTheirValues) {
    // The file ends two bytes into the group visibility table: the table stays all zero, the
    // reader stops there, and every later header field keeps its initial value. The message is
    // the one of a missing staff count, as it has always been.
    sb::Score score(sb::V150);
    score.btMarginInfo = {0, 0};
    // A fill other than zero makes the check meaningful: the two table bytes left in the file are
    // 0x5A, so finding 0 shows that a partial read is not stored.
    score.btGroupVisibility.fill(0x5A);
    sb::Layout layout;
    const Bytes full = score.Build(&layout);
    // Counts back from the font table: 2 bytes of staff height, then 1 byte for layering and 32
    // for the table. This holds for 1.50, which has no typeface in between.
    const size_t nGroupAt = layout.fontTable - 2 - 33;
    const Loaded r = LoadBytes(Cut(full, nGroupAt + 2));
    EXPECT_EQ(r.nStatus, 13);
    EXPECT_EQ(r.strErr, "unexpected EOF while reading\n");
    EXPECT_EQ(r.pDoc->btGroupVisibility[0], 0);
    EXPECT_EQ(r.pDoc->btGroupVisibility[1], 0);
    EXPECT_EQ(r.pDoc->btAllowLayering, 0);
    EXPECT_EQ(r.pDoc->nStaffHeight, 0);
    EXPECT_TRUE(r.pDoc->vecFonts.empty());
    ASSERT_FALSE(ts::Lines(r.strLog).empty());
    EXPECT_EQ(ts::Lines(r.strLog).back(), "mirrormargin:0");
}

// ---- Strings ----

TEST(HeaderReader, StringsFallBackToLatin1AndWordsDoNot) {
    const struct {
        const char* what;
        // Used both as the title and as the first margin, so it must not contain white space,
        // which would end the word early and shift the other margins.
        std::string strBytes;
        const char* szString; // UTF-8 of the text ReadString gives
        const char* szWord;   // and ReadWord
    } cases[] = {
        {"valid UTF-8", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"not UTF-8", "caf\xE9", "caf\xC3\xA9", ""},
        {"plain ASCII", "Title", "Title", "Title"},
        {"empty", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sb::Score score(sb::V200);
        score.Title(c.strBytes).Margins({c.strBytes, "1", "2", "3"});
        // The text encoding is given explicitly because the outcome depends on it: E9 alone is not
        // valid UTF-8, so the title is taken as Latin-1 and becomes C3 A9, while the margin word
        // becomes empty.
        const Loaded r = LoadBytes(score.Build(), "UTF-8");
        ASSERT_EQ(r.nStatus, 0);
        EXPECT_EQ(r.pDoc->strTitle, c.szString);
        EXPECT_EQ(r.pDoc->strMargin[0], c.szWord);
        // A word that cannot be converted is still consumed with its separator, so the next margin
        // keeps its place.
        EXPECT_EQ(r.pDoc->strMargin[1], "1");
        EXPECT_TRUE(HasLine(r.strLog, std::string("title:'") + c.szString + "'"));
    }
}

TEST(HeaderReader, StringRunningIntoTheEndOfTheData) {
    // The version 2.00 and four version info bytes are followed by a name without a terminator.
    // The name ends with the data and is kept, the second name is empty, and the read of
    // btUnknown2 then starts at 51 + 3 = 54, or 0x36.
    const Bytes bytes = Concat(sb::PlainHeader(), {0x00, 0x02, 0, 0, 0, 0, 'a', 'b', 'c'});
    const Loaded r = LoadBytes(bytes);
    EXPECT_EQ(r.nStatus, 13);
    EXPECT_EQ(r.pDoc->strUser1, "abc");
    EXPECT_EQ(r.strErr, "invalid btUnknown2 at 0x00000036\nunexpected EOF while reading\n");
    EXPECT_EQ(ts::Lines(r.strLog), (std::vector<std::string>{"version:2.0", "user:'abc', ''"}));
}

// ---- Staves ----

TEST(HeaderReader, StaffCountsOfZeroOrLessReadNoStaff) {
    // Includes the smallest 16-bit value, so a count used as unsigned or negated would show. For
    // -1 the count is FF FF behind the 0xFF mark of 2.00, of which only the mark may be skipped.
    for (int16_t nCount : {0, -1, -32768}) {
        SCOPED_TRACE(nCount);
        sb::Score score(sb::V200);
        // Puts real staff data behind the count, so a reader that ignored the count would find a
        // staff to read.
        score.AddStaff("never read");
        score.StaffCount(nCount);
        const Loaded r = LoadBytes(score.Build());
        EXPECT_EQ(r.nStatus, 0);
        EXPECT_EQ(r.strErr, "");
        EXPECT_EQ(ts::Lines(r.strLog).back(), "staffcount=" + std::to_string(nCount));
        EXPECT_TRUE(r.pDoc->vecStaves.empty());
    }
}

TEST(HeaderReader, StavesAreReadInOrderAndTrailingBytesIgnored) {
    sb::Score score(sb::V175);
    score.AddStaff("One");
    score.AddStaff("Two");
    const Loaded r = LoadBytes(Concat(score.Build(), {0xDE, 0xAD}));
    ASSERT_EQ(r.nStatus, 0);
    ASSERT_EQ(r.pDoc->vecStaves.size(), 2u);
    EXPECT_EQ(r.pDoc->vecStaves[0]->strName, "One");
    EXPECT_EQ(r.pDoc->vecStaves[1]->strName, "Two");
    // Each staff points back to the document that holds it, so the pointer must refer to the final
    // document and not to a temporary one.
    for (const auto& pStaff : r.pDoc->vecStaves) EXPECT_EQ(pStaff->pFile, r.pDoc.get());
    // Staves are numbered from 0 in the log and set off by an empty line.
    EXPECT_NE(r.strLog.find("staffcount=2\n\nstaff0\nname=One\n"), std::string::npos);
    EXPECT_NE(r.strLog.find("end of staff\n\nstaff1\nname=Two\n"), std::string::npos);
    // "end of staff" and its line break are 13 characters. Nothing may be logged for the two
    // trailing bytes.
    EXPECT_EQ(r.strLog.substr(r.strLog.size() - 13), "end of staff\n");
}

TEST(HeaderReader, AFailingStaffStopsTheFileAndEarlierStavesStay) {
    sb::Score score(sb::V200);
    score.AddStaff("A");
    score.AddStaff("B");
    score.AddStaff("C");
    sb::Layout layout;
    const Bytes full = score.Build(&layout);
    // The third staff ends inside its header record.
    const Loaded r = LoadBytes(Cut(full, layout.staves[2].record + 10));
    EXPECT_EQ(r.nStatus, 101);
    EXPECT_EQ(r.strErr,
              "unexpected end of file, at file offset=" + Hex8(layout.staves[2].record) + "\n");
    ASSERT_EQ(r.pDoc->vecStaves.size(), 2u);
    EXPECT_EQ(r.pDoc->vecStaves[1]->strName, "B");
    EXPECT_EQ(ts::Lines(r.strLog).back(), "group=");
    EXPECT_TRUE(HasLine(r.strLog, "staff2"));

    // A staff announced but absent fails the same way, in its header record.
    sb::Score missing(sb::V150);
    missing.StaffCount(1);
    const Bytes absent = missing.Build();
    const Loaded m = LoadBytes(absent);
    EXPECT_EQ(m.nStatus, 101);
    // The file ends right after the count, so the record read begins at the file size.
    EXPECT_EQ(m.strErr, "unexpected end of file, at file offset=" + Hex8(absent.size()) + "\n");
    EXPECT_TRUE(m.pDoc->vecStaves.empty());
}

// ---- Whole program ----

TEST(HeaderReader, ConversionKeepsTheLogOnlyOnSuccess) {
    sb::Score good(sb::V201);
    good.Title("Kept");
    good.AddStaff("S");
    const ts::Conversion ok = ts::Convert(good.Build(), true);
    EXPECT_EQ(ok.nStatus, 0);
    // The log is examined only if it exists; otherwise substr(3) below could throw on an empty
    // string.
    ASSERT_TRUE(ok.bLogExists);
    // The log file starts with the three-byte UTF-8 byte order mark, which has to be removed
    // before the first line can be compared.
    EXPECT_EQ(ok.strLog.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(ts::Lines(ok.strLog.substr(3)).at(0), "version:2.1");
    EXPECT_TRUE(ok.bXmlExists);

    const ts::Conversion bad = ts::Convert(HeaderWithVersion({0x02, 0x02}), true);
    EXPECT_EQ(bad.nStatus, 100);
    // In a conversion the messages carry the name of the file, and a closing line reports the
    // failure. LoadBytes gives the bare reader message for the same bytes.
    EXPECT_EQ(bad.strErr, bad.strName + " : unknown version number\n" + bad.strName +
                              " : conversion failed.\n");
    EXPECT_FALSE(bad.bLogExists);
    EXPECT_FALSE(bad.bXmlExists);
}

} // namespace
