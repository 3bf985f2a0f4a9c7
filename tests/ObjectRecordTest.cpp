// Object records: the body layout of every type in every version (bytes consumed and field
// values), the factory's messages, and the members of chords.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "model/NWCFile.h"
#include "model/Objects.h"
#include "model/Staff.h"
#include "reader/CharsetDecoder.h"
#include "reader/InputStream.h"
#include "reader/Limits.h"
#include "reader/LogFile.h"
#include "reader/MessageLines.h"
#include "reader/ObjectFactory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using sb::Bytes;
using ts::Hex8;
using ts::Seq;

// Where the records of the message tests start: a position that shows in every hex digit.
constexpr size_t kAt = 0x1A4;

// A staff of the given version reading the given bytes from nStart on.
class Records {
public:
    // Members are built before this body runs, so staff already holds the file's address when the
    // version is written into the file. Bytes before nStart stay in the data, so Tell and the
    // offsets in messages count from the start of the data, not from the record.
    Records(uint16_t nVersion, const Bytes& bytes, size_t nStart = 0) : data(bytes) {
        file.nVersion = static_cast<int16_t>(nVersion);
        if (!in.Seek(static_cast<int64_t>(nStart))) throw std::runtime_error("cannot seek");
    }

    // One ReadObject call; its messages land in strErr.
    ObjPtr Read() {
        // ReadObject gets no version of its own; the staff is its link to the file that holds it.
        // The messages are taken after failed calls too, and strErr grows from call to call, so a
        // test that reads twice compares the text of both reads.
        ObjPtr pObj = ReadObject(in, *pLog, &staff);
        strErr += messages.Take();
        return pObj;
    }
    // From now on the log is kept.
    void KeepLog() { pLog = std::make_unique<CLogFile>(true); }

    // Members are constructed in the order they are declared, and this order matters: staff takes
    // the address of file, and in takes a pointer into data and references to decoder and
    // messages. Moving one of these below its user would hand out something not yet constructed.
    const Bytes data;
    CNWCFile file;
    CStaff staff{&file};
    const CCharsetDecoder decoder{""};
    CMessageLines messages;
    CInputStream in{data.data(), data.size(), decoder, messages};
    std::unique_ptr<CLogFile> pLog = std::make_unique<CLogFile>(); // discards everything
    std::string strErr;
};

// The first argument is taken by value, so the caller's bytes stay as they are and the copy is
// extended and returned.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Puts nPos filler bytes before the record: At(kAt, record) gives 420 bytes of 0xEE and then the
// record. A reader that wrongly began at 0 would meet the type code 0xEEEE instead of the record.
Bytes At(size_t nPos, const Bytes& record) {
    return Cat(Bytes(nPos, 0xEE), record);
}

// Throws on a mismatch, and on a null pointer too, because a reference cannot report failure; the
// exception ends the running test. The cast also accepts classes derived from T, so a test that
// needs the exact type compares nType as well.
template <class T> const T& As(const CObj* p) {
    const T* pT = dynamic_cast<const T*>(p);
    if (!pT) throw std::runtime_error("object of another class");
    return *pT;
}
// The returned reference does not keep the object alive; the ObjPtr passed in must outlive it.
template <class T> const T& As(const ObjPtr& p) {
    return As<T>(p.get());
}

// ---- Body sizes ----

// Body sizes (after the type code and the common byte) of an all-zero record, by version in the
// order of sb::kVersions, and how many bytes a record may lose at its end and still load (a
// closing string cut by the end of the data is no error).
struct BodySize {
    ObjType nType;
    std::array<size_t, 7> anBody; // 1.30 1.50 1.55 1.70 1.75 2.00 2.01
    // 1 for the types whose last field is a string, since the closing 0 byte may be missing. The
    // instrument has 0 although it holds a name, because fixed bytes follow that name.
    size_t nStringAtEnd;
};

// The sizes hold for zero bytes only, where no stem length is announced, strings are empty and
// member counts are 0. A note is 8 bytes plus 2 old tail bytes up to 1.70; a chord is 8 plus 4
// tail bytes plus a 2 byte count, so 14, and 10 once the tail is gone. A rest gains a 2 byte
// offset at 1.55, going from 6 to 8.
const BodySize kBodySizes[] = {
    {kObjClef, {4, 4, 4, 4, 4, 4, 4}, 0},
    {kObjKeySig, {10, 10, 10, 10, 10, 10, 10}, 0},
    {kObjBarLine, {2, 2, 2, 2, 2, 2, 2}, 0},
    {kObjEnding, {2, 2, 2, 2, 2, 2, 2}, 0},
    // 2.00: 8 bytes, the name (its 0 byte), 1 + 8 bytes.
    {kObjInstrument, {6, 6, 6, 8, 8, 18, 18}, 0},
    {kObjTimeSig, {6, 6, 6, 6, 6, 6, 6}, 0},
    {kObjTempo, {8, 8, 8, 6, 6, 6, 6}, 1},
    {kObjDynamic, {6, 6, 6, 7, 7, 7, 7}, 0},
    {kObjNote, {10, 10, 10, 10, 8, 8, 8}, 0},
    {kObjRest, {6, 6, 8, 8, 8, 8, 8}, 0},
    {kObjNoteCM, {14, 14, 14, 14, 10, 10, 10}, 0},
    {kObjPedal, {4, 4, 4, 3, 3, 3, 3}, 0},
    {kObjFlowDir, {2, 2, 2, 4, 4, 4, 4}, 0},
    {kObjMPC, {32, 32, 32, 34, 34, 34, 34}, 0},
    {kObjTempVar, {4, 4, 4, 4, 4, 4, 4}, 0},
    {kObjDynVar, {2, 2, 2, 3, 3, 3, 3}, 0},
    {kObjPerform, {2, 2, 2, 3, 3, 3, 3}, 0},
    {kObjText, {3, 3, 3, 4, 4, 4, 4}, 1},
    {kObjRestCM, {8, 8, 10, 10, 10, 10, 10}, 0},
};

// Every record cut at every length: it loads exactly when its fixed fields are complete, and a
// complete one ends where the next record begins.
TEST(ObjectBodySize, EveryTypeEveryVersionEveryCut) {
    // v is also the column in anBody, so the versions there must stay in the order of
    // sb::kVersions.
    for (size_t v = 0; v < sb::kVersions.size(); ++v) {
        const uint16_t nVersion = sb::kVersions[v];
        // The common byte exists from 1.70 on; before that the body starts right after the two
        // byte type code.
        const size_t nHead = nVersion >= sb::V170 ? 3 : 2; // type code, common byte
        for (const BodySize& row : kBodySizes) {
            const size_t nBody = row.anBody[v];
            // nCut counts the bytes left after the type code, from none up to the common byte plus
            // the whole body. For a 2.00 clef the upper end is 3 - 2 + 4 = 5, which makes six
            // records.
            for (size_t nCut = 0; nCut <= nHead - 2 + nBody; ++nCut) {
                SCOPED_TRACE("version " + std::to_string(nVersion) + ", type " +
                             std::to_string(static_cast<int>(row.nType)) + ", " +
                             std::to_string(nCut) + " bytes after the type code");
                // Type codes are stored low byte first, and the codes in the table fit into one
                // byte, so the high byte is 0.
                Bytes record = {static_cast<uint8_t>(row.nType), 0};
                record.resize(2 + nCut, 0);
                // The record is the last thing in the data, so a cut record runs into the end of
                // the stream instead of into foreign bytes.
                Records r(nVersion, At(kAt, record), kAt);
                ObjPtr pObj = r.Read();
                // A 2.00 tempo has 1 + 6 = 7 bytes after its type code. With nStringAtEnd 1 a cut
                // at 6 still loads, as 6 + 1 >= 7, while a cut at 5 does not.
                const bool bLoads = nCut + row.nStringAtEnd >= nHead - 2 + nBody;
                if (bLoads) {
                    ASSERT_TRUE(pObj);
                    EXPECT_EQ(pObj->nType, row.nType);
                    EXPECT_EQ(r.strErr, "");
                    // Also right for a cut string: the reader then stops at the end of the data,
                    // which is the end of the shortened record.
                    EXPECT_EQ(r.in.Tell(), static_cast<int64_t>(kAt + record.size()));
                } else {
                    EXPECT_FALSE(pObj);
                    char szMsg[96];
                    // The offset in the message is where the record starts, not where the bytes
                    // ran out, so it is the same for each cut.
                    std::snprintf(szMsg, sizeof szMsg,
                                  "failed to load object type=0x%04x, at file offset=%08x\n",
                                  static_cast<unsigned>(row.nType), static_cast<unsigned>(kAt));
                    EXPECT_EQ(r.strErr, szMsg);
                }
            }
        }
    }
}

// ---- Every type in every version, through the score builder ----

class ObjectRoundTrip : public testing::TestWithParam<uint16_t> {};

// One record of each type with distinctive values, skipped bytes filled with 0xCC. The log's
// offset prefixes must hit every record start (members included), and every field must come back
// as the version stores it.
TEST_P(ObjectRoundTrip, FieldsAndRecordStarts) {
    const uint16_t v = GetParam();
    // Many layouts change at 1.70, but not all: old tails last through 1.70, rest offsets change
    // at 1.55, and stem lengths and instrument names come with 2.00. Those checks compare v
    // directly.
    const bool bOld = v < sb::V170;
    sb::Objs o(v, 0xCC);
    // The blocks below walk through the objects in exactly this order. A record added here needs
    // its check at the same place there.
    o.Common(0x2B).Clef(2, -1);
    o.Key(0x12, 0, 0xAB, Seq(1, 7));
    o.Bar(0x85, 3);
    o.Ending(0x06, 0x9C);
    o.Instrument(Seq(0x11, 8), "Violin", 0xEE, Seq(0x21, 8));
    o.Time(6, 3, 2);
    o.Tempo(-3, 0x81, 132, 3, "Allegro");
    o.Dynamic(-6, 0xA8, 0x25, 100, -20);
    sb::Note note = sb::Note::Eighth(-4).Beam(1).Flat().StemLen(9);
    note.data1 = 0x5A;
    note.data3 = 0xA5;
    // A single note stores the first two of these bytes and a chord head all four, in the versions
    // that have the tail.
    note.oldTail = {0x31, 0x32, 0x33, 0x34};
    o.Note(note);
    sb::Note rest = sb::Note::Half();
    // Differs from the offset of -2 set on the next line, so the check can tell which of the two
    // fields the reader took the offset from.
    rest.attr5 = 0x03;
    o.Rest(rest.Offset(-2));
    sb::Note head = sb::Note::Quarter(1).StemLen(11);
    head.oldTail = {0x41, 0x42, 0x43, 0x44};
    // The members are records of their own inside the chord, so they add entries to Starts() but
    // are not read by a separate call in the loop below.
    o.Chord(head, {sb::Note::Quarter(0), sb::Note::Quarter(2).Sharp()});
    o.Pedal(5, 0x02, 1);
    o.FlowDir(-9, 0x03, 7);
    o.MPC(2, 0x04, Seq(0x80, 32));
    o.TempVar(-7, 0x05, 0x13, 200);
    o.DynVar(1, 0x06, 4);
    o.Perform(-1, 0x07, 12);
    // Before 1.70 the builder packs these flags into the upper four bits of the font byte.
    o.Text(-5, "Hello", bOld ? 0x0A : 0x1B, 3);
    o.RestChord(sb::Note::Quarter(), o.Members().Note(sb::Note::Whole(-1)).Rest(sb::Note::Half()));

    Records r(v, o.Data());
    // Must come before the first read, because the log used until now discards its lines.
    r.KeepLog();
    std::vector<ObjPtr> objs;
    // Count() covers the top-level records only; the members are read by the call that reads their
    // chord.
    for (int i = 0; i < o.Count(); ++i) {
        objs.push_back(r.Read());
        ASSERT_TRUE(objs.back()) << "record " << i << ": " << r.strErr;
    }
    EXPECT_EQ(r.in.Tell(), static_cast<int64_t>(o.Data().size()));
    EXPECT_EQ(r.strErr, "");

    std::vector<size_t> vecPrefixes;
    // The log text starts with the three bytes of the UTF-8 byte order mark, which are dropped
    // here. The first eight characters of each line are the offset in hex.
    for (const std::string& strLine : ts::Lines(r.pLog->Text().substr(3)))
        vecPrefixes.push_back(std::stoul(strLine.substr(0, 8), nullptr, 16));
    // Comparing the whole lists checks number and order as well: a chord's line has to come before
    // the lines of its members.
    EXPECT_EQ(vecPrefixes, o.Starts());

    // Each check below takes the next object by advancing i, so the blocks cannot be reordered on
    // their own.
    size_t i = 0;
    {
        const auto& c = As<CClefObj>(objs[i++]);
        // Without a common byte, before 1.70, the field stays 0.
        EXPECT_EQ(c.btColorShowPrint, bOld ? 0 : 0x2B);
        EXPECT_EQ(c.nClef, 2);
        EXPECT_EQ(c.nOctaveShift, -1);
    }
    {
        const auto& k = As<CKeySigObj>(objs[i++]);
        EXPECT_EQ(k.btFlat, 0x12);
        EXPECT_EQ(k.btKeyExtra, 0xAB);
        EXPECT_EQ(k.btSharp, 0);
        EXPECT_EQ(Bytes(k.abtKeyTail, k.abtKeyTail + 7), Seq(1, 7));
    }
    {
        const auto& b = As<CBarLineObj>(objs[i++]);
        EXPECT_EQ(b.btStyle, 0x85);
        EXPECT_EQ(b.btRepeatCount, 3);
        const auto& e = As<CEndingObj>(objs[i++]);
        EXPECT_EQ(e.btEndings, 0x06);
        EXPECT_EQ(e.btEndingExtra, 0x9C);
    }
    {
        const auto& n = As<CInstrumentObj>(objs[i++]);
        Bytes inst = Seq(0x11, 8);
        // Versions before 1.70 store six of these eight bytes, and the last two stay zero.
        if (bOld) inst[6] = inst[7] = 0;
        EXPECT_EQ(Bytes(n.abtInst, n.abtInst + 8), inst);
        // Name, extra byte and tail are stored from 2.00 on; in 1.70 and 1.75 the record ends
        // after the eight bytes.
        const bool b200 = v >= sb::V200;
        EXPECT_EQ(n.strInstName, b200 ? "Violin" : "");
        EXPECT_EQ(n.btInstExtra, b200 ? 0xEE : 0);
        EXPECT_EQ(Bytes(n.abtInstTail, n.abtInstTail + 8), b200 ? Seq(0x21, 8) : Bytes(8, 0));
    }
    {
        const auto& t = As<CTimeSigObj>(objs[i++]);
        EXPECT_EQ(t.nBeats, 6);
        EXPECT_EQ(t.nBeatExp, 3);
        EXPECT_EQ(t.nStyle, 2);
    }
    {
        const auto& t = As<CTempoObj>(objs[i++]);
        EXPECT_EQ(t.btPos, -3);
        EXPECT_EQ(t.btPlacement, 0x81);
        EXPECT_EQ(t.nTempo, 132);
        EXPECT_EQ(t.btBase, 3);
        EXPECT_EQ(t.strText, "Allegro");
    }
    {
        const auto& d = As<CDynamicObj>(objs[i++]);
        EXPECT_EQ(d.btPos, -6);
        // The low three bits of 0xA8 are clear, which lets the old layout keep style and placement
        // in one byte: 0xA8 and 5 share 0xAD. A placement using those bits would not survive the
        // round trip before 1.70.
        EXPECT_EQ(d.btPlacement, 0xA8);
        // Before 1.70 only the low three bits of the style are stored.
        EXPECT_EQ(d.btStyle, bOld ? 0x05 : 0x25);
        EXPECT_EQ(d.nVelocity, 100);
        EXPECT_EQ(d.nVolume, -20);
    }
    {
        const auto& n = As<CNoteObj>(objs[i++]);
        EXPECT_EQ(n.btDuration, 3);
        EXPECT_EQ(n.btData1, 0x5A);
        EXPECT_EQ(n.btAttr2, 0x01);
        EXPECT_EQ(n.btData3, 0xA5);
        EXPECT_EQ(n.btPos, -4);
        // Flat gives 0x01 and the stem length sets bit 6, 0x40. The bit is there in every version,
        // although the length byte itself is read only from 2.00 on.
        EXPECT_EQ(n.btAttr7, 0x41);
        // 7 is the length an object has when its version stores none.
        EXPECT_EQ(n.btStemLength, v >= sb::V200 ? 9 : 7);
        // This is not bOld: 1.70 still writes the tail, and 1.75 is the first version without it.
        const bool bTail = v <= sb::V170;
        EXPECT_EQ(Bytes(n.abtOldTail, n.abtOldTail + 2), bTail ? Seq(0x31, 2) : Bytes(2, 0));
    }
    {
        const auto& r9 = As<CRestObj>(objs[i++]);
        EXPECT_EQ(r9.nType, kObjRest);
        EXPECT_EQ(r9.btDuration, 1);
        EXPECT_EQ(r9.btAttr5, 0x03);
        // Up to 1.50 the offset is taken from btAttr5, here 3. From 1.55 on it has a signed word
        // of its own, here -2.
        EXPECT_EQ(r9.nOffset, v <= sb::V150 ? 3 : -2);
    }
    {
        const auto& c = As<CNoteCMObj>(objs[i++]);
        EXPECT_EQ(c.btPos, 1);
        EXPECT_EQ(c.btStemLength, v >= sb::V200 ? 11 : 7);
        const bool bTail = v <= sb::V170;
        EXPECT_EQ(Bytes(c.abtOldTail, c.abtOldTail + 4), bTail ? Seq(0x41, 4) : Bytes(4, 0));
        // nCount is the number stored in the record and vecMembers holds what was really read, so
        // both are compared.
        EXPECT_EQ(c.nCount, 2);
        ASSERT_EQ(c.vecMembers.size(), 2u);
        EXPECT_EQ(As<CNoteObj>(c.vecMembers[0]).btPos, 0);
        EXPECT_EQ(As<CNoteObj>(c.vecMembers[1]).btPos, 2);
        // Sharp leaves the byte at 0, and since this member sets no stem length, bit 6 is clear
        // too.
        EXPECT_EQ(As<CNoteObj>(c.vecMembers[1]).btAttr7, 0x00);
    }
    {
        const auto& p = As<CPedalObj>(objs[i++]);
        EXPECT_EQ(p.btPos, 5);
        EXPECT_EQ(p.btPlacement, 0x02);
        EXPECT_EQ(p.btStyle, 1);
    }
    {
        const auto& f = As<CFlowDirObj>(objs[i++]);
        // Before 1.70 the record holds the style alone, and the reader fills in position -8 and
        // placement 1.
        EXPECT_EQ(f.btPos, bOld ? -8 : -9);
        EXPECT_EQ(f.btPlacement, bOld ? 1 : 0x03);
        EXPECT_EQ(f.nStyle, 7);
    }
    {
        const auto& m = As<CMPCObj>(objs[i++]);
        EXPECT_EQ(m.btPos, 2);
        EXPECT_EQ(m.btPlacement, 0x04);
        Bytes mpc = Seq(0x80, 32);
        // Up to 1.55 thirty data bytes are stored, so the last two of the array stay zero.
        if (v <= sb::V155) mpc[30] = mpc[31] = 0;
        EXPECT_EQ(Bytes(m.abtMPC, m.abtMPC + 32), mpc);
    }
    {
        const auto& t = As<CTempVarObj>(objs[i++]);
        EXPECT_EQ(t.btPos, -7);
        EXPECT_EQ(t.btPlacement, 0x05);
        // The old layout keeps the low four bits of the style: 0x13 becomes 0x03.
        EXPECT_EQ(t.btStyle, bOld ? 0x03 : 0x13);
        EXPECT_EQ(t.btDelay, 200);
    }
    {
        const auto& d = As<CDynVarObj>(objs[i++]);
        EXPECT_EQ(d.btPos, 1);
        // No placement is stored before 1.70 for this type or for the performance style below, so
        // it stays 0.
        EXPECT_EQ(d.btPlacement, bOld ? 0 : 0x06);
        EXPECT_EQ(d.btStyle, 4);
        const auto& p = As<CPerformObj>(objs[i++]);
        EXPECT_EQ(p.btPos, -1);
        EXPECT_EQ(p.btPlacement, bOld ? 0 : 0x07);
        EXPECT_EQ(p.btStyle, 12);
    }
    {
        const auto& t = As<CTextObj>(objs[i++]);
        EXPECT_EQ(t.btPos, -5);
        EXPECT_EQ(t.strText, "Hello");
        EXPECT_EQ(t.btFont, 3);
        EXPECT_EQ(t.btTextFlags, bOld ? 0 : 0x1B);
        // In the old packed byte 0xA3 the upper half, 10, goes to the width field and the lower
        // half, 3, to the font. From 1.70 on the flags byte 0x1B is kept whole and also split into
        // width 1, justification 1 and alignment 3.
        EXPECT_EQ(t.btPreserveWidth, bOld ? 10 : 1);
        EXPECT_EQ(t.btJustification, bOld ? 0 : 1);
        EXPECT_EQ(t.btAlignment, bOld ? 0 : 3);
    }
    {
        const auto& c = As<CRestCMObj>(objs[i++]);
        EXPECT_EQ(c.nType, kObjRestCM);
        // The rest chord has the body of a rest of its own, here a quarter, ahead of its count and
        // members.
        EXPECT_EQ(c.btDuration, 2);
        EXPECT_EQ(c.nCount, 2);
        ASSERT_EQ(c.vecMembers.size(), 2u);
        EXPECT_EQ(As<CNoteObj>(c.vecMembers[0]).btPos, -1);
        EXPECT_EQ(As<CRestObj>(c.vecMembers[1]).btDuration, 1);
    }
    // Fails when a record was added above without a check here.
    EXPECT_EQ(i, objs.size());
}

INSTANTIATE_TEST_SUITE_P(AllVersions, ObjectRoundTrip, testing::ValuesIn(sb::kVersions),
                         [](const testing::TestParamInfo<uint16_t>& info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // and each must be unique, so the plain version number serves.
                             return "v" + std::to_string(info.param);
                         });

// ---- Layout edge cases, bytes spelled out ----

struct EdgeCase {
    const char* szName;
    uint16_t nVersion;
    Bytes record;     // followed by the bytes of the next record, 0xEE
    // Counted by hand rather than taken from record.size(), so the expected length of each layout
    // stands in the table.
    size_t nConsumed; // type code included
    // Called only once the record has loaded, so it always gets an object; As throws if the class
    // is wrong.
    std::function<void(const CObj&)> fnCheck;
};

// Words are stored low byte first: 0x64, 0x00 is 100, and 0xEC, 0xFF is 0xFFEC, read as -20 where
// the field is signed. The first two bytes are the type code; from 1.70 on the third is the common
// byte.
const EdgeCase kEdgeCases[] = {
    {"2.00 note without stem length byte",
     sb::V200,
     {0x08, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD, 0x07},
     11,
     [](const CObj& o) {
         const auto& n = As<CNoteObj>(&o);
         EXPECT_EQ(n.btDuration, 2);
         EXPECT_EQ(n.btPos, -3);
         EXPECT_EQ(n.btAttr7, 0x07);
         // Bit 6 of 0x07 is clear, so no length byte follows. The 7 here is the default length and
         // not a copy of btAttr7.
         EXPECT_EQ(n.btStemLength, 7);
     }},
    {"2.00 note with stem length byte",
     sb::V200,
     {0x08, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x0C},
     12,
     [](const CObj& o) { EXPECT_EQ(As<CNoteObj>(&o).btStemLength, 12); }},
    {"1.75 note: bit 6 of btAttr7 announces nothing, no old tail",
     sb::V175,
     {0x08, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40},
     11,
     [](const CObj& o) {
         const auto& n = As<CNoteObj>(&o);
         // Taking bit 6 as an announcement here would swallow the next byte, 0xEE, and move the
         // end from 11 to 12.
         EXPECT_EQ(n.btStemLength, 7);
         EXPECT_EQ(n.abtOldTail[0], 0);
         EXPECT_EQ(n.abtOldTail[1], 0);
     }},
    {"1.70 note: common byte, eight note bytes, two old tail bytes",
     sb::V170,
     {0x08, 0x00, 0x2B, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x47, 0xAA, 0xBB},
     13,
     [](const CObj& o) {
         const auto& n = As<CNoteObj>(&o);
         EXPECT_EQ(n.btColorShowPrint, 0x2B);
         EXPECT_EQ(n.abtOldTail[0], 0xAA);
         EXPECT_EQ(n.abtOldTail[1], 0xBB);
         // Bit 6 of 0x47 is set, yet the byte after it, 0xAA, belongs to the old tail and not to a
         // stem length.
         EXPECT_EQ(n.btStemLength, 7);
     }},
    {"1.70 chord with no members: 15 bytes after the type code",
     sb::V170,
     {0x0A, 0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0x07, 1, 2, 3, 4, 0x00, 0x00},
     17,
     [](const CObj& o) {
         // The 15 bytes are one common byte, eight note bytes, four tail bytes and the two byte
         // count.
         const auto& c = As<CNoteCMObj>(&o);
         EXPECT_EQ(c.nCount, 0);
         EXPECT_TRUE(c.vecMembers.empty());
         EXPECT_EQ(c.abtOldTail[3], 4);
     }},
    {"2.00 chord with stem length, no members",
     sb::V200,
     {0x0A, 0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0x47, 0x05, 0x00, 0x00},
     14,
     [](const CObj& o) {
         const auto& c = As<CNoteCMObj>(&o);
         // The length byte sits between the note bytes and the count, so a reader that skipped it
         // would take 0x05 as part of the count.
         EXPECT_EQ(c.btStemLength, 5);
         EXPECT_EQ(c.nCount, 0);
     }},
    {"1.50 dotted eighth rest takes its offset from btAttr5",
     sb::V150,
     {0x09, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x02},
     8,
     [](const CObj& o) {
         const auto& r = As<CRestObj>(&o);
         EXPECT_EQ(r.btDuration, 3);
         EXPECT_EQ(r.btAttr4, 0x04);
         EXPECT_EQ(r.nOffset, 2);
         // This version has no common byte: the 0x03 after the type code is already the duration.
         EXPECT_EQ(r.btColorShowPrint, 0);
     }},
    {"1.50 rest offset is btAttr5 unsigned",
     sb::V150,
     {0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE},
     8,
     [](const CObj& o) { EXPECT_EQ(As<CRestObj>(&o).nOffset, 254); }},
    {"1.30 rest offset 3",
     sb::V130,
     {0x09, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03},
     8,
     [](const CObj& o) { EXPECT_EQ(As<CRestObj>(&o).nOffset, 3); }},
    {"1.55 rest reads a signed offset word",
     sb::V155,
     {0x09, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03, 0xFE, 0xFF},
     10,
     [](const CObj& o) {
         const auto& r = As<CRestObj>(&o);
         EXPECT_EQ(r.btAttr5, 3);
         // 0xFE, 0xFF is the word 0xFFFE, which is -2 when signed. btAttr5 is still read, but no
         // longer supplies the offset.
         EXPECT_EQ(r.nOffset, -2);
     }},
    {"1.50 rest chord: rest body, then the count",
     sb::V150,
     {0x12, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00},
     10,
     [](const CObj& o) {
         const auto& r = As<CRestCMObj>(&o);
         // The count follows the six rest bytes directly, as 1.50 has no offset word: 2 + 6 + 2 =
         // 10 bytes.
         EXPECT_EQ(r.nOffset, 5);
         EXPECT_EQ(r.nCount, 0);
     }},
    {"1.55 flow direction: style only, fixed position and placement",
     sb::V155,
     {0x0C, 0x00, 0x07, 0x00},
     4,
     [](const CObj& o) {
         const auto& f = As<CFlowDirObj>(&o);
         EXPECT_EQ(f.btPos, -8);
         EXPECT_EQ(f.btPlacement, 1);
         EXPECT_EQ(f.nStyle, 7);
     }},
    {"2.00 flow direction with a negative style",
     sb::V200,
     {0x0C, 0x00, 0x00, 0x03, 0x02, 0xFF, 0xFF},
     7,
     [](const CObj& o) {
         const auto& f = As<CFlowDirObj>(&o);
         EXPECT_EQ(f.btPos, 3);
         EXPECT_EQ(f.btPlacement, 2);
         EXPECT_EQ(f.nStyle, -1);
     }},
    {"1.55 text with packed byte 0x1A",
     sb::V155,
     {0x11, 0x00, 0x1A, 0xFC, 'H', 'i', 0x00},
     7,
     [](const CObj& o) {
         const auto& t = As<CTextObj>(&o);
         // 0x1A splits into an upper half of 1 and a lower half of 10, the font.
         EXPECT_EQ(t.btPreserveWidth, 1);
         EXPECT_EQ(t.btFont, 10);
         EXPECT_EQ(t.btPos, -4);
         EXPECT_EQ(t.strText, "Hi");
         EXPECT_EQ(t.btJustification, 0);
         EXPECT_EQ(t.btAlignment, 0);
         EXPECT_EQ(t.btTextFlags, 0);
     }},
    {"1.55 text with packed byte 0x30",
     sb::V155,
     {0x11, 0x00, 0x30, 0x00, 0x00},
     5,
     [](const CObj& o) {
         const auto& t = As<CTextObj>(&o);
         // The whole upper half lands in this field, so it can hold more than 0 and 1.
         EXPECT_EQ(t.btPreserveWidth, 3);
         EXPECT_EQ(t.btFont, 0);
         EXPECT_EQ(t.strText, "");
     }},
    {"1.70 text splits its flags byte",
     sb::V170,
     {0x11, 0x00, 0x00, 0xFB, 0x1B, 0x05, 'A', 0x00},
     8,
     [](const CObj& o) {
         const auto& t = As<CTextObj>(&o);
         // The order from 1.70 on is position, flags, font and text; the older layout puts its
         // packed byte ahead of the position.
         EXPECT_EQ(t.btPos, -5);
         EXPECT_EQ(t.btTextFlags, 0x1B);
         EXPECT_EQ(t.btPreserveWidth, 1);
         EXPECT_EQ(t.btJustification, 1);
         EXPECT_EQ(t.btAlignment, 3);
         EXPECT_EQ(t.btFont, 5);
     }},
    {"1.55 dynamic: style and placement share the first byte",
     sb::V155,
     {0x07, 0x00, 0xAD, 0xFE, 0x64, 0x00, 0xEC, 0xFF},
     8,
     [](const CObj& o) {
         const auto& d = As<CDynamicObj>(&o);
         // 0xAD is 1010 1101 in binary: the low three bits give style 5, and the rest, 0xA8, is
         // the placement.
         EXPECT_EQ(d.btStyle, 5);
         EXPECT_EQ(d.btPlacement, 0xA8);
         EXPECT_EQ(d.btPos, -2);
         EXPECT_EQ(d.nVelocity, 100);
         EXPECT_EQ(d.nVolume, -20);
     }},
    {"1.55 tempo variance: style first, cut to four bits",
     sb::V155,
     {0x0E, 0x00, 0xF3, 0xFD, 0x09, 0x20},
     6,
     [](const CObj& o) {
         const auto& t = As<CTempVarObj>(&o);
         // The upper half of 0xF3 is dropped, which leaves 3.
         EXPECT_EQ(t.btStyle, 3);
         EXPECT_EQ(t.btPos, -3);
         EXPECT_EQ(t.btPlacement, 9);
         EXPECT_EQ(t.btDelay, 0x20);
     }},
    {"1.70 tempo variance keeps its whole style byte",
     sb::V170,
     {0x0E, 0x00, 0x00, 0xFD, 0x09, 0xF3, 0x20},
     7,
     [](const CObj& o) { EXPECT_EQ(As<CTempVarObj>(&o).btStyle, 0xF3); }},
    {"1.30 pedal skips the byte after the position",
     sb::V130,
     {0x0B, 0x00, 0x04, 0xEE, 0x02, 0x01},
     6,
     [](const CObj& o) {
         const auto& p = As<CPedalObj>(&o);
         // The 0xEE in between is passed over; a reader that kept it would put it into the
         // placement and shift the rest.
         EXPECT_EQ(p.btPos, 4);
         EXPECT_EQ(p.btPlacement, 2);
         EXPECT_EQ(p.btStyle, 1);
     }},
    {"1.55 dynamic variance: position, style",
     sb::V155,
     {0x0F, 0x00, 0xFE, 0x03},
     4,
     [](const CObj& o) {
         // Position comes first here, whereas the old performance style in the next case stores
         // its style first.
         const auto& d = As<CDynVarObj>(&o);
         EXPECT_EQ(d.btPos, -2);
         EXPECT_EQ(d.btStyle, 3);
         EXPECT_EQ(d.btPlacement, 0);
     }},
    {"1.55 performance style: style, position",
     sb::V155,
     {0x10, 0x00, 0x0C, 0xFE},
     4,
     [](const CObj& o) {
         const auto& p = As<CPerformObj>(&o);
         EXPECT_EQ(p.btStyle, 12);
         EXPECT_EQ(p.btPos, -2);
         EXPECT_EQ(p.btPlacement, 0);
     }},
    {"1.50 tempo skips two bytes before its text",
     sb::V150,
     {0x06, 0x00, 0xFE, 0x81, 0x78, 0x00, 0x02, 'x', 'y', 'L', 'e', 'n', 't', 'o', 0x00},
     15,
     [](const CObj& o) {
         const auto& t = As<CTempoObj>(&o);
         EXPECT_EQ(t.btPos, -2);
         EXPECT_EQ(t.btPlacement, 0x81);
         EXPECT_EQ(t.nTempo, 120);
         EXPECT_EQ(t.btBase, 2);
         // The skipped bytes are 'x' and 'y'; they would show up at the front of the text if they
         // were read as part of it.
         EXPECT_EQ(t.strText, "Lento");
     }},
    {"time signature exponent is an unsigned word",
     sb::V200,
     {0x05, 0x00, 0x00, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
     9,
     [](const CObj& o) {
         const auto& t = As<CTimeSigObj>(&o);
         // The same two bytes 0xFF, 0xFF give 65535 here and -1 in the signed style that follows.
         EXPECT_EQ(t.nBeatExp, 0xFFFF);
         EXPECT_EQ(t.nStyle, -1);
     }},
    {"2.00 instrument: bytes, name, extra byte, tail",
     sb::V200,
     {0x04, 0x00, 0x00, 1,    2, 3, 4, 5, 6, 7, 8, 'O', 'b',
      'o',  'e',  0x00, 0x99, 9, 9, 9, 9, 9, 9, 9, 0x0A},
     25,
     [](const CObj& o) {
         // The 25 bytes are the type code 2, common byte 1, instrument bytes 8, "Oboe" with its 0
         // byte 5, extra byte 1 and tail 8.
         const auto& n = As<CInstrumentObj>(&o);
         EXPECT_EQ(n.abtInst[7], 8);
         EXPECT_EQ(n.strInstName, "Oboe");
         EXPECT_EQ(n.btInstExtra, 0x99);
         EXPECT_EQ(n.abtInstTail[7], 0x0A);
     }},
    {"1.30 multi-point controller: 30 data bytes", sb::V130,
     Cat({0x0D, 0x00, 0xFF, 0x10}, Bytes(30, 0x77)), 34,
     [](const CObj& o) {
         const auto& m = As<CMPCObj>(&o);
         EXPECT_EQ(m.btPos, -1);
         EXPECT_EQ(m.btPlacement, 0x10);
         EXPECT_EQ(m.abtMPC[29], 0x77);
         // The 31st and 32nd bytes are not in the record, whose 34 bytes are type code 2, position
         // and placement 2 and data 30.
         EXPECT_EQ(m.abtMPC[30], 0);
         EXPECT_EQ(m.abtMPC[31], 0);
     }},
};

TEST(ObjectLayout, EdgeCases) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.szName);
        // The four extra bytes let a reader that takes too much go on without hitting the end of
        // the data, so the error appears in Tell.
        Records r(c.nVersion, Cat(c.record, Bytes(4, 0xEE)));
        ObjPtr pObj = r.Read();
        // The object is dereferenced below, so a failed load has to leave the test here; the
        // remaining cases are then not run.
        ASSERT_TRUE(pObj) << r.strErr;
        EXPECT_EQ(r.strErr, "");
        EXPECT_EQ(r.in.Tell(), static_cast<int64_t>(c.nConsumed));
        c.fnCheck(*pObj);
    }
}

// ---- Factory messages ----

struct MessageCase {
    const char* szName;
    uint16_t nVersion;
    Bytes record; // placed at kAt
    const char* szErr;
};

// The offsets in the texts are kAt written out, so they change with it. Codes print as four hex
// digits, which makes -1 appear as ffff. A type code that cannot be read in full gives the end of
// file message without an offset. The negative counts are 0xFFFF, or -1, and 0x8000, or -32768.
const MessageCase kMessageCases[] = {
    {"no type code left", sb::V200, {}, "unexpected end of file\n"},
    {"one byte of a type code", sb::V200, {0x08}, "unexpected end of file\n"},
    {"type code 19",
     sb::V200,
     {0x13, 0x00, 0, 0, 0, 0},
     "unknown object type=0x0013, at file offset=000001a4\n"},
    {"type code -1",
     sb::V200,
     {0xFF, 0xFF},
     "unknown object type=0xffff, at file offset=000001a4\n"},
    {"type code 0x0030",
     sb::V150,
     {0x30, 0x00},
     "unknown object type=0x0030, at file offset=000001a4\n"},
    {"clef cut short",
     sb::V200,
     {0x00, 0x00, 0x00, 0x01, 0x00, 0x00},
     "failed to load object type=0x0000, at file offset=000001a4\n"},
    {"1.70 record without its common byte",
     sb::V170,
     {0x08, 0x00},
     "failed to load object type=0x0008, at file offset=000001a4\n"},
    {"2.00 instrument cut after its name",
     sb::V200,
     {0x04, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 0x00, 0x01},
     "failed to load object type=0x0004, at file offset=000001a4\n"},
    {"2.00 note whose stem length byte is missing",
     sb::V200,
     {0x08, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x40},
     "failed to load object type=0x0008, at file offset=000001a4\n"},
    {"chord with a negative count",
     sb::V200,
     {0x0A, 0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0x07, 0xFF, 0xFF, 0x08, 0x00},
     "failed to load object type=0x000a, at file offset=000001a4\n"},
    {"rest chord with a negative count",
     sb::V175,
     {0x12, 0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80},
     "failed to load object type=0x0012, at file offset=000001a4\n"},
};

// Each case must give no object, exactly one expected message and an empty log; the log is kept so
// that a stray line would be seen.
TEST(ObjectFactory, Messages) {
    for (const MessageCase& c : kMessageCases) {
        SCOPED_TRACE(c.szName);
        Records r(c.nVersion, At(kAt, c.record), kAt);
        r.KeepLog();
        EXPECT_FALSE(r.Read());
        EXPECT_EQ(r.strErr, c.szErr);
        // A record that fails leaves no line in the log.
        EXPECT_EQ(r.pLog->Text(), "\xEF\xBB\xBF");
    }
}

// A string cut by the end of the data ends the text; the missing next record is the error.
TEST(ObjectFactory, TempoTextCutByEndOfData) {
    // The text ends after "Al" with neither a 0 byte nor any further data.
    Records r(sb::V200, {0x06, 0x00, 0x00, 0xFE, 0x81, 0x78, 0x00, 0x02, 'A', 'l'});
    ObjPtr pObj = r.Read();
    ASSERT_TRUE(pObj);
    EXPECT_EQ(As<CTempoObj>(pObj).strText, "Al");
    EXPECT_EQ(r.strErr, "");
    // strErr was still empty after the first read, so the message compared next comes from this
    // call alone.
    EXPECT_FALSE(r.Read());
    EXPECT_EQ(r.strErr, "unexpected end of file\n");
}

// ---- Chord members ----

TEST(ChordMembers, CountZeroReadsNothingMore) {
    sb::Objs o(sb::V200);
    o.Chord(sb::Note::Quarter(), std::vector<sb::Note>{}).Clef(1);
    Records r(sb::V200, o.Data());
    ObjPtr pChord = r.Read();
    ASSERT_TRUE(pChord);
    EXPECT_TRUE(As<CNoteCMObj>(pChord).vecMembers.empty());
    // With no members in between, the second start is that of the clef.
    EXPECT_EQ(r.in.Tell(), static_cast<int64_t>(o.Starts()[1]));
}

// Members go through the same reading as top-level records, so a text may stand between notes and
// rests. The three versions differ in their note, rest and text layouts.
TEST(ChordMembers, MembersOfAnyTypeInFileOrder) {
    for (uint16_t v : {sb::V150, sb::V170, sb::V201}) {
        SCOPED_TRACE(v);
        sb::Objs o(v);
        sb::Objs members = o.Members();
        members.Note(sb::Note::Quarter(-2))
            .Text(0, "x")
            .Rest(sb::Note::Eighth())
            .Note(sb::Note::Quarter(3));
        o.RestChord(sb::Note::Half(), members).Bar();
        Records r(v, o.Data());
        ObjPtr pChord = r.Read();
        ASSERT_TRUE(pChord) << r.strErr;
        const auto& c = As<CRestCMObj>(pChord);
        ASSERT_EQ(c.vecMembers.size(), 4u);
        EXPECT_EQ(As<CNoteObj>(c.vecMembers[0]).btPos, -2);
        EXPECT_EQ(As<CTextObj>(c.vecMembers[1]).strText, "x");
        EXPECT_EQ(As<CRestObj>(c.vecMembers[2]).btDuration, 3);
        EXPECT_EQ(As<CNoteObj>(c.vecMembers[3]).btPos, 3);
        // Members belong to the staff handed to ReadObject, just as the chord itself does.
        for (const auto& pMember : c.vecMembers) EXPECT_EQ(pMember->pStaff, &r.staff);
        // Start 0 is the chord and 1 to 4 are its members, so 5 is the bar line after it.
        EXPECT_EQ(r.in.Tell(), static_cast<int64_t>(o.Starts()[5]));
    }
}

// A failing member gives its own message only, and the chord fails with it.
TEST(ChordMembers, FailingMemberFailsTheChord) {
    struct Case {
        const char* szName;
        // Chooses which of the two chord types wraps the members, as both must pass a member's
        // failure on.
        bool bRestChord;
        std::function<void(sb::Objs&)> fnSecond; // the second of three members
        const char* szFormat;                    // with the second member's position
    };
    const Case kCases[] = {
        {"unknown type 0x0030", false,
         [](sb::Objs& m) {
             m.Raw({0x30, 0x00});
         },
         "unknown object type=0x0030, at file offset=%08x\n"},
        {"unknown type in a rest chord", true,
         [](sb::Objs& m) {
             m.Raw({0x30, 0x00});
         },
         "unknown object type=0x0030, at file offset=%08x\n"},
        {"member with a negative count", false,
         [](sb::Objs& m) { m.Chord(sb::Note::Quarter(), std::vector<sb::Note>{}, -1); },
         "failed to load object type=0x000a, at file offset=%08x\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szName);
        // The chord states three members: a good note, the failing record and another good note.
        sb::Objs o(sb::V200);
        sb::Objs m = o.Members();
        m.Note(sb::Note::Quarter());
        c.fnSecond(m);
        m.Note(sb::Note::Quarter());
        if (c.bRestChord)
            o.RestChord(sb::Note::Quarter(), m, 3);
        else
            o.Chord(sb::Note::Quarter(), m, 3);
        Records r(sb::V200, At(kAt, o.Data()), kAt);
        EXPECT_FALSE(r.Read());
        char szErr[96];
        // Start 0 is the chord and 1 the first note, so 2 is the failing member. Starts count from
        // the beginning of the built data, hence the added kAt.
        std::snprintf(szErr, sizeof szErr, c.szFormat, static_cast<unsigned>(kAt + o.Starts()[2]));
        // The exact comparison proves that the chord adds no message of its own.
        EXPECT_EQ(r.strErr, szErr);
    }
}

// The chord claims two members but holds one. Reading the second finds no type code left, so the
// end of file message appears, and the chord gives no further one.
TEST(ChordMembers, MissingMembersAtTheEndOfTheData) {
    sb::Objs o(sb::V175);
    o.Chord(sb::Note::Quarter(), {sb::Note::Quarter()}, 2);
    Records r(sb::V175, o.Data());
    EXPECT_FALSE(r.Read());
    EXPECT_EQ(r.strErr, "unexpected end of file\n");
}

// Chords nested n deep (each the only member of the one around it) around one note.
sb::Objs NestedChords(uint16_t v, int n, bool bRestChords) {
    // Starts with the single note and wraps it once per pass, from the inside out. In the result
    // start 0 is the outermost chord, start n - 1 the innermost and start n the note.
    sb::Objs inner(v);
    inner.Note(sb::Note::Quarter(4));
    for (int i = 0; i < n; ++i) {
        sb::Objs outer(v);
        if (bRestChords)
            outer.RestChord(sb::Note::Quarter(), inner);
        else
            outer.Chord(sb::Note::Quarter(), inner);
        inner = outer;
    }
    return inner;
}

TEST(ChordMembers, NestingIsBounded) {
    for (bool bRestChords : {false, true}) {
        SCOPED_TRACE(bRestChords ? "rest chords" : "chords");
        {
            // As deep as allowed: the note at the bottom is reached.
            sb::Objs o = NestedChords(sb::V200, kMaxChordDepth, bRestChords);
            Records r(sb::V200, o.Data());
            ObjPtr pObj = r.Read();
            ASSERT_TRUE(pObj) << r.strErr;
            const CObj* p = pObj.get();
            // Goes down one chord per step. p only borrows; pObj owns the whole tree and must stay
            // alive until the last check.
            for (int i = 0; i < kMaxChordDepth; ++i) {
                const ObjList& vec =
                    bRestChords ? As<CRestCMObj>(p).vecMembers : As<CNoteCMObj>(p).vecMembers;
                // Has to end the test when it fails, since the next line takes the first element.
                ASSERT_EQ(vec.size(), 1u);
                p = vec[0].get();
            }
            EXPECT_EQ(As<CNoteObj>(p).btPos, 4);
        }
        {
            // One more: the innermost chord is refused at its position, and only it speaks.
            sb::Objs o = NestedChords(sb::V200, kMaxChordDepth + 1, bRestChords);
            Records r(sb::V200, At(kAt, o.Data()), kAt);
            EXPECT_FALSE(r.Read());
            // Starts counts from 0 at the outermost chord, so index kMaxChordDepth is the chord
            // one level beyond the bound. The chords around it fail without adding messages.
            EXPECT_EQ(r.strErr, "chord members nested too deeply, at file offset=" +
                                    Hex8(kAt + o.Starts()[kMaxChordDepth]) + "\n");
        }
    }
}

// Deep nesting from a hostile file must neither recurse without end nor read on.
TEST(ChordMembers, DeepNestingStopsAtTheBound) {
    // This relies on 300 being well above kMaxChordDepth. The message names the same level as one
    // chord too many would, so reading stops at the first chord past the bound however many lie
    // below it.
    sb::Objs o = NestedChords(sb::V200, 300, false);
    Records r(sb::V200, o.Data());
    EXPECT_FALSE(r.Read());
    EXPECT_EQ(r.strErr, "chord members nested too deeply, at file offset=" +
                            Hex8(o.Starts()[kMaxChordDepth]) + "\n");
}

} // namespace
