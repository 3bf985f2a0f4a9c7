// The document frame: declaration, document type, work title, identification and part list.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "XmlFile.h"
#include "XmlTestHelpers.h"

#include "model/NWCFile.h"
#include "model/Staff.h"
#include "musicxml/InstrumentNames.h"

#include <ctime>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='no'?>\n"
                          "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.0 "
                          "Partwise//EN\" \"http://www.musicxml.org/dtds/partwise.dtd\">\n";

// What a test sets of a staff.
struct StaffDescription {
    std::string strName;
    // Channel and patch count from 0 as in the score; the document writes both one higher, so
    // channel 9 and patch 200 become 10 and 201.
    uint8_t btChannel;
    uint8_t btPatch;
};

// Sets the modification time of a file to a moment given in local time.
void SetLocalMTime(const std::string& strPath, int nYear, int nMonth, int nDay, int nHour) {
    // The fields not set below, minutes and seconds, must be zero. Years count from 1900 and
    // months from 0, so April 2003 is stored as 103 and 3.
    std::tm tm = {};
    tm.tm_year = nYear - 1900;
    tm.tm_mon = nMonth - 1;
    tm.tm_mday = nDay;
    tm.tm_hour = nHour;
    // A negative value lets mktime work out whether daylight saving time applies at that moment; a
    // fixed 0 or 1 could shift the time by an hour.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // utime sets access and modification time together; the same moment serves for both.
    const utimbuf times = {t, t};
    // A fatal assertion needs a function that returns void, so it sits in this helper, which the
    // fixture's constructor can call. A failure ends the helper, not the test that called it.
    ASSERT_EQ(utime(strPath.c_str(), &times), 0);
}

// Runs with a different local time zone and restores the old one.
class ScopedTimeZone {
public:
    // The old value is copied before setenv runs, because the pointer from getenv need not stay
    // valid once the variable changes. tzset then makes the C library take up the new zone.
    explicit ScopedTimeZone(const char* szZone) {
        if (const char* szOld = std::getenv("TZ")) {
            m_bHadOld = true;
            m_strOld = szOld;
        }
        setenv("TZ", szZone, 1);
        tzset();
    }
    // Puts the environment back as it was found, and calls tzset again so that later local times
    // follow the restored zone.
    ~ScopedTimeZone() {
        if (m_bHadOld)
            setenv("TZ", m_strOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from one set to an empty string. The two mean different things to the C
    // library, so m_strOld alone could not restore the old state.
    bool m_bHadOld = false;
    std::string m_strOld;
};

// Feeds the writer a score object filled by hand, without going through the reader. The input file
// exists for its modification time: its content plays no part in the expected documents. A test
// fills m_file, calls Save and compares the text it returns.
class FrameTest : public testing::Test {
protected:
    FrameTest() {
        ts::WriteFile(m_strInput, std::string("score"));
        // Noon on 2003-04-05 gives the encoding date that most expectations below contain, well
        // away from a change of day.
        SetLocalMTime(m_strInput, 2003, 4, 5, 12);
    }

    // Appends to the staves already present, so tests that loop over cases clear the vector first.
    // A staff is constructed with the address of m_file and then owned by its staff vector.
    void AddStaves(const std::vector<StaffDescription>& vecStaves) {
        for (const StaffDescription& s : vecStaves) {
            auto pStaff = std::make_unique<CStaff>(&m_file);
            pStaff->strName = s.strName;
            pStaff->btChannel = s.btChannel;
            pStaff->btPatch = s.btPatch;
            m_file.vecStaves.push_back(std::move(pStaff));
        }
    }

    // Saves the document and returns the file; staves make it a document to validate.
    std::string Save(int nVersion = 256) {
        // The version carries major and minor number in its two low bytes; the default 256 is
        // 0x0100, version 1.0. The checks here are non-fatal because the function returns a value,
        // so a failed save still goes on to read the output.
        EXPECT_TRUE(ts::SaveMusicXml(m_strInput, m_strOutput, m_file, nVersion));
        if (!m_file.vecStaves.empty()) {
            EXPECT_EQ(ts::ValidateMusicXml(m_strOutput), "");
        }
        return ts::ReadFile(m_strOutput);
    }

    // Declaration order matters: the two paths are initialised from m_dir, which therefore has to
    // be constructed before them.
    ts::TempDir m_dir;
    const std::string m_strInput = m_dir.File("in.nwc");
    const std::string m_strOutput = m_dir.File("in.xml");
    CNWCFile m_file;
};

TEST_F(FrameTest, FullFrameLineByLine) {
    m_file.strTitle = "Title";
    m_file.strAuthor = "Author";
    m_file.strLyricist = "Lyricist";
    m_file.strCopyright1 = "(c) 2003";
    m_file.strComment = "Comment";
    AddStaves({{"Piano", 0, 0}});
    const std::string strXml = Save();
    // A prefix comparison: kHead ends with a newline, so a match also means that the root element
    // begins on a fresh line.
    ASSERT_EQ(strXml.compare(0, kHead.size(), kHead), 0) << strXml;

    // The slice includes both boundary lines, which is why the expected list begins with the root
    // element and ends with the closing part list.
    const Lines vecFrame = ts::Slice(strXml, "<score-partwise>", "</part-list>");
    const Lines vecExpected = {
        "<score-partwise>",
        "<work>",
        "<work-title>Title</work-title>",
        "</work>",
        "<identification>",
        "<creator type=\"composer\">Author</creator>",
        "<creator type=\"lyricist\">Lyricist</creator>",
        "<rights>(c) 2003</rights>",
        "<encoding>",
        "<software>staveport</software>",
        "<encoding-date>2003-04-05</encoding-date>",
        "</encoding>",
        "<miscellaneous>",
        "<miscellaneous-field name=\"comment\">Comment</miscellaneous-field>",
        "</miscellaneous>",
        "</identification>",
        "<part-list>",
        "<score-part id=\"P1\">",
        "<part-name>Piano</part-name>",
        "<score-instrument id=\"P1-I1\">",
        "<instrument-name>Acoustic Grand Piano</instrument-name>",
        "</score-instrument>",
        "<midi-instrument id=\"P1-I1\">",
        "<midi-channel>1</midi-channel>",
        "<midi-program>1</midi-program>",
        "</midi-instrument>",
        "</score-part>",
        "</part-list>",
    };
    EXPECT_EQ(vecFrame, vecExpected);

    // One part follows the part list and ends the document.
    const Lines vecAll = ts::Lines(strXml);
    // Guards the index below. Two head lines and the 28 frame lines put the first part at index
    // 30; behind it must come at least the end of the part and of the root.
    ASSERT_GT(vecAll.size(), 2 + vecExpected.size() + 2);
    EXPECT_EQ(vecAll[2 + vecExpected.size()], "<part id=\"P1\">");
    EXPECT_EQ(vecAll[vecAll.size() - 2], "</part>");
    EXPECT_EQ(vecAll.back(), "</score-partwise>");
    EXPECT_EQ(std::count(vecAll.begin(), vecAll.end(), "</part>"), 1);
    // Splitting into lines hides whether the last one is terminated, so the raw text is checked
    // for the final newline.
    EXPECT_EQ(strXml.back(), '\n');
}

// A score without staves: the smallest document, compared whole. (A part list without parts is
// not valid MusicXML, so this one is not validated.)
TEST_F(FrameTest, ScoreWithoutStaves) {
    // With no staves Save skips validation. The whole-text comparison also shows what is left out:
    // no work, creator, rights or miscellaneous element, and the part list shrinks to an empty
    // element.
    EXPECT_EQ(Save(), kHead + "<score-partwise>\n<identification>\n<encoding>\n"
                              "<software>staveport</software>\n"
                              "<encoding-date>2003-04-05</encoding-date>\n</encoding>\n"
                              "</identification>\n<part-list/>\n</score-partwise>\n");
}

TEST_F(FrameTest, TitleAndIdentification) {
    // The last case separates empty fields from fields that become empty. A comment holding
    // nothing but a forbidden character still gets its element, with no text, whereas an empty
    // comment writes none. Its literals are split after the hex escape because a following B or C
    // would be read as a further hex digit.
    const struct {
        const char* szName;
        std::string strTitle, strAuthor, strLyricist, strCopyright1, strCopyright2, strComment;
        Lines vecWork;     // the work element, empty when there is none
        Lines vecIdentity; // lines between <identification> and <encoding>
        Lines vecMisc;     // lines between </encoding> and </identification>
    } kCases[] = {
        {"nothing set", "", "", "", "", "", "", {}, {}, {}},
        {"title only",
         "Song",
         "",
         "",
         "",
         "",
         "",
         {"<work>", "<work-title>Song</work-title>", "</work>"},
         {},
         {}},
        {"ampersand in the title",
         "Rock & Roll",
         "",
         "",
         "",
         "",
         "",
         {"<work>", "<work-title>Rock &amp; Roll</work-title>", "</work>"},
         {},
         {}},
        {"author as one composer line",
         "",
         "J. <Doe> & Sons",
         "",
         "",
         "",
         "",
         {},
         {"<creator type=\"composer\">J. &lt;Doe&gt; &amp; Sons</creator>"},
         {}},
        {"lyricist after the composer",
         "",
         "Ann",
         "Ben",
         "",
         "",
         "",
         {},
         {"<creator type=\"composer\">Ann</creator>", "<creator type=\"lyricist\">Ben</creator>"},
         {}},
        {"lyricist alone",
         "",
         "",
         "Ben & Co",
         "one",
         "",
         "",
         {},
         {"<creator type=\"lyricist\">Ben &amp; Co</creator>", "<rights>one</rights>"},
         {}},
        {"first copyright only", "", "", "", "one", "", "", {}, {"<rights>one</rights>"}, {}},
        {"second copyright only", "", "", "", "", "two", "", {}, {"<rights>two</rights>"}, {}},
        {"both copyrights in order",
         "",
         "",
         "",
         "one",
         "two",
         "",
         {},
         {"<rights>one</rights>", "<rights>two</rights>"},
         {}},
        {"non-ASCII author",
         "",
         std::string("Dvo\xC5\x99\xC3\xA1k"),
         "",
         "",
         "",
         "",
         {},
         {"<creator type=\"composer\">Dvo\xC5\x99\xC3\xA1k</creator>"},
         {}},
        {"comment after the encoding",
         "",
         "",
         "",
         "",
         "",
         "For <SATB> & organ",
         {},
         {},
         {"<miscellaneous>",
          "<miscellaneous-field name=\"comment\">For &lt;SATB&gt; &amp; "
          "organ</miscellaneous-field>",
          "</miscellaneous>"}},
        {"forbidden characters dropped",
         std::string("A\x01"
                     "B"),
         "",
         "",
         std::string("\x1F"
                     "C"),
         "",
         std::string("\x02"),
         {"<work>", "<work-title>AB</work-title>", "</work>"},
         {"<rights>C</rights>"},
         {"<miscellaneous>", "<miscellaneous-field name=\"comment\"></miscellaneous-field>",
          "</miscellaneous>"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        // The cases share one m_file, so all six fields are assigned even when empty; otherwise
        // text from the previous case would remain.
        m_file.strTitle = c.strTitle;
        m_file.strAuthor = c.strAuthor;
        m_file.strLyricist = c.strLyricist;
        m_file.strCopyright1 = c.strCopyright1;
        m_file.strCopyright2 = c.strCopyright2;
        m_file.strComment = c.strComment;
        m_file.vecStaves.clear();
        // One staff turns the document into one that Save validates, so the escaped and filtered
        // texts also pass through the validator.
        AddStaves({{"S", 0, 0}});
        const std::string strXml = Save();

        const Lines vecLines = ts::Lines(strXml);
        ASSERT_GE(vecLines.size(), 4u);
        EXPECT_EQ(vecLines[2], "<score-partwise>");
        const Lines vecWork = ts::Slice(strXml, "<work>", "</work>");
        // A slice whose start line is missing is empty, which matches the empty vecWork of the
        // cases without a title.
        EXPECT_EQ(vecWork, c.vecWork);
        // Slice finds the element wherever it stands; this check adds that it comes directly after
        // the root element.
        if (!c.vecWork.empty()) {
            EXPECT_EQ(vecLines[3], "<work>");
        }

        const Lines vecHead = ts::Slice(strXml, "<identification>", "<encoding>");
        ASSERT_GE(vecHead.size(), 2u);
        // The first and last lines are the slice's own boundaries and are cut off. What remains is
        // the creators and rights, so a stray line between them would show up as well. The size
        // check above keeps the two iterators in range.
        EXPECT_EQ(Lines(vecHead.begin() + 1, vecHead.end() - 1), c.vecIdentity);
        EXPECT_EQ(ts::Slice(strXml, "<encoding>", "</encoding>"),
                  (Lines{"<encoding>", "<software>staveport</software>",
                         "<encoding-date>2003-04-05</encoding-date>", "</encoding>"}));
        const Lines vecTail = ts::Slice(strXml, "</encoding>", "</identification>");
        ASSERT_GE(vecTail.size(), 2u);
        EXPECT_EQ(Lines(vecTail.begin() + 1, vecTail.end() - 1), c.vecMisc);
    }
}

TEST_F(FrameTest, PartList) {
    // The bytes are raised by one without wrapping: 255 becomes 256, not 0. A patch beyond the 128
    // General MIDI programs still gets an instrument-name element, but with no text.
    const struct {
        const char* szName;
        struct {
            const char* szName;
            uint8_t btChannel;
            uint8_t btPatch;
        } staff;
        Lines vecPart;
    } kCases[] = {
        {"patch 0, channel 0",
         {"Piano", 0, 0},
         {"<part-name>Piano</part-name>", "<score-instrument id=\"P1-I1\">",
          "<instrument-name>Acoustic Grand Piano</instrument-name>", "</score-instrument>",
          "<midi-instrument id=\"P1-I1\">", "<midi-channel>1</midi-channel>",
          "<midi-program>1</midi-program>", "</midi-instrument>"}},
        {"last General MIDI program",
         {"Bang", 15, 127},
         {"<part-name>Bang</part-name>", "<score-instrument id=\"P1-I1\">",
          "<instrument-name>Gunshot</instrument-name>", "</score-instrument>",
          "<midi-instrument id=\"P1-I1\">", "<midi-channel>16</midi-channel>",
          "<midi-program>128</midi-program>", "</midi-instrument>"}},
        {"patch outside General MIDI, channel 9",
         {"Drums", 9, 200},
         {"<part-name>Drums</part-name>", "<score-instrument id=\"P1-I1\">",
          "<instrument-name></instrument-name>", "</score-instrument>",
          "<midi-instrument id=\"P1-I1\">", "<midi-channel>10</midi-channel>",
          "<midi-program>201</midi-program>", "</midi-instrument>"}},
        {"empty name, highest bytes",
         {"", 255, 255},
         {"<part-name></part-name>", "<score-instrument id=\"P1-I1\">",
          "<instrument-name></instrument-name>", "</score-instrument>",
          "<midi-instrument id=\"P1-I1\">", "<midi-channel>256</midi-channel>",
          "<midi-program>256</midi-program>", "</midi-instrument>"}},
        {"name escaped",
         {"Vl. I & II <div.>", 0, 40},
         {"<part-name>Vl. I &amp; II &lt;div.&gt;</part-name>", "<score-instrument id=\"P1-I1\">",
          "<instrument-name>Violin</instrument-name>", "</score-instrument>",
          "<midi-instrument id=\"P1-I1\">", "<midi-channel>1</midi-channel>",
          "<midi-program>41</midi-program>", "</midi-instrument>"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        m_file.vecStaves.clear();
        AddStaves({{c.staff.szName, c.staff.btChannel, c.staff.btPatch}});
        const std::string strXml = Save();
        // The cases list just the inner lines; the enclosing element is added here, so the
        // comparison covers the complete score-part.
        Lines vecExpected = {"<score-part id=\"P1\">"};
        vecExpected.insert(vecExpected.end(), c.vecPart.begin(), c.vecPart.end());
        vecExpected.push_back("</score-part>");
        EXPECT_EQ(ts::Slice(strXml, "<score-part id=\"P1\">", "</score-part>"), vecExpected);
    }
}

TEST_F(FrameTest, GeneralMidiNames) {
    // Program numbers count from 1 here, one above the staff's patch. Numbers outside 1 to 128
    // must give an empty string rather than a null pointer, since EXPECT_STREQ does not treat the
    // two as equal.
    const struct {
        int nProgram;
        const char* szName;
    } kCases[] = {{0, ""},
                  {1, "Acoustic Grand Piano"},
                  {4, "Honky-tonk Piano"},
                  {25, "Acoustic Guitar (nylon)"},
                  {32, "Guitar harmonics"},
                  {88, "Lead 8 (bass + lead)"},
                  {104, "FX 8 (sci-fi)"},
                  {110, "Bag pipe"},
                  {128, "Gunshot"},
                  {129, ""},
                  {256, ""},
                  {-1, ""}};
    for (const auto& c : kCases) EXPECT_STREQ(GetInstrumentName(c.nProgram), c.szName);
    // The table above samples a few names; this loop catches a program that was left with an empty
    // one.
    for (int p = 1; p <= 128; ++p) EXPECT_STRNE(GetInstrumentName(p), "") << p;
}

// Part ids count the staves from 1, in the part list and in the parts, and every part starts its
// measures at the score's first measure number.
TEST_F(FrameTest, TenStavesAndMeasureStart) {
    // Start numbers of either sign, up to the largest int16_t. Zero is special: its first measure
    // is also expected to be marked implicit.
    for (int16_t nStart : {int16_t{1}, int16_t{0}, int16_t{-5}, int16_t{32767}}) {
        SCOPED_TRACE(nStart);
        m_file.vecStaves.clear();
        m_file.nMeasureStart = nStart;
        std::vector<StaffDescription> vecStaves;
        // Name, channel and patch differ from staff to staff, so a mix-up shows. For i = 4 the
        // part is P5 with channel 5 and program 45, the values checked at the end of the loop.
        for (int i = 0; i < 10; ++i)
            vecStaves.push_back({"Staff " + std::to_string(i), static_cast<uint8_t>(i),
                                 static_cast<uint8_t>(i + 40)});
        AddStaves(vecStaves);
        const std::string strXml = Save();

        Lines vecScoreParts, vecParts;
        const Lines vecLines = ts::Lines(strXml);
        for (size_t n = 0; n < vecLines.size(); ++n) {
            const std::string& strLine = vecLines[n];
            // The trailing space in the prefix matters: without it the root element score-partwise
            // would match too. In the same way the blank in the second prefix keeps part-list and
            // part-name out.
            if (strLine.rfind("<score-part ", 0) == 0) {
                vecScoreParts.push_back(strLine);
                ASSERT_LT(n + 3, vecLines.size());
                // Cuts the id out of the tag: 16 characters stand before it and 2 after it. For P1
                // the line has 20 characters, which leaves 2; for P10 it has 21, which leaves 3.
                const std::string strId = strLine.substr(16, strLine.size() - 18);
                // The part name takes the line in between, so the instrument is two lines on. Its
                // id must be built from the id of the same part.
                EXPECT_EQ(vecLines[n + 2], "<score-instrument id=\"" + strId + "-I1\">");
            }
            if (strLine.rfind("<part ", 0) == 0) {
                vecParts.push_back(strLine);
                ASSERT_LT(n + 1, vecLines.size());
                // The measure has to be the line directly after the part tag, so nothing may come
                // between them.
                EXPECT_EQ(vecLines[n + 1], "<measure number=\"" + std::to_string(nStart) +
                                               (nStart == 0 ? "\" implicit=\"yes\">" : "\">"));
            }
        }
        Lines vecExpectedScoreParts, vecExpectedParts;
        for (int i = 1; i <= 10; ++i) {
            vecExpectedScoreParts.push_back("<score-part id=\"P" + std::to_string(i) + "\">");
            vecExpectedParts.push_back("<part id=\"P" + std::to_string(i) + "\">");
        }
        // Comparing the collected lists checks number and order at once; ten staves take the ids
        // into two digits, P10 after P9.
        EXPECT_EQ(vecScoreParts, vecExpectedScoreParts);
        EXPECT_EQ(vecParts, vecExpectedParts);
        // Staff 4 (P5): name, channel and patch belong to the right part.
        EXPECT_EQ(
            ts::Slice(strXml, "<score-part id=\"P5\">", "</score-part>"),
            (Lines{"<score-part id=\"P5\">", "<part-name>Staff 4</part-name>",
                   "<score-instrument id=\"P5-I1\">",
                   "<instrument-name>Tremolo Strings</instrument-name>", "</score-instrument>",
                   "<midi-instrument id=\"P5-I1\">", "<midi-channel>5</midi-channel>",
                   "<midi-program>45</midi-program>", "</midi-instrument>", "</score-part>"}));
    }
}

TEST_F(FrameTest, PublicIdentifierFollowsVersion) {
    // Bits 8 to 15 are the major number and bits 0 to 7 the minor one, both printed in decimal.
    // 0x0310 gives 3 and 0x10, so 3.16; in 0x1FFFF the bits above the lowest 16 are dropped and
    // 255.255 remains.
    const struct {
        int nVersion;
        const char* szPublic;
    } kCases[] = {
        {256, "1.0"}, {0x0100 + 1, "1.1"}, {0x0200, "2.0"}, {0x0310, "3.16"}, {0x1FFFF, "255.255"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szPublic);
        // No staves are added, so Save does not validate these documents and the version numbers
        // may be arbitrary.
        const Lines vecLines = ts::Lines(Save(c.nVersion));
        ASSERT_GE(vecLines.size(), 2u);
        EXPECT_EQ(vecLines[1], std::string("<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD "
                                           "MusicXML ") +
                                   c.szPublic +
                                   " Partwise//EN\" "
                                   "\"http://www.musicxml.org/dtds/partwise.dtd\">");
    }
}

// The date is the input's modification day in local time, also where that differs from UTC.
TEST_F(FrameTest, EncodingDateInLocalTime) {
    // In a POSIX zone string the sign is reversed: XYZ-14 is 14 hours ahead of UTC, so 05:00 there
    // is 15:00 UTC on the day before. XYZ+12 is 12 hours behind, and 20:00 there is 08:00 UTC on
    // the next day. The 2038 date lies beyond what a signed 32-bit time can hold.
    const struct {
        const char* szZone;
        int nYear, nMonth, nDay, nHour;
        const char* szDate;
    } kCases[] = {
        {"UTC0", 2003, 4, 5, 12, "2003-04-05"},
        {"XYZ-14", 2000, 1, 1, 5, "2000-01-01"},    // UTC is still 1999-12-31
        {"XYZ+12", 1999, 12, 31, 20, "1999-12-31"}, // UTC is already 2000-01-01
        {"UTC0", 2038, 2, 28, 23, "2038-02-28"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szDate);
        // The zone must be in place before SetLocalMTime, which converts through local time, and
        // must last until Save has written the date. The destructor restores the old zone at the
        // end of the pass.
        ScopedTimeZone zone(c.szZone);
        SetLocalMTime(m_strInput, c.nYear, c.nMonth, c.nDay, c.nHour);
        const Lines vecDate = ts::Slice(Save(), "<encoding>", "</encoding>");
        ASSERT_EQ(vecDate.size(), 4u);
        EXPECT_EQ(vecDate[2], std::string("<encoding-date>") + c.szDate + "</encoding-date>");
    }
}

// An input whose time cannot be read (it is gone) still gives a document, dated today.
TEST_F(FrameTest, EncodingDateOfMissingInputIsToday) {
    unlink(m_strInput.c_str());
    auto Today = [] {
        const time_t t = time(nullptr);
        struct tm tmNow;
        localtime_r(&t, &tmNow);
        char sz[32];
        std::snprintf(sz, sizeof sz, "%04d-%02d-%02d", tmNow.tm_year + 1900, tmNow.tm_mon + 1,
                      tmNow.tm_mday);
        return std::string(sz);
    };
    // The day is taken before and after the save, because midnight may pass in between; either
    // date is then accepted.
    const std::string strBefore = Today();
    std::string strXml;
    strXml = Save();
    const std::string strAfter = Today();
    const Lines vecDate = ts::Slice(strXml, "<encoding>", "</encoding>");
    ASSERT_EQ(vecDate.size(), 4u);
    const std::string strDate = vecDate[2];
    EXPECT_TRUE(strDate == "<encoding-date>" + strBefore + "</encoding-date>" ||
                strDate == "<encoding-date>" + strAfter + "</encoding-date>")
        << strDate;
}

TEST_F(FrameTest, CannotCreateOutput) {
    const std::string strMissing = m_dir.File("missing/in.xml");
    // The error output is captured in a directory of its own, so that the listing of m_dir below
    // shows just what the saves left there.
    ts::TempDir errDir;
    ts::StderrCapture capture(errDir.File("stderr"));
    EXPECT_FALSE(ts::SaveMusicXml(m_strInput, strMissing, m_file));
    // A directory now occupies the output path, so the second save fails for a different reason
    // than the first: error 21 instead of error 2 for the missing parent directory.
    ASSERT_EQ(mkdir(m_strOutput.c_str(), 0755), 0);
    EXPECT_FALSE(ts::SaveMusicXml(m_strInput, m_strOutput, m_file));
    EXPECT_EQ(capture.Finish(), "can't create file '" + strMissing +
                                    "' (error 2: No such file or directory)\n"
                                    "can't create file '" +
                                    m_strOutput + "' (error 21: Is a directory)\n");
    // The entry in.xml is the directory made above. Together with the next check this shows that
    // the failed saves left no partial or temporary file, neither beside it nor inside it.
    EXPECT_EQ(ts::ListDir(m_dir.Path()), (Lines{"in.nwc", "in.xml"}));
    EXPECT_TRUE(ts::ListDir(m_strOutput).empty());
}

// A write that fails on the way (here at the file-size limit) makes Save fail and keeps the
// older output.
TEST_F(FrameTest, FailedWriteKeepsOlderOutput) {
    ts::WriteFile(m_strOutput, std::string("old"));
    // The title alone is longer than the 8192 bytes the child may write, so the limit is certain
    // to be hit.
    m_file.strTitle = std::string(20000, 't');
    AddStaves({{"S", 0, 0}});
    // Empties the stdio buffers before the fork, so that the child does not start with its own
    // copy of unwritten test output.
    fflush(nullptr);
    // The size limit is set in a child process because it applies to the whole process, and a
    // lowered hard limit cannot normally be raised again. The parent keeps its own limits for the
    // remaining tests.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal ends the process when the limit is exceeded. Ignored, it lets the
        // write return an error instead, which is the path under test.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {8192, 8192};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(10);
        // The exit codes tell the outcomes apart: 10 when the limit could not be set, 11 when the
        // save claimed success, 0 when it failed as expected. _exit leaves without running
        // destructors or exit handlers, so the fixture is torn down by the parent alone.
        _exit(ts::SaveMusicXml(m_strInput, m_strOutput, m_file) ? 11 : 0);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    // False if a signal ended the child; the exit code is meaningful only after a normal exit.
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 0);
    EXPECT_EQ(ts::ReadFile(m_strOutput), "old");
    // No further file may remain next to the older output after the failed write.
    EXPECT_EQ(ts::ListDir(m_dir.Path()), (Lines{"in.nwc", "in.xml"}));
}

// Through the reader and the driver: the frame carries the fields of the score file, and every
// part starts at the score's first measure number.
TEST(FrameConversion, FieldsOfTheScoreFile) {
    for (uint16_t nVersion : sb::kVersions) {
        SCOPED_TRACE(nVersion);
        sb::Score score(nVersion);
        score.Title("Rock & Roll").Author("Ann").Lyricist("Ben").Copyright("", "(c) two");
        score.Comment("Hymn & tune").MeasureStart(-3);
        score.AddStaff("Bass").Channel(9).Patch(32);
        // A staff with nothing set: its part name is empty, and channel and program come out as 1,
        // which are the builder's zeros raised by one.
        score.AddStaff("");
        const ts::Conversion c = xt::ConvertValid(score);
        ASSERT_TRUE(c.bXmlExists);

        const Lines vecLines = ts::Lines(c.strXml);
        ASSERT_GT(vecLines.size(), 2u);
        // Joins the two lines again with their newlines, so the same constant serves as in the
        // direct tests.
        EXPECT_EQ(vecLines[0] + "\n" + vecLines[1] + "\n", kHead);
        // Files before 2.00 have no lyricist.
        Lines vecFrame = {
            "<score-partwise>", "<work>",           "<work-title>Rock &amp; Roll</work-title>",
            "</work>",          "<identification>", "<creator type=\"composer\">Ann</creator>"};
        if (nVersion >= sb::V200) vecFrame.push_back("<creator type=\"lyricist\">Ben</creator>");
        vecFrame.insert(vecFrame.end(), {"<rights>(c) two</rights>", "<encoding>",
                                         "<software>staveport</software>"});
        EXPECT_EQ(ts::Slice(c.strXml, "<score-partwise>", "<software>staveport</software>"),
                  vecFrame);
        EXPECT_EQ(
            ts::Slice(c.strXml, "</encoding>", "</identification>"),
            (Lines{"</encoding>", "<miscellaneous>",
                   "<miscellaneous-field name=\"comment\">Hymn &amp; tune</miscellaneous-field>",
                   "</miscellaneous>", "</identification>"}));
        EXPECT_TRUE(xt::SameLines(ts::Slice(c.strXml, "<part-list>", "</part-list>"),
                                  {"<part-list>",
                                   "<score-part id=\"P1\">",
                                   "<part-name>Bass</part-name>",
                                   "<score-instrument id=\"P1-I1\">",
                                   "<instrument-name>Acoustic Bass</instrument-name>",
                                   "</score-instrument>",
                                   "<midi-instrument id=\"P1-I1\">",
                                   "<midi-channel>10</midi-channel>",
                                   "<midi-program>33</midi-program>",
                                   "</midi-instrument>",
                                   "</score-part>",
                                   "<score-part id=\"P2\">",
                                   "<part-name></part-name>",
                                   "<score-instrument id=\"P2-I1\">",
                                   "<instrument-name>Acoustic Grand Piano</instrument-name>",
                                   "</score-instrument>",
                                   "<midi-instrument id=\"P2-I1\">",
                                   "<midi-channel>1</midi-channel>",
                                   "<midi-program>1</midi-program>",
                                   "</midi-instrument>",
                                   "</score-part>",
                                   "</part-list>"}));
        // The start number holds for both parts, including the second one, which contains no
        // notes.
        for (int nPart : {1, 2}) {
            const Lines vecPart = xt::PartLines(c.strXml, nPart);
            ASSERT_FALSE(vecPart.empty());
            EXPECT_EQ(vecPart.front(), "<measure number=\"-3\">");
        }
    }
}

} // namespace

// The staff label a score carries from 2.00 on is the part's abbreviation, right after its name.
TEST(FrameLabelTest, StaffLabelIsThePartAbbreviation) {
    const struct {
        const char* szName;
        uint16_t nVersion;
        const char* szLabel;
        Lines vecNames;
    } kCases[] = {
        {"2.00",
         sb::V200,
         "Fl.",
         {"<part-name>Flute</part-name>", "<part-abbreviation>Fl.</part-abbreviation>"}},
        {"2.01, escaped",
         sb::V201,
         "Vln. I & II",
         {"<part-name>Flute</part-name>",
          "<part-abbreviation>Vln. I &amp; II</part-abbreviation>"}},
        {"an empty label", sb::V201, "", {"<part-name>Flute</part-name>"}},
        {"before 2.00 a staff has no label", sb::V175, "Fl.", {"<part-name>Flute</part-name>"}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        sb::Score s(k.nVersion);
        // The label is handed to the builder for all versions, including 1.75, where the expected
        // part has no abbreviation.
        s.AddStaff("Flute").Label(k.szLabel).Note(sb::Note::Quarter());
        const ts::Conversion c = xt::ConvertValid(s);
        const Lines vecPart = ts::Slice(c.strXml, "<score-part id=\"P1\">", "</score-part>");
        ASSERT_GE(vecPart.size(), 1 + k.vecNames.size() + 1);
        // Skips the opening tag and compares as many lines as the case names. The size check above
        // allows for that tag and for one line behind the names.
        EXPECT_EQ(Lines(vecPart.begin() + 1, vecPart.begin() + 1 + k.vecNames.size()), k.vecNames);
        // The instrument must follow at once: index 3 with an abbreviation, index 2 without. This
        // is what shows that an empty label writes no element at all.
        EXPECT_EQ(vecPart[1 + k.vecNames.size()], "<score-instrument id=\"P1-I1\">");
    }
}
