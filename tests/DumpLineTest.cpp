// Object log lines: the offset prefix and the text of every type, the name tables, DumpBytes.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "model/NWCFile.h"
#include "model/Objects.h"
#include "model/Staff.h"
#include "reader/CharsetDecoder.h"
#include "reader/InputStream.h"
#include "reader/LogFile.h"
#include "reader/MessageLines.h"
#include "reader/NameTables.h"
#include "reader/ObjectDump.h"
#include "reader/ObjectFactory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using sb::Bytes;
using sb::Note;
using ts::Seq;

// The examples' records start here, so their prefix is 000001a4.
constexpr size_t kAt = 0x1A4;
// The collected log text starts with these three bytes: DumpOf checks for them and cuts them off,
// and the DumpBytes test puts them before its expected text.
const std::string kBom = "\xEF\xBB\xBF";

// What one run of DumpOf leaves behind. The log text is filled in after a failed record too, so a
// test can check which lines were written before the failure.
struct Dumped {
    std::string strLog; // after the byte-order mark
    // The result of the last ReadObject call. As reading stops at the first failure, true means
    // that all requested records were loaded.
    bool bLoaded = false;
};

// Reads the records (placed at kAt) with ReadObject until the data ends or a record fails, their
// strings in charset.
Dumped DumpOf(const sb::Objs& objs, int nRecords = 1, const std::string& strCharset = "") {
    // The filler moves the first record to offset 0x1A4, since the prefix shows a position counted
    // from the start of the input. The Seek below skips these 420 bytes, so their value never
    // reaches a reader.
    Bytes bytes(kAt, 0xEE);
    bytes.insert(bytes.end(), objs.Data().begin(), objs.Data().end());

    CNWCFile file;
    // ReadObject gets no version of its own: it can reach this one only through the staff and its
    // file. It has to equal the version the records were built for, or they would be read with
    // another layout.
    file.nVersion = static_cast<int16_t>(objs.Version());
    CStaff staff(&file);
    const CCharsetDecoder decoder(strCharset);
    CMessageLines messages;
    CInputStream in(bytes.data(), bytes.size(), decoder, messages);
    // With true the log keeps its text for Text(). A CLogFile made without an argument discards
    // it, as the last DumpLine test uses it.
    CLogFile log(true);
    // An exception is used because the fatal ASSERT macros of GoogleTest need a function that
    // returns void. GoogleTest reports the exception as a failure of the running test.
    if (!in.Seek(kAt)) throw std::runtime_error("cannot seek");
    Dumped d;
    d.bLoaded = true;
    // A chord counts as one record here, because its members are read inside the same ReadObject
    // call. The loop ends at the first null result, so nothing after a failed record is tried.
    for (int i = 0; i < nRecords && d.bLoaded; ++i)
        d.bLoaded = ReadObject(in, log, &staff) != nullptr;
    const std::string& strFile = log.Text();
    // Comparing from position 0 is valid for a short or empty text as well and then gives a
    // mismatch, so the substr below is reached only with at least three bytes.
    if (strFile.compare(0, 3, kBom) != 0) throw std::runtime_error("log without byte-order mark");
    d.strLog = strFile.substr(3);
    return d;
}

// One row of the table. The test loop builds the record, reads it back with the same version and
// compares the whole log text, so a row describes exactly one line.
struct LineCase {
    const char* szName;
    uint16_t nVersion;
    // DumpOf reads one record per row, so a second record added here would stay unread and its
    // line would be missing from the log.
    std::function<void(sb::Objs&)> fnBuild; // one record
    // In note and rest lines the duration is 2 to the power of the code's low four bits: code 9
    // gives 512, and 0x12 counts as 2 and gives 4. Number and dots together are padded to two
    // characters, hence two spaces before "4" but one before "8.".
    const char* szLine;                     // after the prefix, without "\n"
};

// The note is passed by value, so only the copy changes. The whole byte is replaced, accidental
// included: 0x05 has accidental code 5 in its low three bits, which shows no sign, so the row
// expects "Pos( 0)".
Note WithAttr7(Note n, uint8_t btAttr7) {
    n.attr7 = btAttr7;
    return n;
}

// Key rows pass the flats, then the sharps, as bit sets from bit 0 for A to bit 6 for G: flats
// 0x13 are A, B and E, so Eb; sharps 0x7D are all notes but B, so F#. A bar code holds the style
// in its low bits and the system break in bit 7: 0x85 is style 5 with a break. A dynamic code adds
// 0x20 for a velocity and 0x40 for a volume: 0x24 is name 4, mf, with a velocity.
const LineCase kLineCases[] = {
    // The examples of the line formats.
    {"quarter note, 1.75", sb::V175, [](sb::Objs& o) { o.Note(WithAttr7(Note::Quarter(), 0x05)); },
     "note:  4,0x00,0x00,0x00,0x00,0x00,Pos( 0),0x05,0x00,0x00"},
    {"dotted eighth with a flat", sb::V175,
     [](sb::Objs& o) { o.Note(Note::Eighth(-3).Dot().Flat()); },
     "note: 8.,0x00,0x00,0x00,0x04,0x00,Pos(b-3),0x01,0x00,0x00"},
    {"G major", sb::V200, [](sb::Objs& o) { o.Key(0, 0x20); },
     "key sig: G,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00"},
    {"instrument", sb::V175, [](sb::Objs& o) { o.Instrument(); },
     "instrument:  0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00"},
    {"fermata", sb::V200, [](sb::Objs& o) { o.TempVar(-7, 0, 1); },
     "TempVar: Pos(-7),Placement=0x0, Fermata,Delay=0"},
    {"local repeat close with system break", sb::V200, [](sb::Objs& o) { o.Bar(0x85, 3); },
     "bar: style(Local Repeat Close),local repeat(3),force system break"},

    // Notes: duration text, position text, old tail, stem length.
    {"duration code 9", sb::V200, [](sb::Objs& o) { o.Note(Note::Of(9)); },
     "note: 512,0x00,0x00,0x00,0x00,0x00,Pos( 0),0x07,0x00,0x00"},
    {"upper duration bits ignored", sb::V200, [](sb::Objs& o) { o.Note(Note::Of(0x12)); },
     "note:  4,0x00,0x00,0x00,0x00,0x00,Pos( 0),0x07,0x00,0x00"},
    {"double dot wins over the dot", sb::V200,
     [](sb::Objs& o) { o.Note(Note::Sixteenth(12).DoubleDot().Dot()); },
     "note: 16..,0x00,0x00,0x00,0x05,0x00,Pos(12),0x07,0x00,0x00"},
    {"accidentals", sb::V200, [](sb::Objs& o) { o.Note(Note::Whole(4).Sharp()); },
     "note:  1,0x00,0x00,0x00,0x00,0x00,Pos(#4),0x00,0x00,0x00"},
    {"double flat", sb::V200, [](sb::Objs& o) { o.Note(Note::Half(-1).DoubleFlat()); },
     "note:  2,0x00,0x00,0x00,0x00,0x00,Pos(bb-1),0x04,0x00,0x00"},
    {"natural", sb::V200,
     [](sb::Objs& o) { o.Note(Note::ThirtySecond(0).Natural().Accent().Beam(3)); },
     "note: 32,0x00,0x03,0x00,0x20,0x00,Pos(n0),0x02,0x00,0x00"},
    {"accidental codes 5 to 7 show nothing", sb::V200,
     [](sb::Objs& o) { o.Note(Note::SixtyFourth(-12).Accidental(5)); },
     "note: 64,0x00,0x00,0x00,0x00,0x00,Pos(-12),0x05,0x00,0x00"},
    {"1.70 note shows its old tail", sb::V170,
     [](sb::Objs& o) {
         Note n = Note::Quarter();
         // Different values in each place show the order of the columns: data1 comes first after
         // the duration, data3 third, and the tail bytes end the line.
         n.data1 = 0xA1;
         n.data3 = 0xB3;
         // A note line shows just the first two of these four bytes. From 1.75 on the rows expect
         // 0x00 in both columns.
         n.oldTail = {0xC1, 0xC2, 0, 0};
         o.Note(n);
     },
     "note:  4,0xa1,0x00,0xb3,0x00,0x00,Pos( 0),0x07,0xc1,0xc2"},
    {"2.00 note with stem length", sb::V200,
     [](sb::Objs& o) { o.Note(Note::Quarter().StemLen(9)); },
     "note:  4,0x00,0x00,0x00,0x00,0x00,Pos( 0),0x47,0x00,0x00,stemlength(9)"},
    {"1.75 note: bit 6 shows no stem length", sb::V175,
     [](sb::Objs& o) { o.Note(Note::Quarter().StemLen(9)); },
     "note:  4,0x00,0x00,0x00,0x00,0x00,Pos( 0),0x47,0x00,0x00"},

    // Rests.
    {"rest with a negative offset", sb::V200,
     [](sb::Objs& o) { o.Rest(Note::Half().Dot().Offset(-3)); },
     "rest: 2.,0x00,0x00,0x00,0x04,0x00,offset(-3)"},
    {"1.50 rest offset from btAttr5", sb::V150,
     [](sb::Objs& o) {
         Note r = Note::Eighth();
         // The byte appears twice in the line, as 0xfe in the byte list and as the offset. It is
         // taken as unsigned, so the offset is 254 and not -2.
         r.attr5 = 0xFE;
         o.Rest(r);
     },
     "rest:  8,0x00,0x00,0x00,0x00,0xfe,offset(254)"},
    {"rest chord", sb::V200,
     [](sb::Objs& o) { o.RestChord(Note::Quarter().Offset(2), std::vector<Note>{}); },
     "RestCM:  4,0x00,0x00,0x00,0x00,0x00,offset(2),Count(0)"},

    // Chord heads.
    {"1.70 chord lists 12 bytes", sb::V170,
     [](sb::Objs& o) {
         Note h = Note::Quarter(-2);
         // A chord head lists its bytes raw and, unlike a note, all four tail bytes: 8 + 4 = 12.
         // The position -2 therefore shows as 0xfe instead of a Pos text.
         h.oldTail = {1, 2, 3, 4};
         o.Chord(h, std::vector<Note>{});
     },
     "NoteCM:  0x02,0x00,0x00,0x00,0x00,0x00,0xfe,0x07,0x01,0x02,0x03,0x04,Count(0)"},
    {"1.75 chord lists 8 bytes", sb::V175,
     [](sb::Objs& o) { o.Chord(Note::Quarter(-2), std::vector<Note>{}); },
     "NoteCM:  0x02,0x00,0x00,0x00,0x00,0x00,0xfe,0x07,Count(0)"},
    {"2.00 chord with stem length", sb::V201,
     [](sb::Objs& o) { o.Chord(Note::Eighth(3).StemLen(10), std::vector<Note>{}); },
     "NoteCM:  0x03,0x00,0x00,0x00,0x00,0x00,0x03,0x47,stemlength(10),Count(0)"},

    // Key signatures.
    {"C major", sb::V200, [](sb::Objs& o) { o.Key(0, 0, 0x5A, Seq(1, 7)); },
     "key sig: C,0x5a,0x01,0x02,0x03,0x04,0x05,0x06,0x07"},
    {"seven sharps", sb::V200, [](sb::Objs& o) { o.Key(0, 0x7F); },
     "key sig: Db,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00"},
    {"seven flats", sb::V200, [](sb::Objs& o) { o.Key(0x7F, 0); },
     "key sig: B,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00"},
    {"F# major", sb::V200, [](sb::Objs& o) { o.Key(0, 0x7D); },
     "key sig: F#,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00"},
    {"E flat major", sb::V200, [](sb::Objs& o) { o.Key(0x13, 0); },
     "key sig: Eb,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00"},
    {"flat set without a name", sb::V200, [](sb::Objs& o) { o.Key(0x01, 0, 0x9F); },
     "key sig: flat(0x01),0x9f,sharp(0x00),0x00,0x00,0x00,0x00,0x00,0x00,0x00"},
    {"sharp set without a name", sb::V200, [](sb::Objs& o) { o.Key(0, 0x04); },
     "key sig: flat(0x00),0x00,sharp(0x04),0x00,0x00,0x00,0x00,0x00,0x00,0x00"},
    {"flats and sharps together", sb::V200, [](sb::Objs& o) { o.Key(0x02, 0x20); },
     "key sig: flat(0x02),0x00,sharp(0x20),0x00,0x00,0x00,0x00,0x00,0x00,0x00"},

    // Barlines and endings.
    {"invalid style with system break", sb::V200, [](sb::Objs& o) { o.Bar(0x88); },
     "bar: style(invalid),force system break"},
    {"local repeat close", sb::V200, [](sb::Objs& o) { o.Bar(5, 2); },
     "bar: style(Local Repeat Close),local repeat(2)"},
    {"repeat count only for style 5", sb::V200, [](sb::Objs& o) { o.Bar(7, 2); },
     "bar: style(Master Repeat Close)"},
    {"section open", sb::V150, [](sb::Objs& o) { o.Bar(2); }, "bar: style(Section Open)"},
    {"ending 0", sb::V200, [](sb::Objs& o) { o.Ending(0); }, "ending: style(unknown),0x00"},
    {"ending 9", sb::V200, [](sb::Objs& o) { o.Ending(9, 0x3C); }, "ending: style(unknown),0x3c"},
    {"ending 5", sb::V200, [](sb::Objs& o) { o.Ending(5); }, "ending: style(5th ending),0x00"},
    {"ending 3", sb::V200, [](sb::Objs& o) { o.Ending(3); }, "ending: style(3rd ending),0x00"},
    {"ending 8", sb::V200, [](sb::Objs& o) { o.Ending(8); }, "ending: style(Default Ending),0x00"},

    // Clefs, times, instruments.
    {"clef colour and show/print", sb::V200, [](sb::Objs& o) { o.Common(0x2B).Clef(1, -1); },
     "clef: Color(5),ShowPrint(3),Clef(1),OctaveShift(-1)"},
    {"6/4", sb::V200, [](sb::Objs& o) { o.Time(6, 2); }, "time sig: 6/4"},
    {"exponent 31", sb::V200, [](sb::Objs& o) { o.Time(3, 31); }, "time sig: 3/-2147483648"},
    {"exponent uses its low five bits", sb::V200, [](sb::Objs& o) { o.Time(-2, 33); },
     "time sig: -2/2"},
    {"2.00 instrument shows only its eight bytes", sb::V200,
     [](sb::Objs& o) { o.Instrument(Seq(0xF0, 8), "Flute", 1, Seq(1, 8)); },
     "instrument:  0xf0,0xf1,0xf2,0xf3,0xf4,0xf5,0xf6,0xf7"},
    {"1.30 instrument: last two bytes 0", sb::V130, [](sb::Objs& o) { o.Instrument(Seq(0xF0, 6)); },
     "instrument:  0xf0,0xf1,0xf2,0xf3,0xf4,0xf5,0x00,0x00"},

    // Tempo marks.
    {"dotted quarter tempo", sb::V200, [](sb::Objs& o) { o.Tempo(-2, 0x81, 120, 3, "Andante"); },
     "tempo: Pos(-2),Placement=0x81,4.=120,String(Andante)"},
    {"eighth tempo", sb::V150, [](sb::Objs& o) { o.Tempo(12, 0, 60, 0); },
     "tempo: Pos(12),Placement=0x0,8=60,String()"},
    {"dotted half tempo", sb::V200, [](sb::Objs& o) { o.Tempo(0, 0x10, -1, 5, "x"); },
     "tempo: Pos(0),Placement=0x10,2.=-1,String(x)"},
    {"base 7 counts as a dotted eighth", sb::V200, [](sb::Objs& o) { o.Tempo(0, 0, 90, 7); },
     "tempo: Pos(0),Placement=0x0,8.=90,String()"},
    {"tempo text with a percent sign", sb::V200,
     [](sb::Objs& o) { o.Tempo(0, 0, 90, 4, "50%s%d"); },
     "tempo: Pos(0),Placement=0x0,2=90,String(50%s%d)"},

    // Dynamics.
    {"velocity only", sb::V200, [](sb::Objs& o) { o.Dynamic(4, 0, 0x24, 100, 7); },
     "dynamic: Pos(4),Placement=0x0,mf(100,-)"},
    {"volume only", sb::V200, [](sb::Objs& o) { o.Dynamic(-4, 0xFF, 0x45, 100, -90); },
     "dynamic: Pos(-4),Placement=0xff,f(-,-90)"},
    {"velocity and volume", sb::V200, [](sb::Objs& o) { o.Dynamic(0, 0, 0x60, 1, 2); },
     "dynamic: Pos(0),Placement=0x0,ppp(1,2)"},
    {"neither", sb::V200, [](sb::Objs& o) { o.Dynamic(0, 0, 0x87, 1, 2); },
     "dynamic: Pos(0),Placement=0x0,fff"},
    {"dynamic code without a name", sb::V200, [](sb::Objs& o) { o.Dynamic(0, 0, 0x08); },
     "dynamic: Pos(0),Placement=0x0,unknown"},
    {"1.55 dynamic: packed placement", sb::V155, [](sb::Objs& o) { o.Dynamic(3, 0xF8, 2); },
     "dynamic: Pos(3),Placement=0xf8,p"},

    // Placed marks.
    {"pedal down", sb::V200, [](sb::Objs& o) { o.Pedal(8, 0x01, 1); },
     "Pedal: Pos(8),Placement=0x1,Pedal Down"},
    {"pedal release", sb::V130, [](sb::Objs& o) { o.Pedal(-8, 0x02, 0); },
     "Pedal: Pos(-8),Placement=0x2,Pedal Release"},
    {"pedal style without a name", sb::V200, [](sb::Objs& o) { o.Pedal(0, 0, 2); },
     "Pedal: Pos(0),Placement=0x0,unknown"},
    {"flow direction -1", sb::V200, [](sb::Objs& o) { o.FlowDir(3, 0x10, -1); },
     "FlowDir: Pos(3),Placement=0x10,unknown"},
    {"flow direction 10", sb::V200, [](sb::Objs& o) { o.FlowDir(3, 0x10, 10); },
     "FlowDir: Pos(3),Placement=0x10,unknown"},
    {"1.55 flow direction", sb::V155, [](sb::Objs& o) { o.FlowDir(0, 0, 9); },
     "FlowDir: Pos(-8),Placement=0x1,D.S. al Fine"},
    {"da capo", sb::V200, [](sb::Objs& o) { o.FlowDir(0, 0, 4); },
     "FlowDir: Pos(0),Placement=0x0,Da capo"},
    {"multi-point controller", sb::V200, [](sb::Objs& o) { o.MPC(-1, 0xA0, Seq(0, 32)); },
     "MPC: Pos(-1),Placement=0xa0,0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0a,0x0b,"
     "0x0c,0x0d,0x0e,0x0f,0x10,0x11,0x12,0x13,0x14,0x15,0x16,0x17,0x18,0x19,0x1a,0x1b,0x1c,0x1d,"
     "0x1e,0x1f"},
    {"breath mark", sb::V200, [](sb::Objs& o) { o.TempVar(0, 0, 0, 255); },
     "TempVar: Pos(0),Placement=0x0,Breath Mark,Delay=255"},
    {"allargrando", sb::V200, [](sb::Objs& o) { o.TempVar(0, 0, 3, 1); },
     "TempVar: Pos(0),Placement=0x0, Allargrando,Delay=1"},
    {"tempo variance without a name", sb::V200, [](sb::Objs& o) { o.TempVar(0, 0, 9); },
     "TempVar: Pos(0),Placement=0x0,unknown,Delay=0"},
    {"sforzando", sb::V200, [](sb::Objs& o) { o.DynVar(2, 0x03, 4); },
     "DynVar: Pos(2),Placement=0x3,sfz"},
    {"dynamic variance without a name", sb::V150, [](sb::Objs& o) { o.DynVar(2, 0, 5); },
     "DynVar: Pos(2),Placement=0x0,unknown"},
    {"piu mosso", sb::V200, [](sb::Objs& o) { o.Perform(0, 0, 12); },
     "Perform: Pos(0),Placement=0x0, Pi?mosso"},
    {"ad libitum", sb::V200, [](sb::Objs& o) { o.Perform(0, 0, 0); },
     "Perform: Pos(0),Placement=0x0,Ad Libitum"},
    {"poco a poco", sb::V200, [](sb::Objs& o) { o.Perform(0, 0, 11); },
     "Perform: Pos(0),Placement=0x0,Poco a poco"},
    {"volta subito", sb::V200, [](sb::Objs& o) { o.Perform(0, 0, 22); },
     "Perform: Pos(0),Placement=0x0, Volta Subito"},
    {"performance style without a name", sb::V200, [](sb::Objs& o) { o.Perform(0, 0, 23); },
     "Perform: Pos(0),Placement=0x0,unknown"},

    // Texts.
    {"text without preserve width", sb::V200, [](sb::Objs& o) { o.Text(-4, "Allegro", 0, 2); },
     "text: (Allegro),Pos(-4),Justification=0,Alignment=0,Font=2"},
    {"text with all flags", sb::V200, [](sb::Objs& o) { o.Text(5, "dolce", 0x1B, 7); },
     "text: (dolce),Pos(5),PreserveWidth=1,Justification=1,Alignment=3,Font=7"},
    {"1.55 text with packed byte 0x1A", sb::V155, [](sb::Objs& o) { o.Text(0, "", 1, 10); },
     "text: (),Pos(0),PreserveWidth=1,Justification=0,Alignment=0,Font=10"},
};

TEST(DumpLine, EveryTypeWithItsPrefix) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.szName);
        // A new builder for each row keeps the record at the start of the data, so the prefix is
        // the same for the whole table.
        sb::Objs o(c.nVersion);
        c.fnBuild(o);
        const Dumped d = DumpOf(o);
        // A failed expectation does not end the loop, so the remaining rows still run and one
        // broken format does not hide another.
        EXPECT_TRUE(d.bLoaded);
        // The prefix is kAt written as eight hex digits, so it has to change together with kAt.
        // Comparing the full text also proves that there is one newline and no further line.
        EXPECT_EQ(d.strLog, std::string("000001a4:") + c.szLine + "\n");
    }
}

// Texts reach the log as UTF-8.
TEST(DumpLine, TextsAsUtf8) {
    sb::Objs o(sb::V200);
    // Both letters are single bytes in ISO-8859-1 and become two in UTF-8: 0xE9 gives 0xC3 0xA9
    // and 0xC0 gives 0xC3 0x80. A hex escape takes in every hex digit after it, so a letter from a
    // to f must not follow one directly.
    o.Text(0, "caf\xE9", 0, 0).Tempo(0, 0, 80, 2, "\xC0 l'aise");
    const Dumped d = DumpOf(o, 2, "ISO-8859-1");
    char szPrefix[16];
    // The second record's place depends on the length of the first one's text, so it is taken from
    // the builder. Starts() counts from the builder's own data, hence the added kAt. The cast
    // matches %x and limits the number to eight digits, which fit the buffer with the colon and
    // the terminator.
    std::snprintf(szPrefix, sizeof szPrefix, "%08x:", static_cast<unsigned>(kAt + o.Starts()[1]));
    EXPECT_EQ(
        d.strLog,
        "000001a4:text: (caf\xC3\xA9),Pos(0),Justification=0,Alignment=0,Font=0\n" +
            (szPrefix + std::string("tempo: Pos(0),Placement=0x0,4=80,String(\xC3\x80 l'aise)\n")));
}

// A chord's line comes first, then one line per member, each behind its own position.
TEST(DumpLine, ChordMembersFollowTheChord) {
    sb::Objs o(sb::V200);
    sb::Objs m = o.Members();
    m.Note(Note::Quarter(-1)).Note(Note::Quarter(1).Sharp());
    // The members must be complete before this call, as the chord record carries their number and
    // their data. The barline behind them shows that reading goes on right after the last member.
    o.Chord(Note::Quarter(-1), m).Bar();
    const Dumped d = DumpOf(o, 2);
    EXPECT_TRUE(d.bLoaded);
    // The prefixes follow from the record sizes: the chord head takes 13 bytes and a note 11, so
    // 0x1a4 + 0xd = 0x1b1, then 0x1bc and 0x1c7. The head shows position -1 as 0xff, the member as
    // Pos(-1).
    EXPECT_EQ(d.strLog, "000001a4:NoteCM:  0x02,0x00,0x00,0x00,0x00,0x00,0xff,0x07,Count(2)\n"
                        "000001b1:note:  4,0x00,0x00,0x00,0x00,0x00,Pos(-1),0x07,0x00,0x00\n"
                        "000001bc:note:  4,0x00,0x00,0x00,0x00,0x00,Pos(#1),0x00,0x00,0x00\n"
                        "000001c7:bar: style(Single)\n");
}

// What was written before a failure stays; the failing record writes nothing.
TEST(DumpLine, FailedRecordsWriteNoLine) {
    {
        sb::Objs o(sb::V200);
        // The raw bytes stand for a record that cannot be loaded. For its line to be absent, a
        // reader has to get all its fields before it writes.
        o.Bar().Raw({0x08, 0x00, 0x00, 0x02});
        EXPECT_EQ(DumpOf(o, 2).strLog, "000001a4:bar: style(Single)\n");
    }
    {
        // The chord's line and its first member's are out before the second member fails.
        sb::Objs o(sb::V175);
        sb::Objs m = o.Members();
        // The second member consists of these two bytes and the data ends there. It still counts
        // as a member, so the chord's line says Count(2) though only one member line follows.
        m.Note(Note::Half()).Raw({0x13, 0x00});
        o.Chord(Note::Half(), m);
        const Dumped d = DumpOf(o);
        // A failed member makes the whole chord fail, even though the chord's own line is already
        // in the log.
        EXPECT_FALSE(d.bLoaded);
        EXPECT_EQ(d.strLog, "000001a4:NoteCM:  0x01,0x00,0x00,0x00,0x00,0x00,0x00,0x07,Count(2)\n"
                            "000001b1:note:  2,0x00,0x00,0x00,0x00,0x00,Pos( 0),0x07,0x00,0x00\n");
    }
}

// Reading with a discarding log gives the same objects.
TEST(DumpLine, DiscardingLogStillReads) {
    sb::Objs o(sb::V200);
    o.Chord(Note::Quarter(), {Note::Quarter(2)}).Text(1, "t");
    CNWCFile file;
    // Must match the version given to the builder above, as in DumpOf.
    file.nVersion = sb::V200;
    CStaff staff(&file);
    const CCharsetDecoder decoder("");
    CMessageLines messages;
    CInputStream in(o.Data().data(), o.Data().size(), decoder, messages);
    CLogFile log;
    // The first call takes the chord with its member, the second the text. No filler precedes the
    // records here, so reading starts at offset 0 without a Seek.
    EXPECT_TRUE(ReadObject(in, log, &staff));
    EXPECT_TRUE(ReadObject(in, log, &staff));
    // The end position proves that no byte is left unread. A field read only while its text is
    // being written would leave the stream short here.
    EXPECT_EQ(in.Tell(), static_cast<int64_t>(o.Data().size()));
}

TEST(DumpBytes, SpaceOrCommaFirst) {
    struct Case {
        Bytes bytes;
        // Selects the character before the first byte only; the later ones follow a comma either
        // way. The comma form continues a line that already has text.
        bool bCommaFirst;
        std::string strText;
    };
    Bytes forty = Seq(0xD0, 40);
    std::string strForty = " 0xd0";
    // Starts at 1 because the first byte, with its space, is already in the string. The last value
    // is 0xD0 + 39 = 0xF7, so each still fits in two hex digits.
    for (int i = 1; i < 40; ++i) {
        char sz[8];
        std::snprintf(sz, sizeof sz, ",0x%02x", 0xD0 + i);
        strForty += sz;
    }
    // An empty range writes nothing, not even the leading space or comma. The data pointer of an
    // empty vector may be null, so DumpBytes must not read through it when the size is 0.
    const Case kCases[] = {
        {{0x01, 0xA0, 0xFF}, false, " 0x01,0xa0,0xff"},
        {{0x01, 0xA0, 0xFF}, true, ",0x01,0xa0,0xff"},
        {{}, false, ""},
        {{}, true, ""},
        {{0x00}, false, " 0x00"},
        {forty, false, strForty},
    };
    for (const Case& c : kCases) {
        // Each case needs its own log, since the text is compared from the byte-order mark on.
        CLogFile log(true);
        DumpBytes(log, c.bytes.data(), c.bytes.size(), c.bCommaFirst);
        // The mark is expected even where no byte was dumped. DumpBytes adds neither an offset
        // prefix nor a newline; those belong to the object lines.
        EXPECT_EQ(log.Text(), kBom + c.strText);
    }
}

// The writer's dynamic names carry no velocity or volume part.
TEST(NameTables, DynamicNamesForTheWriter) {
    // The order is the order of the codes, softest first, so the index is the code: 4 gives mf.
    const char* const kNames[] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"};
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(GetDynamicName(i), kNames[i]);
    // The codes are not cut to their low bits: 32 would otherwise become 0 and give ppp. A caller
    // holding a byte such as 0x24 therefore has to remove the velocity and volume bits first.
    for (int i : {8, 31, -1, 32}) EXPECT_STREQ(GetDynamicName(i), "unknown") << i;
}

} // namespace
