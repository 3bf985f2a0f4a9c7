#pragma once
// Shared pieces of the staff content tests: converting a built score, cutting the output
// into parts, measures and notes, and building the expected lines of a note.

#include "ScoreBuilder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace xt {

using Lines = std::vector<std::string>;

// A quarter note at the position, with nothing else set.
inline sb::Note Q(int8_t nPos) {
    return sb::Note::Quarter(nPos);
}
// The same with the stem up, and with the stem down.
inline sb::Note Up(int8_t nPos) {
    return sb::Note::Quarter(nPos).Stem(1);
}
inline sb::Note Down(int8_t nPos) {
    return sb::Note::Quarter(nPos).Stem(2);
}

// Converts in-process; the conversion must succeed and the file must be valid MusicXML.
inline ts::Conversion ConvertValid(const sb::Score& score) {
    // The checks below do not stop the test, so the caller gets the conversion even after a
    // failure and may find strXml without a document in it.
    ts::Conversion c = ts::Convert(score.Build());
    EXPECT_EQ(c.nStatus, 0) << c.strErr;
    EXPECT_TRUE(c.bXmlExists) << c.strErr;
    if (c.bXmlExists) {
        // The validator's answer is compared with an empty string, so its messages appear in the
        // failure report.
        EXPECT_EQ(ts::ValidateMusicXmlText(c.strXml), "");
    }
    return c;
}

inline std::string Join(const Lines& lines) {
    std::string str;
    // The indent sets the lines apart from the surrounding words in a failure message; it is not
    // part of the compared text.
    for (const std::string& s : lines) str += "  " + s + "\n";
    return str;
}

inline Lines Cat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The lines inside <part id="Pn">, without the part tags.
inline Lines PartLines(const std::string& strXml, int nPart = 1) {
    const Lines all = ts::Lines(strXml);
    const std::string strOpen = "<part id=\"P" + std::to_string(nPart) + "\">";
    auto it = std::find(all.begin(), all.end(), strOpen);
    if (it == all.end()) return {};
    // When the closing tag is missing, end is the end of the file and the rest of the text counts
    // as the part.
    auto end = std::find(it, all.end(), std::string("</part>"));
    return Lines(it + 1, end);
}

// The slur lines of part Pn.
inline Lines SlurLines(const std::string& strXml, int nPart = 1) {
    Lines l;
    for (const std::string& s : PartLines(strXml, nPart))
        if (s.compare(0, 5, "<slur") == 0) l.push_back(s);
    return l;
}

// From <measure number="m"> to its </measure>, both included.
inline Lines MeasureLines(const std::string& strXml, int nMeasure, int nPart = 1) {
    const Lines part = PartLines(strXml, nPart);
    // The whole line must match, so a measure tag with further attributes is not found.
    const std::string strOpen = "<measure number=\"" + std::to_string(nMeasure) + "\">";
    auto it = std::find(part.begin(), part.end(), strOpen);
    if (it == part.end()) return {};
    auto end = std::find(it, part.end(), std::string("</measure>"));
    // Unlike PartLines, a measure that is never closed gives nothing.
    if (end == part.end()) return {};
    return Lines(it, end + 1);
}

// Every <note> ... </note> block, in order.
inline std::vector<Lines> NoteBlocks(const Lines& lines) {
    std::vector<Lines> notes;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "<note>") continue;
        Lines note;
        // Moves the outer index along, so the search for the next note goes on after this </note>.
        // A note without its end tag takes all remaining lines and is still returned.
        for (; i < lines.size(); ++i) {
            note.push_back(lines[i]);
            if (lines[i] == "</note>") break;
        }
        notes.push_back(note);
    }
    return notes;
}

inline std::vector<Lines> Notes(const std::string& strXml, int nPart = 1) {
    return NoteBlocks(PartLines(strXml, nPart));
}

inline size_t CountLine(const Lines& lines, const std::string& strLine) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), strLine));
}

// Gives the index of the first line of the run at or after nFrom, or npos. In {a, b, a, c} the run
// {a, c} is found at 2. An empty run counts as found at nFrom.
inline size_t FindRun(const Lines& lines, const Lines& run, size_t nFrom = 0) {
    if (run.empty()) return nFrom;
    // Written as a sum because lines.size() - run.size() would wrap round to a huge number when
    // the run is the longer one.
    for (size_t i = nFrom; i + run.size() <= lines.size(); ++i)
        if (std::equal(run.begin(), run.end(), lines.begin() + static_cast<long>(i))) return i;
    return std::string::npos;
}

// The run of lines occurs, consecutively, somewhere in the lines.
inline testing::AssertionResult HasRun(const Lines& lines, const Lines& run) {
    if (FindRun(lines, run) != std::string::npos) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "run\n" << Join(run) << "not found in\n" << Join(lines);
}

inline testing::AssertionResult SameLines(const Lines& actual, const Lines& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    testing::AssertionResult r = testing::AssertionFailure();
    r << "first difference at line " << i << ": expected \""
      << (i < expected.size() ? expected[i] : "(end)") << "\", actual \""
      << (i < actual.size() ? actual[i] : "(end)") << "\"\nexpected:\n"
      << Join(expected) << "actual:\n"
      << Join(actual);
    return r;
}

// The lines strictly between the n-th line equal to strAfter (from 0) and the next line
// equal to strBefore; empty when not found.
inline Lines Between(const Lines& lines, const std::string& strAfter, const std::string& strBefore,
                     size_t nOccurrence = 0) {
    size_t nSeen = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // nSeen is counted up only on lines equal to strAfter, because the || skips it on others.
        // With nOccurrence 1 the first match compares 0 with 1 and is passed over, and the second
        // is taken.
        if (lines[i] != strAfter || nSeen++ != nOccurrence) continue;
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (lines[j] == strBefore)
                return Lines(lines.begin() + static_cast<long>(i + 1),
                             lines.begin() + static_cast<long>(j));
        // A missing strBefore gives the same empty result as two adjacent lines, so a caller
        // cannot tell these apart.
        return {};
    }
    return {};
}

// The measures of a G major staff in 4/4: two quarters (C5, D5), a barline, a half note (E5) and
// a half rest, with the default closing barline. Written alike from the score file and from a
// staff built in memory.
inline const Lines& GMajorExampleMeasures() {
    // Built once and shared by reference. With 4 divisions to a quarter, the quarters last 4 and
    // the half note and half rest 8, so the first measure holds only half of its 4/4 time.
    static const Lines kLines = {
        "<measure number=\"1\">",
        "<attributes>",
        "<divisions>4</divisions>",
        "</attributes>",
        "<attributes>",
        "<clef>",
        "<sign>G</sign>",
        "<line>2</line>",
        "</clef>",
        "</attributes>",
        "<attributes>",
        "<key>",
        "<fifths>1</fifths>",
        "</key>",
        "</attributes>",
        "<attributes>",
        "<time>",
        "<beats>4</beats>",
        "<beat-type>4</beat-type>",
        "</time>",
        "</attributes>",
        "<note>",
        "<pitch>",
        "<step>C</step>",
        "<octave>5</octave>",
        "</pitch>",
        "<duration>4</duration>",
        "<type>quarter</type>",
        "</note>",
        "<note>",
        "<pitch>",
        "<step>D</step>",
        "<octave>5</octave>",
        "</pitch>",
        "<duration>4</duration>",
        "<type>quarter</type>",
        "</note>",
        "</measure>",
        "<measure number=\"2\">",
        "<note>",
        "<pitch>",
        "<step>E</step>",
        "<octave>5</octave>",
        "</pitch>",
        "<duration>8</duration>",
        "<type>half</type>",
        "</note>",
        "<note>",
        "<rest/>",
        "<duration>8</duration>",
        "<type>half</type>",
        "</note>",
        "<barline location=\"right\">",
        "<bar-style>light-heavy</bar-style>",
        "</barline>",
        "</measure>",
    };
    return kLines;
}

inline Lines Divisions(int n) {
    return {"<attributes>", "<divisions>" + std::to_string(n) + "</divisions>", "</attributes>"};
}

// The expected lines of one note element, children in document order.
class Exp {
public:
    // An alteration of 0 writes no alter line. Pitch("F", 4, 1) gives step F, alter 1 and octave
    // 4, in that order, inside the pitch tags.
    static Exp Pitch(const std::string& strStep, int nOctave, int nAlter = 0) {
        Exp e;
        e.m_head = {"<pitch>", "<step>" + strStep + "</step>"};
        if (nAlter != 0) e.m_head.push_back("<alter>" + std::to_string(nAlter) + "</alter>");
        e.m_head.push_back("<octave>" + std::to_string(nOctave) + "</octave>");
        e.m_head.push_back("</pitch>");
        return e;
    }
    static Exp Rest() {
        Exp e;
        e.m_head = {"<rest/>"};
        return e;
    }
    static Exp RestAt(const std::string& strStep, int nOctave) {
        Exp e;
        e.m_head = {"<rest>", "<display-step>" + strStep + "</display-step>",
                    "<display-octave>" + std::to_string(nOctave) + "</display-octave>", "</rest>"};
        return e;
    }

    Exp& Dur(int n) { return Set(m_nDuration, n); }
    Exp& Grace() { return Set(m_bGrace, true); }
    Exp& Chord() { return Set(m_bChord, true); }
    Exp& Tie(const std::string& s) { return Set(m_strTie, s); }
    Exp& Voice(int n) { return Set(m_nVoice, n); }
    Exp& Type(const std::string& s) { return Set(m_strType, s); }
    Exp& Dots(int n) { return Set(m_nDots, n); }
    Exp& Acc(const std::string& s) { return Set(m_strAccidental, s); }
    // An accidental that the key or the bar already gives.
    Exp& Courtesy(const std::string& s) {
        m_bCourtesy = true;
        return Set(m_strAccidental, s);
    }
    Exp& TimeMod() { return Set(m_bTimeMod, true); }
    Exp& Stem(const std::string& s) { return Set(m_strStem, s); }
    Exp& Beam(const std::string& s) { return Set(m_strBeam, s); }
    // One line inside notations.
    Exp& Notation(const std::string& s) {
        m_notations.push_back(s);
        return *this;
    }
    // A notations element with nothing in it.
    Exp& EmptyNotations() { return Set(m_bEmptyNotations, true); }
    Exp& Lyric(int nNumber, const std::string& strSyllabic, const std::string& strText) {
        m_lyrics.insert(m_lyrics.end(), {"<lyric number=\"" + std::to_string(nNumber) + "\">",
                                         "<syllabic>" + strSyllabic + "</syllabic>",
                                         "<text>" + strText + "</text>", "</lyric>"});
        return *this;
    }

    Lines Get() const {
        Lines l = {"<note>"};
        if (m_bGrace) l.push_back("<grace/>");
        if (m_bChord) l.push_back("<chord/>");
        l.insert(l.end(), m_head.begin(), m_head.end());
        if (m_nDuration >= 0 && !m_bGrace)
            l.push_back("<duration>" + std::to_string(m_nDuration) + "</duration>");
        if (!m_strTie.empty()) l.push_back("<tie type=\"" + m_strTie + "\"/>");
        if (m_nVoice) l.push_back("<voice>" + std::to_string(m_nVoice) + "</voice>");
        l.push_back("<type>" + m_strType + "</type>");
        for (int i = 0; i < m_nDots; ++i) l.push_back("<dot/>");
        if (!m_strAccidental.empty())
            l.push_back(
                std::string(m_bCourtesy ? "<accidental cautionary=\"yes\">" : "<accidental>") +
                m_strAccidental + "</accidental>");
        if (m_bTimeMod)
            l.insert(l.end(), {"<time-modification>", "<actual-notes>3</actual-notes>",
                               "<normal-notes>2</normal-notes>", "</time-modification>"});
        if (!m_strStem.empty()) l.push_back("<stem>" + m_strStem + "</stem>");
        if (!m_strBeam.empty()) l.push_back("<beam number=\"1\">" + m_strBeam + "</beam>");
        if (!m_notations.empty()) {
            l.push_back("<notations>");
            l.insert(l.end(), m_notations.begin(), m_notations.end());
            l.push_back("</notations>");
        } else if (m_bEmptyNotations) {
            l.push_back("<notations/>");
        }
        l.insert(l.end(), m_lyrics.begin(), m_lyrics.end());
        l.push_back("</note>");
        return l;
    }
    operator Lines() const { return Get(); }

private:
    template <class T, class V> Exp& Set(T& field, const V& value) {
        field = value;
        return *this;
    }

    Lines m_head;
    int m_nDuration = 4;
    bool m_bGrace = false, m_bChord = false, m_bTimeMod = false, m_bEmptyNotations = false;
    std::string m_strTie;
    int m_nVoice = 0;
    std::string m_strType = "quarter";
    int m_nDots = 0;
    std::string m_strAccidental, m_strStem, m_strBeam;
    bool m_bCourtesy = false;
    Lines m_notations, m_lyrics;
};

// Moves the position in the measure back by n divisions, so that another voice can start there.
inline Lines Backup(int n) {
    return {"<backup>", "<duration>" + std::to_string(n) + "</duration>", "</backup>"};
}

inline Lines Forward(int n, int nVoice = 2) {
    return {"<forward>", "<duration>" + std::to_string(n) + "</duration>",
            "<voice>" + std::to_string(nVoice) + "</voice>", "</forward>"};
}

// A version 2.00 score whose single staff has no closing barline, so that measures end
// with their own content.
struct OneStaff {
    sb::Score score{sb::V200};
    // Refers to a staff that belongs to score, so score must be declared first and live as long.
    sb::Staff& staff = score.AddStaff("Staff").EndingBar(2);
    OneStaff() = default;
    // A copy would hold a reference to the staff of the original's score, so copying is ruled out.
    OneStaff(const OneStaff&) = delete;
    OneStaff& operator=(const OneStaff&) = delete;
};

// A small score on one staff and the first measure it must give.
struct MeasureCase {
    const char* szName;
    std::function<void(sb::Staff&)> fnAdd;
    Lines measure;
};

inline void ExpectFirstMeasures(const std::vector<MeasureCase>& cases) {
    for (const MeasureCase& k : cases) {
        SCOPED_TRACE(k.szName);
        // A fresh score for each case, so that nothing added by one case reaches the next.
        OneStaff o;
        k.fnAdd(o.staff);
        const ts::Conversion c = ConvertValid(o.score);
        // Only measure 1 of the first part is compared; what follows it is checked for validity
        // alone.
        EXPECT_TRUE(SameLines(MeasureLines(c.strXml, 1), k.measure));
    }
}

} // namespace xt
