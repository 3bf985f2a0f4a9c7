// Smoke test of the staff writer on staves built by hand: the small G major staff line for line,
// and a busy staff (voices, rest chords, ties, grace notes, repeats, endings, lyrics) that must
// give a document valid against the MusicXML 1.0 DTD.

#include "TestSupport.h"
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

// A note record with no accidental of its own and no other marks.
void SetNote(CNoteObj& note, uint8_t btDuration, int8_t btPos, uint8_t btStem = 0) {
    note.btDuration = btDuration;
    note.btPos = btPos;
    note.btAttr2 = static_cast<uint8_t>(btStem << 4);
    note.btAttr7 = 5;
}

CNoteObj& AddNote(CStaff& staff, uint8_t btDuration, int8_t btPos) {
    CNoteObj& note = Add<CNoteObj>(staff);
    SetNote(note, btDuration, btPos);
    return note;
}

wxString Wx(const std::string& str) {
    return wxString::FromUTF8(str.c_str());
}

TEST(StaffWriterSmokeTest, GMajorStaffLineForLine) {
    CStaff staff;
    Add<CClefObj>(staff).nClef = 0;
    Add<CKeySigObj>(staff).btSharp = 0x20;
    CTimeSigObj& time = Add<CTimeSigObj>(staff);
    time.nBeats = 4;
    time.nBeatExp = 2;
    AddNote(staff, 2, -1);
    AddNote(staff, 2, -2);
    Add<CBarLineObj>(staff);
    AddNote(staff, 1, -3);
    Add<CRestObj>(staff).btDuration = 1;

    ts::TempDir dir;
    const std::string strPath = dir.File("staff.xml");
    {
        XMLWriter w(Wx(strPath));
        ASSERT_TRUE(w.IsOpen());
        XMLSaver saver;
        saver.WriteStaff(w, staff, 1);
        ASSERT_TRUE(w.Close());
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
    file.strTitle = L"Smoke";
    for (int nStaff = 0; nStaff < 2; ++nStaff) {
        file.vecStaves.push_back(std::make_unique<CStaff>(&file));
        CStaff& st = *file.vecStaves.back();
        st.btEndingBar = static_cast<uint8_t>(nStaff == 0 ? 1 : 2);
        st.vecSyllables = {{L"Hel", L"-lo", L" - dear ", L"world"}, {L"one"}};
        if (nStaff == 0) {
            Add<CClefObj>(st).nClef = 1;
            Add<CKeySigObj>(st).btFlat = 0x12;
        }
        Add<CBarLineObj>(st).btStyle = 6;
        // Slur start, tied and accented grace note, split chord with a dotted triplet member.
        CNoteObj& first = AddNote(st, 3, 2);
        first.btAttr2 |= 0x01 | 0x04;
        first.btAttr5 = 0x01 | 0x80;
        first.btAttr7 = 0;
        CNoteObj& grace = AddNote(st, 4, 3);
        grace.btAttr5 |= 0x20;
        grace.btAttr4 = 0x10 | 0x20;
        CNoteCMObj& chord = Add<CNoteCMObj>(st);
        SetNote(AddMember<CNoteObj>(st, chord.vecMembers), 2, -4, 1);
        CNoteObj& lower = AddMember<CNoteObj>(st, chord.vecMembers);
        SetNote(lower, 2, -1, 2);
        lower.btAttr2 |= 0x03 | 0x08;
        lower.btAttr4 = 0x04 | 0x02;
        Add<CRestObj>(st).btDuration = 3;
        Add<CEndingObj>(st).btEndings = 1;
        CBarLineObj& close = Add<CBarLineObj>(st);
        close.btStyle = 5;
        close.btRepeatCount = 3;
        Add<CEndingObj>(st).btEndings = 6;
        // Tie end over the barline, slur stop, rest chords of either kind in a one-voice measure.
        CNoteObj& tieEnd = AddNote(st, 3, 3);
        tieEnd.btAttr4 = 0x08;
        tieEnd.btAttr5 = 0x02;
        for (uint8_t btStem : {1, 2}) {
            CRestCMObj& rc = Add<CRestCMObj>(st);
            rc.btDuration = 2;
            SetNote(AddMember<CNoteObj>(st, rc.vecMembers), 3, 1, btStem);
            SetNote(AddMember<CNoteObj>(st, rc.vecMembers), 3, 3, btStem);
        }
        Add<CBarLineObj>(st).btStyle = 4;
        CRestObj& off = Add<CRestObj>(st);
        off.btDuration = 0;
        off.nOffset = 40;
        AddNote(st, 2, -128).btAttr7 = 3;
        AddNote(st, 7, 127);
    }

    ts::TempDir dir;
    const std::string strInput = dir.File("busy.nwc");
    const std::string strOutput = dir.File("busy.xml");
    ts::WriteFile(strInput, std::string("x"));
    XMLSaver saver;
    ASSERT_TRUE(saver.Save(Wx(strInput), Wx(strOutput), file, 256));
    EXPECT_EQ(ts::ValidateMusicXml(strOutput), "") << ts::ReadFile(strOutput);
    ts::KeepDocument(strOutput, "busy-staff.xml");
}

} // namespace
