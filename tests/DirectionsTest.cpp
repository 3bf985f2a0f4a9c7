// Tempo, dynamic, pedal and text marks as MusicXML sound and direction elements.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "XmlTestHelpers.h"

#include "model/Objects.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='no'?>\n";

// Lines of one direction whose innermost element line is given.
std::string Direction(const std::string& strInner) {
    return "<direction>\n<direction-type>\n" + strInner + "</direction-type>\n</direction>\n";
}

class DirectionsTest : public testing::Test {
protected:
    // What the saver writes for one mark, without the declaration.
    std::string Written(const std::function<void(XMLSaver&, XMLWriter&)>& fnWrite) {
        const std::string strPath = m_dir.File("out.xml");
        {
            XMLWriter w(wxString::FromUTF8(strPath.c_str()));
            EXPECT_TRUE(w.IsOpen());
            XMLSaver saver;
            fnWrite(saver, w);
            EXPECT_TRUE(w.OpenElements().empty());
            EXPECT_TRUE(w.Close());
        }
        const std::string strFile = ts::ReadFile(strPath);
        EXPECT_EQ(strFile.compare(0, kDeclaration.size(), kDeclaration), 0);
        return strFile.substr(std::min(kDeclaration.size(), strFile.size()));
    }

    ts::TempDir m_dir;
};

TEST_F(DirectionsTest, QuarterTempo) {
    struct Case {
        int16_t nTempo;
        uint8_t btBase;
        int nQuarters;
    };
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
        EXPECT_EQ(XMLSaver::GetQuarterTempo(tempo), c.nQuarters);
    }
}

// A tempo is a bare sound element; its position, placement and text are not written.
TEST_F(DirectionsTest, TempoIsASoundElement) {
    EXPECT_EQ(Written([](XMLSaver& s, XMLWriter& w) {
                  CTempoObj tempo(nullptr);
                  tempo.nTempo = 60;
                  tempo.btBase = 3;
                  tempo.btPos = -8;
                  tempo.btPlacement = 1;
                  tempo.strText = "Allegro";
                  s.WriteTempo(w, tempo);
                  tempo.nTempo = 32767;
                  tempo.btBase = 5;
                  s.WriteTempo(w, tempo);
              }),
              "<sound tempo=\"90\"/>\n<sound tempo=\"98301\"/>\n");
}

TEST_F(DirectionsTest, DynamicNames) {
    const char* const kNames[] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"};
    for (int nStyle = 0; nStyle < 256; ++nStyle) {
        SCOPED_TRACE(nStyle);
        const int nCode = nStyle & 0x1F;
        const std::string strXml = Written([&](XMLSaver& s, XMLWriter& w) {
            CDynamicObj dyn(nullptr);
            dyn.btStyle = static_cast<uint8_t>(nStyle);
            s.WriteDynamic(w, dyn);
        });
        // Codes without a name write nothing; the upper bits do not count.
        if (nCode >= 8) {
            EXPECT_EQ(strXml, "");
        } else {
            EXPECT_EQ(strXml, Direction("<dynamics relative-y=\"-20\">\n<" +
                                        std::string(kNames[nCode]) + "/>\n</dynamics>\n"));
        }
    }
}

// relative-y is -10 * (position + 2), the position a signed byte.
const struct {
    int8_t btPos;
    const char* szY;
} kPositions[] = {{0, "-20"}, {-8, "60"}, {4, "-60"}, {-2, "0"}, {-128, "1260"}, {127, "-1290"}};

TEST_F(DirectionsTest, RelativeYOfEveryKind) {
    for (const auto& p : kPositions) {
        SCOPED_TRACE(int(p.btPos));
        const std::string strY = p.szY;
        const std::string strXml = Written([&](XMLSaver& s, XMLWriter& w) {
            CDynamicObj dyn(nullptr);
            dyn.btPos = p.btPos;
            dyn.btStyle = 5;
            s.WriteDynamic(w, dyn);
            CPedalObj pedal(nullptr);
            pedal.btPos = p.btPos;
            pedal.btStyle = 1;
            s.WritePedal(w, pedal);
            CTextObj text(nullptr);
            text.btPos = p.btPos;
            text.strText = "x";
            s.WriteText(w, text);
        });
        EXPECT_EQ(strXml, Direction("<dynamics relative-y=\"" + strY + "\">\n<f/>\n</dynamics>\n") +
                              Direction("<pedal relative-y=\"" + strY + "\" type=\"start\"/>\n") +
                              Direction("<words relative-y=\"" + strY + "\">x</words>\n"));
    }
}

TEST_F(DirectionsTest, PedalStyles) {
    const struct {
        uint8_t btStyle;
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
        const std::string strXml = Written([&](XMLSaver& s, XMLWriter& w) {
            CPedalObj pedal(nullptr);
            pedal.btStyle = c.btStyle;
            s.WritePedal(w, pedal);
        });
        EXPECT_EQ(strXml, c.szExpected ? Direction(c.szExpected) : std::string());
    }
}

TEST_F(DirectionsTest, TextWords) {
    const struct {
        wxString strText;
        const char* szWords;
    } kCases[] = {
        {"Allegro", "<words relative-y=\"-20\">Allegro</words>\n"},
        {"Tempo I & II", "<words relative-y=\"-20\">Tempo I &amp; II</words>\n"},
        {"", "<words relative-y=\"-20\"></words>\n"},
        {"<cresc.> \"molto\"", "<words relative-y=\"-20\">&lt;cresc.&gt; \"molto\"</words>\n"},
        {wxString::FromUTF8("\x01rit.\x1F"), "<words relative-y=\"-20\">rit.</words>\n"},
        {wxString::FromUTF8("pi\xC3\xB9 mosso"),
         "<words relative-y=\"-20\">pi\xC3\xB9 mosso</words>\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szWords);
        const std::string strXml = Written([&](XMLSaver& s, XMLWriter& w) {
            CTextObj text(nullptr);
            text.strText = c.strText;
            text.btFont = 3;
            text.btJustification = 2;
            s.WriteText(w, text);
        });
        EXPECT_EQ(strXml, Direction(c.szWords));
    }
}

// Through the reader and the measure loop: each mark lands where it stands among the rests, a
// tempo's own text is not written, and marks without an output leave no trace.
TEST(DirectionsConversion, MarksLandWhereTheyStand) {
    const xt::Lines vecRest = xt::Exp::Rest().Dur(4).Type("whole").Get();
    for (uint16_t nVersion : sb::kVersions) {
        SCOPED_TRACE(nVersion);
        sb::Score score(nVersion);
        sb::Staff& staff = score.AddStaff("S");
        staff.Tempo(-8, 0, 60, 3, "Allegro")
            .Text(0, "Tempo I & II")
            .Rest(sb::Note::Whole())
            .Dynamic(4, 0, 5);
        // Files before 1.70 hold only three bits of the code, all of them named.
        if (nVersion >= sb::V170) staff.Dynamic(0, 0, 9);
        staff.Bar()
            .Pedal(0, 0, 1)
            .Pedal(0, 0, 2)
            .TempVar(0, 0, 1)
            .DynVar(0, 0, 1)
            .Perform(0, 0, 1)
            .FlowDir(0, 0, 1)
            .Rest(sb::Note::Whole())
            .Pedal(-2, 0, 0);
        const ts::Conversion c = xt::ConvertValid(score);
        EXPECT_TRUE(xt::SameLines(
            xt::MeasureLines(c.strXml, 1),
            xt::Cat({{"<measure number=\"1\">"},
                     xt::Divisions(1),
                     {"<sound tempo=\"90\"/>"},
                     {"<direction>", "<direction-type>",
                      "<words relative-y=\"-20\">Tempo I &amp; II</words>", "</direction-type>",
                      "</direction>"},
                     vecRest,
                     {"<direction>", "<direction-type>", "<dynamics relative-y=\"-60\">", "<f/>",
                      "</dynamics>", "</direction-type>", "</direction>", "</measure>"}})));
        EXPECT_TRUE(xt::SameLines(
            xt::MeasureLines(c.strXml, 2),
            xt::Cat({{"<measure number=\"2\">", "<direction>", "<direction-type>",
                      "<pedal relative-y=\"-20\" type=\"start\"/>", "</direction-type>",
                      "</direction>"},
                     vecRest,
                     {"<direction>", "<direction-type>", "<pedal relative-y=\"0\" type=\"stop\"/>",
                      "</direction-type>", "</direction>", "<barline location=\"right\">",
                      "<bar-style>light-heavy</bar-style>", "</barline>", "</measure>"}})));
        EXPECT_EQ(c.strXml.find("Allegro"), std::string::npos);
    }
}

} // namespace
