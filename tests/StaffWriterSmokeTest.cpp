// Smoke test of the staff writer on staves built by hand: the small G major staff line for line,
// and a busy staff (voices, rest chords, ties, grace notes, repeats, endings, lyrics) that must
// give a document valid against the MusicXML 1.0 DTD.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "XmlFile.h"
#include "XmlTestHelpers.h"

#include "model/NWCFile.h"
#include "model/Objects.h"
#include "model/Staff.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

template <class T> T& Add(CStaff& staff) {
    staff.vecObjs.push_back(std::make_unique<T>(&staff));
    return static_cast<T&>(*staff.vecObjs.back());
}

template <class T> T& AddMember(CStaff& staff, ObjList& members) {
    members.push_back(std::make_unique<T>(&staff));
    return static_cast<T&>(*members.back());
}

// A note with no accidental of its own (code 5) and no marks; the builder names the bits added.
sb::Note Plain(uint8_t btDuration, int8_t btPos) {
    return sb::Note::Of(btDuration, btPos).Accidental(5);
}

// The model note gets the record bytes the score builder writes for n.
void SetNote(CNoteObj& note, const sb::Note& n) {
    note.btDuration = n.duration;
    note.btData1 = n.data1;
    note.btAttr2 = n.attr2;
    note.btData3 = n.data3;
    note.btAttr4 = n.attr4;
    note.btAttr5 = n.attr5;
    note.btPos = n.pos;
    note.btAttr7 = n.attr7;
}

void AddNote(CStaff& staff, const sb::Note& n) {
    SetNote(Add<CNoteObj>(staff), n);
}

TEST(StaffWriterSmokeTest, GMajorStaffLineForLine) {
    CStaff staff;
    Add<CClefObj>(staff).nClef = 0;
    Add<CKeySigObj>(staff).btSharp = 0x20;
    CTimeSigObj& time = Add<CTimeSigObj>(staff);
    time.nBeats = 4;
    time.nBeatExp = 2;
    AddNote(staff, Plain(2, -1));
    AddNote(staff, Plain(2, -2));
    Add<CBarLineObj>(staff);
    AddNote(staff, Plain(1, -3));
    Add<CRestObj>(staff).btDuration = 1;

    ts::TempDir dir;
    const std::string strPath = dir.File("staff.xml");
    {
        ts::XmlFile xml(strPath);
        XMLSaver saver;
        saver.WriteStaff(xml.Writer(), staff, 1);
        ASSERT_TRUE(xml.Close());
    }
    Lines lines = ts::Lines(ts::ReadFile(strPath));
    ASSERT_FALSE(lines.empty());
    lines.erase(lines.begin()); // the XML declaration

    EXPECT_EQ(lines, xt::GMajorExampleMeasures());
}

// Two staves through the whole writer; the second inherits the first one's clef and key.
TEST(StaffWriterSmokeTest, BusyStaffIsValidMusicXml) {
    CNWCFile file;
    file.nVersion = 512;
    file.strTitle = "Smoke";
    for (int nStaff = 0; nStaff < 2; ++nStaff) {
        file.vecStaves.push_back(std::make_unique<CStaff>(&file));
        CStaff& st = *file.vecStaves.back();
        st.btEndingBar = static_cast<uint8_t>(nStaff == 0 ? 1 : 2);
        st.vecSyllables = {{"Hel", "-lo", " - dear ", "world"}, {"one"}};
        if (nStaff == 0) {
            Add<CClefObj>(st).nClef = 1;
            Add<CKeySigObj>(st).btFlat = 0x12;
        }
        Add<CBarLineObj>(st).btStyle = 6;
        // Slur start, tied and accented grace note, split chord with a dotted triplet member.
        AddNote(st, Plain(3, 2).Beam(1).Triplet(1).Slur(1).SlurDir(false).Sharp());
        AddNote(st, Plain(4, 3).Grace().TieStart().Accent());
        CNoteCMObj& chord = Add<CNoteCMObj>(st);
        SetNote(AddMember<CNoteObj>(st, chord.vecMembers), Plain(2, -4).Stem(1));
        SetNote(AddMember<CNoteObj>(st, chord.vecMembers),
                Plain(2, -1).Stem(2).Beam(3).Triplet(2).Dot().Staccato());
        Add<CRestObj>(st).btDuration = 3;
        Add<CEndingObj>(st).btEndings = 1;
        CBarLineObj& close = Add<CBarLineObj>(st);
        close.btStyle = 5;
        close.btRepeatCount = 3;
        Add<CEndingObj>(st).btEndings = 6;
        // Tie end over the barline, slur stop, rest chords of either kind in a one-voice measure.
        AddNote(st, Plain(3, 3).TieEnd().Slur(2));
        for (int nStem : {1, 2}) {
            CRestCMObj& rc = Add<CRestCMObj>(st);
            rc.btDuration = 2;
            SetNote(AddMember<CNoteObj>(st, rc.vecMembers), Plain(3, 1).Stem(nStem));
            SetNote(AddMember<CNoteObj>(st, rc.vecMembers), Plain(3, 3).Stem(nStem));
        }
        Add<CBarLineObj>(st).btStyle = 4;
        CRestObj& off = Add<CRestObj>(st);
        off.btDuration = 0;
        off.nOffset = 40;
        AddNote(st, Plain(2, -128).DoubleSharp());
        AddNote(st, Plain(7, 127));
    }

    ts::TempDir dir;
    const std::string strInput = dir.File("busy.nwc");
    const std::string strOutput = dir.File("busy.xml");
    ts::WriteFile(strInput, std::string("x"));
    ASSERT_TRUE(ts::SaveMusicXml(strInput, strOutput, file));
    EXPECT_EQ(ts::ValidateMusicXml(strOutput), "") << ts::ReadFile(strOutput);
    ts::KeepDocument(strOutput, "busy-staff.xml");
}

} // namespace
