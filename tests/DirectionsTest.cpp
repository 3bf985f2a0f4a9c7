// Tempo, dynamic, pedal and text marks as MusicXML sound and direction elements.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "XmlFile.h"
#include "XmlTestHelpers.h"

#include "model/Objects.h"
#include "musicxml/Directions.h"
#include "musicxml/XMLWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// The standalone attribute stands in single quotes while version and encoding use double ones.
// Written compares the start of the file byte for byte, so the quotes and the closing newline are
// part of what is checked.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='no'?>\n";

// Lines of one direction with one direction-type whose inner lines are given.
std::string Direction(const std::string& strInner, const std::string& strPlacement = "below",
                      const std::string& strSound = "") {
    // The sound element goes inside the direction but after the closing direction-type, which is
    // the order MusicXML asks for. Inner lines and sound must bring their own newline at the end,
    // since none is added here. An empty strSound leaves no blank line.
    return "<direction placement=\"" + strPlacement + "\">\n<direction-type>\n" + strInner +
           "</direction-type>\n" + strSound + "</direction>\n";
}

// Builds on Direction, so the position shows only in the placement. There is no relative-y on
// these words, unlike the words expected from WriteText.
std::string ItalicWords(const std::string& strWords, const std::string& strPlacement = "below") {
    return Direction("<words font-style=\"italic\">" + strWords + "</words>\n", strPlacement);
}

// Runs the direction writers through a real file: a test hands Written a lambda that builds a mark
// on the stack and calls its writer, and gets back the bytes after the XML declaration. Expected
// strings come from Direction, ItalicWords and Sound, so line breaks and attribute order count as
// much as the values. Calls within one test reuse the same file name, so a result is right only if
// opening the file discards what an earlier call wrote.
class DirectionsTest : public testing::Test {
protected:
    // What the direction writers write for one mark, without the declaration.
    std::string Written(const std::function<void(XMLWriter&)>& fnWrite) {
        const std::string strPath = m_dir.File("out.xml");
        {
            // The inner block ends the life of the XmlFile before the path is read back, so the
            // comparison sees a finished file rather than one still being written.
            ts::XmlFile xml(strPath);
            XMLWriter& w = xml.Writer();
            fnWrite(w);
            // A writer must close each element it opened. Checking this before Close puts the
            // blame for an unbalanced element on the mark's writer, not on the end of the file.
            EXPECT_TRUE(w.OpenElements().empty());
            EXPECT_TRUE(xml.Close());
        }
        const std::string strFile = ts::ReadFile(strPath);
        // A failed EXPECT does not stop the function, so the next line still runs with a file that
        // is too short or starts differently.
        EXPECT_EQ(strFile.compare(0, kDeclaration.size(), kDeclaration), 0);
        // The smaller of the two lengths keeps substr within range: a start beyond the end would
        // throw std::out_of_range. A file shorter than the declaration therefore yields an empty
        // string, next to the failure already recorded above.
        return strFile.substr(std::min(kDeclaration.size(), strFile.size()));
    }

    ts::TempDir m_dir;
};

// Pins the conversion from the file's beat unit to quarters per minute. The factors by btBase from
// 0 to 5 are 1/2, 3/4, 1, 3/2, 2 and 3, and other bases leave the tempo as it is.
TEST_F(DirectionsTest, QuarterTempo) {
    struct Case {
        int16_t nTempo;
        uint8_t btBase;
        int nQuarters;
    };
    // The rounding differs by base. Base 0 drops the fraction, so 121 gives 60. Bases 1 and 3
    // round to the nearest whole number with halves away from zero: 90 * 3/4 = 67.5 gives 68, and
    // -61 * 3/2 = -91.5 gives -92. The extreme tempos show that the result needs more than 16
    // bits, as 32767 * 3 = 98301.
    const Case kCases[] = {
        {120, 2, 120},       {120, 0, 60},      {121, 0, 60},
        {-121, 0, -60},                                      // truncated toward zero
        {100, 1, 75},        {90, 1, 68},                    // 67.5 goes up
        {91, 1, 68},                                         // 68.25
        {89, 1, 67},                                         // 66.75
        {-90, 1, -68},       {50, 3, 75},       {61, 3, 92}, // 91.5
        {-61, 3, -92},       {60, 3, 90},       {60, 4, 120},
        {40, 5, 120},        {77, 6, 77},       {77, 255, 77},
        {0, 1, 0},           {32767, 1, 24575}, {32767, 3, 49151},
        {32767, 4, 65534},   {32767, 5, 98301}, {-32768, 5, -98304},
        {-32768, 3, -49152},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.nTempo << " base " << int(c.btBase));
        CTempoObj tempo(nullptr);
        tempo.nTempo = c.nTempo;
        tempo.btBase = c.btBase;
        EXPECT_EQ(GetQuarterTempo(tempo), c.nQuarters);
    }
}

// A tempo is a direction: its text when it has one, the metronome mark in the file's beat unit,
// and the playback tempo in quarters.
TEST_F(DirectionsTest, TempoDirection) {
    // Position only selects above or below here, with no relative-y. An empty text drops the whole
    // first direction-type, not just its words. The sound tempo is in quarters while per-minute
    // keeps the stored number: 60 dotted quarters are written as 60 and sound as 90.
    const struct {
        int8_t btPos;
        int16_t nTempo;
        uint8_t btBase;
        std::string strText;
        const char* szExpected;
    } kCases[] = {
        {-8, 60, 3, "Allegro",
         "<direction placement=\"above\">\n<direction-type>\n<words>Allegro</words>\n"
         "</direction-type>\n<direction-type>\n<metronome>\n<beat-unit>quarter</beat-unit>\n"
         "<beat-unit-dot/>\n<per-minute>60</per-minute>\n</metronome>\n</direction-type>\n"
         "<sound tempo=\"90\"/>\n</direction>\n"},
        {0, 120, 2, "",
         "<direction placement=\"below\">\n<direction-type>\n<metronome>\n"
         "<beat-unit>quarter</beat-unit>\n<per-minute>120</per-minute>\n</metronome>\n"
         "</direction-type>\n<sound tempo=\"120\"/>\n</direction>\n"},
        // A text of characters XML cannot carry still has its (empty) words.
        {-1, 100, 1, std::string("\x01\x02"),
         "<direction placement=\"above\">\n<direction-type>\n<words></words>\n"
         "</direction-type>\n<direction-type>\n<metronome>\n<beat-unit>eighth</beat-unit>\n"
         "<beat-unit-dot/>\n<per-minute>100</per-minute>\n</metronome>\n</direction-type>\n"
         "<sound tempo=\"75\"/>\n</direction>\n"},
        {5, 32767, 5, "Tempo I & II",
         "<direction placement=\"below\">\n<direction-type>\n<words>Tempo I &amp; II</words>\n"
         "</direction-type>\n<direction-type>\n<metronome>\n<beat-unit>half</beat-unit>\n"
         "<beat-unit-dot/>\n<per-minute>32767</per-minute>\n</metronome>\n</direction-type>\n"
         "<sound tempo=\"98301\"/>\n</direction>\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szExpected);
        // A fresh object is filled inside the lambda for each row, so no field carries over from
        // the row before.
        EXPECT_EQ(Written([&](XMLWriter& w) {
                      CTempoObj tempo(nullptr);
                      tempo.btPos = c.btPos;
                      tempo.nTempo = c.nTempo;
                      tempo.btBase = c.btBase;
                      tempo.strText = c.strText;
                      WriteTempo(w, tempo);
                  }),
                  c.szExpected);
    }
}

// The metronome's beat unit by btBase, and per-minute as the signed number stored.
TEST_F(DirectionsTest, TempoBeatUnits) {
    // For bases 0 to 5, half the base picks eighth, quarter or half, and an odd base adds the dot:
    // 5 / 2 = 2 with remainder 1 is a dotted half. Bases 6 and 255 fall back to a plain quarter,
    // which agrees with GetQuarterTempo leaving their tempo unchanged. A negative tempo is written
    // as it is, not clamped.
    const struct {
        uint8_t btBase;
        int16_t nTempo;
        const char* szUnit;
    } kCases[] = {
        {0, 80, "<beat-unit>eighth</beat-unit>\n<per-minute>80</per-minute>\n"},
        {1, 80, "<beat-unit>eighth</beat-unit>\n<beat-unit-dot/>\n<per-minute>80</per-minute>\n"},
        {2, 80, "<beat-unit>quarter</beat-unit>\n<per-minute>80</per-minute>\n"},
        {3, 80, "<beat-unit>quarter</beat-unit>\n<beat-unit-dot/>\n<per-minute>80</per-minute>\n"},
        {4, 80, "<beat-unit>half</beat-unit>\n<per-minute>80</per-minute>\n"},
        {5, 80, "<beat-unit>half</beat-unit>\n<beat-unit-dot/>\n<per-minute>80</per-minute>\n"},
        {6, 80, "<beat-unit>quarter</beat-unit>\n<per-minute>80</per-minute>\n"},
        {255, 80, "<beat-unit>quarter</beat-unit>\n<per-minute>80</per-minute>\n"},
        {2, -5, "<beat-unit>quarter</beat-unit>\n<per-minute>-5</per-minute>\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.btBase));
        CTempoObj tempo(nullptr);
        tempo.nTempo = c.nTempo;
        tempo.btBase = c.btBase;
        const std::string strXml = Written([&](XMLWriter& w) { WriteTempo(w, tempo); });
        // The sound value is taken from GetQuarterTempo, so this test shows only that writer and
        // function agree, for example on 60 for base 1 at tempo 80. The numbers themselves are
        // pinned by QuarterTempo. With no text set, the metronome is the first direction-type.
        EXPECT_EQ(strXml, "<direction placement=\"below\">\n<direction-type>\n<metronome>\n" +
                              std::string(c.szUnit) + "</metronome>\n</direction-type>\n" +
                              "<sound tempo=\"" + std::to_string(GetQuarterTempo(tempo)) +
                              "\"/>\n" + "</direction>\n");
    }
}

TEST_F(DirectionsTest, DynamicNames) {
    // The index is the style code, so the order of this table is part of the expectation.
    const char* const kNames[] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"};
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int nStyle = 0; nStyle < 256; ++nStyle) {
        SCOPED_TRACE(nStyle);
        // The low five bits hold the code. Style 0x25 is 37, and 37 & 31 = 5 gives f, the same as
        // style 5. Style 0x28 leaves 8, which has no name.
        const int nCode = nStyle & 0x1F;
        const std::string strXml = Written([&](XMLWriter& w) {
            CDynamicObj dyn(nullptr);
            dyn.btStyle = static_cast<uint8_t>(nStyle);
            WriteDynamic(w, dyn);
        });
        // Codes without a name write nothing; the upper bits do not count.
        if (nCode >= 8) {
            EXPECT_EQ(strXml, "");
        } else {
            // No position is set on the object, so the -20 also pins the default position of 0:
            // -10 * (0 + 2).
            EXPECT_EQ(strXml, Direction("<dynamics relative-y=\"-20\">\n<" +
                                        std::string(kNames[nCode]) + "/>\n</dynamics>\n"));
        }
    }
}

// relative-y is -10 * (position + 2), the position a signed byte; marks at negative positions
// are placed above.
const struct {
    // The ends of the signed byte are included because the result does not fit in one: -10 * (-128
    // + 2) = 1260 and -10 * (127 + 2) = -1290. The sum and product must be done in a wider type.
    int8_t btPos;
    const char* szY;
    // Placement follows the sign of the position, not of relative-y. Position -1 gives -10 and -2
    // gives 0, yet both count as above.
    const char* szPlacement;
} kPositions[] = {{0, "-20", "below"},     {-8, "60", "above"},    {4, "-60", "below"},
                  {-2, "0", "above"},      {-1, "-10", "above"},   {1, "-30", "below"},
                  {-128, "1260", "above"}, {127, "-1290", "below"}};

TEST_F(DirectionsTest, RelativeYOfEveryKind) {
    for (const auto& p : kPositions) {
        // Cast to int because an int8_t would be streamed as a character.
        SCOPED_TRACE(int(p.btPos));
        const std::string strY = p.szY;
        // Three kinds of mark go into one file, so the test also covers their order and shows that
        // one direction leaves nothing behind that changes the next.
        const std::string strXml = Written([&](XMLWriter& w) {
            CDynamicObj dyn(nullptr);
            dyn.btPos = p.btPos;
            dyn.btStyle = 5;
            WriteDynamic(w, dyn);
            CPedalObj pedal(nullptr);
            pedal.btPos = p.btPos;
            pedal.btStyle = 1;
            WritePedal(w, pedal);
            CTextObj text(nullptr);
            text.btPos = p.btPos;
            text.strText = "x";
            WriteText(w, text);
        });
        const std::string strPlacement = p.szPlacement;
        EXPECT_EQ(
            strXml,
            Direction("<dynamics relative-y=\"" + strY + "\">\n<f/>\n</dynamics>\n", strPlacement) +
                Direction("<pedal relative-y=\"" + strY + "\" type=\"start\"/>\n", strPlacement) +
                Direction("<words relative-y=\"" + strY + "\">x</words>\n", strPlacement));
    }
}

TEST_F(DirectionsTest, PedalStyles) {
    const struct {
        uint8_t btStyle;
        // Null marks a style that must write nothing at all.
        const char* szExpected;
    } kCases[] = {
        {1, "<pedal relative-y=\"-20\" type=\"start\"/>\n"},
        {0, "<pedal relative-y=\"-20\" type=\"stop\"/>\n"},
        {2, nullptr},
        {3, nullptr},
        {255, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.btStyle));
        const std::string strXml = Written([&](XMLWriter& w) {
            CPedalObj pedal(nullptr);
            pedal.btStyle = c.btStyle;
            WritePedal(w, pedal);
        });
        // The null test comes first because a std::string must not be built from a null pointer.
        // Styles from 2 up expect an empty result, not a direction without content.
        EXPECT_EQ(strXml, c.szExpected ? Direction(c.szExpected) : std::string());
    }
}

TEST_F(DirectionsTest, TextWords) {
    // An empty text still gets its words element, whereas WriteTempo leaves the words out.
    // Ampersand and angle brackets are escaped but double quotes stay, as they need no escape in
    // element content. The control characters 0x01 and 0x1F vanish, and the two UTF-8 bytes of the
    // accented letter pass through unchanged.
    const struct {
        std::string strText;
        const char* szWords;
    } kCases[] = {
        {"Allegro", "<words relative-y=\"-20\">Allegro</words>\n"},
        {"Tempo I & II", "<words relative-y=\"-20\">Tempo I &amp; II</words>\n"},
        {"", "<words relative-y=\"-20\"></words>\n"},
        {"<cresc.> \"molto\"", "<words relative-y=\"-20\">&lt;cresc.&gt; \"molto\"</words>\n"},
        {std::string("\x01rit.\x1F"), "<words relative-y=\"-20\">rit.</words>\n"},
        {std::string("pi\xC3\xB9 mosso"), "<words relative-y=\"-20\">pi\xC3\xB9 mosso</words>\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szWords);
        const std::string strXml = Written([&](XMLWriter& w) {
            CTextObj text(nullptr);
            text.strText = c.strText;
            // Font and justification are given values other than zero on purpose of the
            // comparison: the expected lines hold no trace of them, so the test fails if either
            // starts to affect the output.
            text.btFont = 3;
            text.btJustification = 2;
            WriteText(w, text);
        });
        EXPECT_EQ(strXml, Direction(c.szWords));
    }
}

// Ends with a newline because Direction inserts its third argument as it stands.
std::string Sound(const std::string& strAttr) {
    return "<sound " + strAttr + "/>\n";
}

// Coda and segno signs and the jump words, each with its playback attribute.
TEST_F(DirectionsTest, FlowDirections) {
    // Styles 4 to 6 share one sound attribute and 7 to 9 another, so the "al Coda" and "al Fine"
    // forms differ from the plain jump only in their words. The style is signed, so the check for
    // unknown codes has to hold at both ends: -1 writes nothing, just like 10 and 32767.
    const struct {
        int16_t nStyle;
        int8_t btPos;
        std::string strExpected;
    } kCases[] = {
        {0, -8, Direction("<coda/>\n", "above", Sound("coda=\"coda\""))},
        {1, -8, Direction("<segno/>\n", "above", Sound("segno=\"segno\""))},
        {2, 0, Direction("<words>Fine</words>\n", "below", Sound("fine=\"yes\""))},
        {3, -1, Direction("<words>To Coda</words>\n", "above", Sound("tocoda=\"coda\""))},
        {4, 6, Direction("<words>D.C.</words>\n", "below", Sound("dacapo=\"yes\""))},
        {5, -8, Direction("<words>D.C. al Coda</words>\n", "above", Sound("dacapo=\"yes\""))},
        {6, -8, Direction("<words>D.C. al Fine</words>\n", "above", Sound("dacapo=\"yes\""))},
        {7, -8, Direction("<words>D.S.</words>\n", "above", Sound("dalsegno=\"segno\""))},
        {8, -8, Direction("<words>D.S. al Coda</words>\n", "above", Sound("dalsegno=\"segno\""))},
        {9, -8, Direction("<words>D.S. al Fine</words>\n", "above", Sound("dalsegno=\"segno\""))},
        {10, -8, ""},
        {-1, -8, ""},
        {32767, -8, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nStyle);
        EXPECT_EQ(Written([&](XMLWriter& w) {
                      CFlowDirObj flow(nullptr);
                      flow.nStyle = c.nStyle;
                      flow.btPos = c.btPos;
                      // Set to the same value in each row while the expected placement varies, so
                      // placement must come from btPos alone: -8 is above and 0 is below.
                      flow.btPlacement = 1;
                      WriteFlowDir(w, flow);
                  }),
                  c.strExpected);
    }
}

// A variance or performance mark (objects cannot be copied).
template <class T> std::unique_ptr<T> Mark(uint8_t btStyle, int8_t btPos) {
    // T needs a constructor that accepts nullptr and the fields btStyle and btPos. The caller owns
    // the result.
    auto pMark = std::make_unique<T>(nullptr);
    pMark->btStyle = btStyle;
    pMark->btPos = btPos;
    return pMark;
}

// Tempo words, dynamic variances and performance words as italic words (rfz and sfz as
// dynamics); codes without a name write nothing.
TEST_F(DirectionsTest, VarianceAndPerformanceWords) {
    // Selects which mark class and writer a row uses, since the same style number means a
    // different word in each: 5 is ritardando as a tempo word and espressivo as a performance
    // word.
    enum Kind { kTempVar, kDynVar, kPerform };
    const struct {
        Kind kind;
        uint8_t btStyle;
        int8_t btPos;
        // The rfz and sfz rows expect a dynamics element without relative-y, unlike the one
        // WriteDynamic produces. Position 8 therefore shows only as below and -9 only as above.
        std::string strExpected;
    } kCases[] = {
        {kTempVar, 2, -6, ItalicWords("accelerando", "above")},
        {kTempVar, 3, 0, ItalicWords("allargando")},
        {kTempVar, 4, 0, ItalicWords("rallentando")},
        {kTempVar, 5, 0, ItalicWords("ritardando")},
        {kTempVar, 6, 0, ItalicWords("ritenuto")},
        {kTempVar, 7, 0, ItalicWords("rubato")},
        {kTempVar, 8, 0, ItalicWords("stringendo")},
        {kTempVar, 9, 0, ""},
        {kTempVar, 255, 0, ""},
        {kDynVar, 0, 8, ItalicWords("cresc.")},
        {kDynVar, 1, -3, ItalicWords("decresc.", "above")},
        {kDynVar, 2, 8, ItalicWords("dim.")},
        {kDynVar, 3, 8, Direction("<dynamics>\n<rfz/>\n</dynamics>\n")},
        {kDynVar, 4, -9, Direction("<dynamics>\n<sfz/>\n</dynamics>\n", "above")},
        {kDynVar, 5, 8, ""},
        {kDynVar, 255, 8, ""},
        {kPerform, 0, 0, ItalicWords("ad libitum")},
        {kPerform, 1, 0, ItalicWords("animato")},
        {kPerform, 2, 0, ItalicWords("cantabile")},
        {kPerform, 3, 0, ItalicWords("con brio")},
        {kPerform, 4, -7, ItalicWords("dolce", "above")},
        {kPerform, 5, 0, ItalicWords("espressivo")},
        {kPerform, 6, 0, ItalicWords("grazioso")},
        {kPerform, 7, 0, ItalicWords("legato")},
        {kPerform, 8, 0, ItalicWords("maestoso")},
        {kPerform, 9, 0, ItalicWords("marcato")},
        {kPerform, 10, 0, ItalicWords("meno mosso")},
        {kPerform, 11, 0, ItalicWords("poco a poco")},
        {kPerform, 12, 0, ItalicWords("pi\xC3\xB9 mosso")},
        {kPerform, 13, 0, ItalicWords("semplice")},
        {kPerform, 14, 0, ItalicWords("simile")},
        {kPerform, 15, 0, ItalicWords("solo")},
        {kPerform, 16, 0, ItalicWords("sostenuto")},
        {kPerform, 17, 0, ItalicWords("sotto voce")},
        {kPerform, 18, 0, ItalicWords("staccato")},
        {kPerform, 19, 0, ItalicWords("subito")},
        {kPerform, 20, 0, ItalicWords("tenuto")},
        {kPerform, 21, 0, ItalicWords("tutti")},
        {kPerform, 22, 0, ItalicWords("volta subito")},
        {kPerform, 23, 0, ""},
        {kPerform, 255, 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.kind << " style " << int(c.btStyle));
        EXPECT_EQ(Written([&](XMLWriter& w) {
                      switch (c.kind) {
                      // The temporary unique_ptr lives until the end of the full expression, so
                      // the dereferenced mark stays valid for the whole call of the writer.
                      case kTempVar: WriteTempVar(w, *Mark<CTempVarObj>(c.btStyle, c.btPos)); break;
                      case kDynVar: WriteDynVar(w, *Mark<CDynVarObj>(c.btStyle, c.btPos)); break;
                      case kPerform: WritePerform(w, *Mark<CPerformObj>(c.btStyle, c.btPos)); break;
                      }
                  }),
                  c.strExpected);
    }
}

// Through the reader and the measure loop: each mark lands where it stands among the rests, placed
// by its position, and marks without an output leave no trace.
TEST(DirectionsConversion, MarksLandWhereTheyStand) {
    // A whole rest lasts 4 because the first measure declares one division per quarter. Both
    // measures expect the same lines.
    const xt::Lines vecRest = xt::Exp::Rest().Dur(4).Type("whole").Get();
    // Works on lists of lines instead of one string and has no place for a sound element, so the
    // tempo and the flow direction below are spelled out in full.
    auto Dir = [](const char* szPlacement, const xt::Lines& inner) {
        return xt::Cat(
            {{std::string("<direction placement=\"") + szPlacement + "\">", "<direction-type>"},
             inner,
             {"</direction-type>", "</direction>"}});
    };
    // The same score is built for each listed file version, so a mark that older files store
    // differently must still come out as expected.
    for (uint16_t nVersion : sb::kVersions) {
        SCOPED_TRACE(nVersion);
        const bool bOld = nVersion < sb::V170;
        sb::Score score(nVersion);
        sb::Staff& staff = score.AddStaff("S");
        // Tempo and text stand before the rest and the dynamic after it, so the expected lines can
        // show that order is kept. Position 4 of the dynamic gives -10 * (4 + 2) = -60, and code 5
        // gives f.
        staff.Tempo(-8, 0, 60, 3, "Allegro")
            .Text(0, "Tempo I & II")
            .Rest(sb::Note::Whole())
            .Dynamic(4, 0, 5);
        // Files before 1.70 hold only three bits of the code, all of them named.
        if (!bOld) staff.Dynamic(0, 0, 9);
        // Starts the second measure. The pedal with style 2 and the flow direction with style 10
        // are the marks that must leave no trace. A tempo word and a pedal follow the last rest,
        // which checks that marks with no note or rest after them are still written.
        staff.Bar()
            .Pedal(0, 0, 1)
            .Pedal(0, 0, 2)
            .DynVar(-4, 0, 0)
            .Perform(-4, 0, 4)
            .FlowDir(0, 0, 6)
            .FlowDir(0, 0, 10)
            .Rest(sb::Note::Whole())
            // Before 1.70 only the low four bits of the style are kept: 0x15 is 5.
            .TempVar(2, 0, bOld ? 0x15 : 5)
            .Pedal(-2, 0, 0);
        const ts::Conversion c = xt::ConvertValid(score);
        // After the f the measure ends at once, so the dynamic with code 9 that newer versions add
        // must not show up.
        EXPECT_TRUE(xt::SameLines(
            xt::MeasureLines(c.strXml, 1),
            xt::Cat({{"<measure number=\"1\">"},
                     xt::Divisions(1),
                     {"<direction placement=\"above\">", "<direction-type>",
                      "<words>Allegro</words>", "</direction-type>", "<direction-type>",
                      "<metronome>", "<beat-unit>quarter</beat-unit>", "<beat-unit-dot/>",
                      "<per-minute>60</per-minute>", "</metronome>", "</direction-type>",
                      "<sound tempo=\"90\"/>", "</direction>"},
                     Dir("below", {"<words relative-y=\"-20\">Tempo I &amp; II</words>"}),
                     vecRest,
                     Dir("below", {"<dynamics relative-y=\"-60\">", "<f/>", "</dynamics>"}),
                     {"</measure>"}})));
        // Flow directions before 1.70 stand above the staff (position -8).
        EXPECT_TRUE(xt::SameLines(
            xt::MeasureLines(c.strXml, 2),
            xt::Cat({{"<measure number=\"2\">"},
                     Dir("below", {"<pedal relative-y=\"-20\" type=\"start\"/>"}),
                     Dir("above", {"<words font-style=\"italic\">cresc.</words>"}),
                     Dir("above", {"<words font-style=\"italic\">dolce</words>"}),
                     {bOld ? "<direction placement=\"above\">" : "<direction placement=\"below\">",
                      "<direction-type>", "<words>D.C. al Fine</words>", "</direction-type>",
                      "<sound dacapo=\"yes\"/>", "</direction>"},
                     vecRest,
                     Dir("below", {"<words font-style=\"italic\">ritardando</words>"}),
                     Dir("above", {"<pedal relative-y=\"0\" type=\"stop\"/>"}),
                     {"<barline location=\"right\">", "<bar-style>light-heavy</bar-style>",
                      "</barline>", "</measure>"}})));
    }
}

} // namespace
