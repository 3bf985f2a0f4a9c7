// The record body of every object type in every file version. Each Load that differs by version
// starts with its layouts per version range, so that one record can be read against its layout
// table at a glance. The common byte comes first (from 1.70), then the fixed fields, then any
// string.

#include "reader/ObjectLoad.h"

#include "model/NoteBits.h"
#include "model/Objects.h"
#include "model/Staff.h"
#include "reader/InputStream.h"
#include "reader/RecordVersions.h"
#include "reader/StringReader.h"

#include <cstddef>
#include <cstdint>

namespace {

// Every note and chord head that carries no stem length of its own has this one.
constexpr uint8_t kDefaultStemLength = 7;
// Older files store no placement for flow directions; they all sit here.
constexpr int8_t kOldFlowDirPos = -8;
constexpr uint8_t kOldFlowDirPlacement = 1;

// Reads fields one after another and remembers whether every one arrived in full. After the
// first short read nothing more is read.
class Fields {
public:
    explicit Fields(CInputStream& in) : m_in(in) {}

    Fields& U8(uint8_t& v) {
        if (m_bOk) m_bOk = m_in.ReadU8(v);
        return *this;
    }
    Fields& I8(int8_t& v) {
        if (m_bOk) m_bOk = m_in.ReadI8(v);
        return *this;
    }
    Fields& U16(uint16_t& v) {
        if (m_bOk) m_bOk = m_in.ReadU16(v);
        return *this;
    }
    Fields& I16(int16_t& v) {
        if (m_bOk) m_bOk = m_in.ReadI16(v);
        return *this;
    }
    // The first n bytes of an array (all of it by default).
    template <size_t N> Fields& Bytes(uint8_t (&abt)[N], size_t n = N) {
        if (m_bOk) m_bOk = m_in.ReadBytes(abt, n < N ? n : N);
        return *this;
    }
    // Bytes nothing interprets.
    Fields& Skip(size_t n) {
        uint8_t bt;
        for (; m_bOk && n > 0; --n) m_bOk = m_in.ReadU8(bt);
        return *this;
    }
    // A string cut short by the end of the data still counts as read; it is read only when the
    // fixed fields before it all arrived.
    Fields& String(std::string& str) {
        if (m_bOk) str = ReadString(m_in);
        return *this;
    }
    bool Ok() const { return m_bOk; }

private:
    CInputStream& m_in;
    bool m_bOk = true;
};

// Each run of note bytes is read in one go: the factory discards a record cut short, so no
// field need arrive alone.
void SetNoteBytes(NoteBytes& n, const uint8_t* abt) {
    n.btDuration = abt[0];
    n.btData1 = abt[1];
    n.btAttr2 = abt[2];
    n.btData3 = abt[3];
    n.btAttr4 = abt[4];
    n.btAttr5 = abt[5];
}

// The six bytes that begin every rest, note and chord head.
void ReadNoteBytes(Fields& f, NoteBytes& n) {
    uint8_t abt[6];
    if (f.Bytes(abt).Ok()) SetNoteBytes(n, abt);
}

// The eight bytes of a note or chord head.
void ReadNoteHeadBytes(Fields& f, NoteHeadBytes& n) {
    uint8_t abt[8];
    if (!f.Bytes(abt).Ok()) return;
    SetNoteBytes(n, abt);
    n.btPos = static_cast<int8_t>(abt[6]);
    n.btAttr7 = abt[7];
}

template <class T> void ReadNoteTail(Fields& f, T& n) {
    n.btStemLength = kDefaultStemLength;
    switch (NoteTailOf(n.GetVersion())) {
    case NoteTail::kOld: f.Bytes(n.abtOldTail); break;
    case NoteTail::kNone: break;
    case NoteTail::kStemLength:
        if (HasStemLengthByte(n)) f.U8(n.btStemLength);
        break;
    }
}

// Files before 1.70 store several records in other orders, with fields packed or missing.
bool IsOld(const CObj& obj) {
    return !HasLayout170(obj.GetVersion());
}

} // namespace

int16_t CObj::GetVersion() const {
    return pStaff ? pStaff->GetVersion() : 0;
}

bool CObj::Load(CInputStream& in) {
    // Older files have no common byte: it stays 0.
    return !HasLayout170(GetVersion()) || in.ReadU8(btColorShowPrint);
}

// Every version: nClef, nOctaveShift.
bool CClefObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    return f.I16(nClef).I16(nOctaveShift).Ok();
}

// Every version: btFlat, btKeyExtra, btSharp, 7 tail bytes.
bool CKeySigObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    return f.U8(btFlat).U8(btKeyExtra).U8(btSharp).Bytes(abtKeyTail).Ok();
}

// Every version: btStyle, btRepeatCount.
bool CBarLineObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    return f.U8(btStyle).U8(btRepeatCount).Ok();
}

// Every version: btEndings, btEndingExtra.
bool CEndingObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    return f.U8(btEndings).U8(btEndingExtra).Ok();
}

// 1.30 to 1.55: the first 6 bytes of abtInst (the last two stay 0); 1.70 and 1.75: abtInst;
// from 2.00: abtInst, strInstName, btInstExtra, abtInstTail.
bool CInstrumentObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    const int16_t nVersion = GetVersion();
    if (HasInstrumentName(nVersion))
        f.Bytes(abtInst).String(strInstName).U8(btInstExtra).Bytes(abtInstTail);
    else if (HasLayout170(nVersion))
        f.Bytes(abtInst);
    else
        f.Bytes(abtInst, 6);
    return f.Ok();
}

// Every version: nBeats, nBeatExp, nStyle.
bool CTimeSigObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    return f.I16(nBeats).U16(nBeatExp).I16(nStyle).Ok();
}

// 1.30 to 1.55: btPos, btPlacement, nTempo, btBase, 2 skipped bytes, strText;
// from 1.70: the same without the skipped bytes.
bool CTempoObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    f.I8(btPos).U8(btPlacement).I16(nTempo).U8(btBase);
    if (IsOld(*this)) f.Skip(2);
    return f.String(strText).Ok();
}

// 1.30 to 1.55: a byte packing btStyle (low 3 bits) and btPlacement, btPos, nVelocity, nVolume;
// from 1.70: btPos, btPlacement, btStyle, nVelocity, nVolume.
bool CDynamicObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (!IsOld(*this))
        return f.I8(btPos).U8(btPlacement).U8(btStyle).I16(nVelocity).I16(nVolume).Ok();
    uint8_t btPacked = 0;
    f.U8(btPacked).I8(btPos).I16(nVelocity).I16(nVolume);
    btStyle = btPacked & 0x07;
    btPlacement = btPacked & 0xF8;
    return f.Ok();
}

// 1.30 to 1.70: the eight note bytes, 2 old tail bytes; 1.75: the eight note bytes;
// from 2.00: the eight note bytes, btStemLength when btAttr7 announces it (else 7).
bool CNoteObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    ReadNoteHeadBytes(f, *this);
    ReadNoteTail(f, *this);
    return f.Ok();
}

// 1.30 and 1.50: the six note bytes, nOffset taken from btAttr5;
// from 1.55: the six note bytes, nOffset.
bool CRestObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    ReadNoteBytes(f, *this);
    if (HasRestOffsetWord(GetVersion()))
        f.I16(nOffset);
    else
        nOffset = btAttr5;
    return f.Ok();
}

// 1.30 to 1.70: the eight note bytes, 4 old tail bytes, nCount; 1.75: the eight note bytes,
// nCount; from 2.00: the eight note bytes, btStemLength when btAttr7 announces it, nCount.
// A negative count is refused here rather than read as a count of billions of members.
bool CNoteCMObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    ReadNoteHeadBytes(f, *this);
    ReadNoteTail(f, *this);
    return f.I16(nCount).Ok() && nCount >= 0;
}

// 1.30 to 1.55: btPos, 1 skipped byte, btPlacement, btStyle;
// from 1.70: btPos, btPlacement, btStyle.
bool CPedalObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (IsOld(*this))
        f.I8(btPos).Skip(1).U8(btPlacement).U8(btStyle);
    else
        f.I8(btPos).U8(btPlacement).U8(btStyle);
    return f.Ok();
}

// 1.30 to 1.55: nStyle, with btPos -8 and btPlacement 1; from 1.70: btPos, btPlacement, nStyle.
bool CFlowDirObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (!IsOld(*this)) return f.I8(btPos).U8(btPlacement).I16(nStyle).Ok();
    btPos = kOldFlowDirPos;
    btPlacement = kOldFlowDirPlacement;
    return f.I16(nStyle).Ok();
}

// 1.30 to 1.55: btPos, btPlacement, the first 30 bytes of abtMPC (the last two stay 0);
// from 1.70: btPos, btPlacement, abtMPC.
bool CMPCObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    f.I8(btPos).U8(btPlacement);
    if (HasLayout170(GetVersion()))
        f.Bytes(abtMPC);
    else
        f.Bytes(abtMPC, 30);
    return f.Ok();
}

// 1.30 to 1.55: btStyle (its low 4 bits kept), btPos, btPlacement, btDelay;
// from 1.70: btPos, btPlacement, btStyle, btDelay.
bool CTempVarObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (!IsOld(*this)) return f.I8(btPos).U8(btPlacement).U8(btStyle).U8(btDelay).Ok();
    f.U8(btStyle).I8(btPos).U8(btPlacement).U8(btDelay);
    btStyle &= 0x0F;
    return f.Ok();
}

// 1.30 to 1.55: btPos, btStyle (btPlacement stays 0); from 1.70: btPos, btPlacement, btStyle.
bool CDynVarObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (IsOld(*this))
        f.I8(btPos).U8(btStyle);
    else
        f.I8(btPos).U8(btPlacement).U8(btStyle);
    return f.Ok();
}

// 1.30 to 1.55: btStyle, btPos (btPlacement stays 0); from 1.70: btPos, btPlacement, btStyle.
bool CPerformObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (IsOld(*this))
        f.U8(btStyle).I8(btPos);
    else
        f.I8(btPos).U8(btPlacement).U8(btStyle);
    return f.Ok();
}

// 1.30 to 1.55: a byte packing btPreserveWidth (upper 4 bits) and btFont, btPos, strText;
// from 1.70: btPos, btTextFlags (preserve width, justification, alignment), btFont, strText.
bool CTextObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (IsOld(*this)) {
        uint8_t btPacked = 0;
        f.U8(btPacked).I8(btPos).String(strText);
        btPreserveWidth = btPacked >> 4;
        btFont = btPacked & 0x0F;
        return f.Ok();
    }
    f.I8(btPos).U8(btTextFlags).U8(btFont).String(strText);
    btPreserveWidth = btTextFlags & 0x01;
    btJustification = (btTextFlags >> 1) & 0x03;
    btAlignment = (btTextFlags >> 3) & 0x03;
    return f.Ok();
}

// Every version: the rest's body in its version's layout, nCount; a negative count is refused as
// for chords.
bool CRestCMObj::Load(CInputStream& in) {
    if (!CRestObj::Load(in)) return false;
    return in.ReadI16(nCount) && nCount >= 0;
}
