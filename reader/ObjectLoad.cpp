// The record body of every object type in every file version. Each Load holds its type's
// layouts side by side, so that one record can be read against its layout table at a glance.
// The common byte comes first (1.70 on), then the fixed fields, then any string.

#include "model/NWCFile.h"
#include "model/Objects.h"
#include "model/Staff.h"
#include "reader/InputStream.h"
#include "reader/StringReader.h"

#include <cstddef>
#include <cstdint>

namespace {

// Every note and chord head that carries no stem length of its own has this one.
constexpr uint8_t kDefaultStemLength = 7;
// Bit of btAttr7: a stem length byte follows the record (2.00 on).
constexpr uint8_t kStemLengthFollows = 0x40;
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
    Fields& String(wxString& str) {
        if (m_bOk) str = ReadString(m_in);
        return *this;
    }
    bool Ok() const { return m_bOk; }

private:
    CInputStream& m_in;
    bool m_bOk = true;
};

// The eight note bytes shared by notes and chord heads.
template <class T> void NoteBytes(Fields& f, T& n) {
    f.U8(n.btDuration).U8(n.btData1).U8(n.btAttr2).U8(n.btData3);
    f.U8(n.btAttr4).U8(n.btAttr5).I8(n.btPos).U8(n.btAttr7);
}

// What follows the eight bytes of a note or chord head.
enum class NoteTail {
    kOld,        // 1.30 to 1.70: the old tail bytes
    kNone,       // 1.75: nothing
    kStemLength, // 2.00 on: a stem length byte when btAttr7 announces one
};

NoteTail NoteTailOf(int16_t nVersion) {
    if (nVersion <= kVersion170) return NoteTail::kOld;
    if (nVersion < kVersion200) return NoteTail::kNone;
    return NoteTail::kStemLength;
}

template <class T> void ReadNoteTail(Fields& f, T& n) {
    n.btStemLength = kDefaultStemLength;
    switch (NoteTailOf(n.GetVersion())) {
    case NoteTail::kOld: f.Bytes(n.abtOldTail); break;
    case NoteTail::kNone: break;
    case NoteTail::kStemLength:
        if (n.btAttr7 & kStemLengthFollows) f.U8(n.btStemLength);
        break;
    }
}

// Files before 1.70 store several records in other orders, with fields packed or missing.
bool IsOld(const CObj& obj) {
    return obj.GetVersion() < kVersion170;
}

} // namespace

int16_t CObj::GetVersion() const {
    return pStaff ? pStaff->GetVersion() : 0;
}

bool CObj::Load(CInputStream& in) {
    // Older files have no common byte: it stays 0.
    return GetVersion() < kVersion170 || in.ReadU8(btColorShowPrint);
}

// Every concrete class writes its own line.
bool CObj::Dump(CLogFile&) {
    return true;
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

bool CInstrumentObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    const int16_t nVersion = GetVersion();
    if (nVersion >= kVersion200)
        f.Bytes(abtInst).String(strInstName).U8(btInstExtra).Bytes(abtInstTail);
    else if (nVersion >= kVersion170)
        f.Bytes(abtInst);
    else
        f.Bytes(abtInst, 6); // the last two stay 0
    return f.Ok();
}

// Every version: nBeats, nBeatExp, nStyle.
bool CTimeSigObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    return f.I16(nBeats).U16(nBeatExp).I16(nStyle).Ok();
}

bool CTempoObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    f.I8(btPos).U8(btPlacement).I16(nTempo).U8(btBase);
    if (IsOld(*this)) f.Skip(2);
    return f.String(strText).Ok();
}

bool CDynamicObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (!IsOld(*this))
        return f.I8(btPos).U8(btPlacement).U8(btStyle).I16(nVelocity).I16(nVolume).Ok();
    // Style and placement share one byte before 1.70.
    uint8_t btPacked = 0;
    f.U8(btPacked).I8(btPos).I16(nVelocity).I16(nVolume);
    btStyle = btPacked & 0x07;
    btPlacement = btPacked & 0xF8;
    return f.Ok();
}

// Eight note bytes, then by version: 2 old tail bytes (to 1.70), nothing (1.75), or the stem
// length byte when btAttr7 announces it (2.00 on).
bool CNoteObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    NoteBytes(f, *this);
    ReadNoteTail(f, *this);
    return f.Ok();
}

// Six note bytes, then the offset word from 1.55 on; older files keep the offset in btAttr5.
bool CRestObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    f.U8(btDuration).U8(btData1).U8(btAttr2).U8(btData3).U8(btAttr4).U8(btAttr5);
    if (GetVersion() > kVersion150)
        f.I16(nOffset);
    else
        nOffset = btAttr5;
    return f.Ok();
}

// The note layout with a 4-byte old tail (to 1.70), then the member count. A negative count
// is refused here rather than read as a count of billions of members.
bool CNoteCMObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    NoteBytes(f, *this);
    ReadNoteTail(f, *this);
    return f.I16(nCount).Ok() && nCount >= 0;
}

bool CPedalObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (IsOld(*this))
        f.I8(btPos).Skip(1).U8(btPlacement).U8(btStyle);
    else
        f.I8(btPos).U8(btPlacement).U8(btStyle);
    return f.Ok();
}

bool CFlowDirObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (!IsOld(*this)) return f.I8(btPos).U8(btPlacement).I16(nStyle).Ok();
    btPos = kOldFlowDirPos;
    btPlacement = kOldFlowDirPlacement;
    return f.I16(nStyle).Ok();
}

bool CMPCObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    f.I8(btPos).U8(btPlacement);
    if (GetVersion() > kVersion155)
        f.Bytes(abtMPC);
    else
        f.Bytes(abtMPC, 30); // the last two stay 0
    return f.Ok();
}

bool CTempVarObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (!IsOld(*this)) return f.I8(btPos).U8(btPlacement).U8(btStyle).U8(btDelay).Ok();
    f.U8(btStyle).I8(btPos).U8(btPlacement).U8(btDelay);
    btStyle &= 0x0F;
    return f.Ok();
}

bool CDynVarObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (IsOld(*this))
        f.I8(btPos).U8(btStyle); // no placement: it stays 0
    else
        f.I8(btPos).U8(btPlacement).U8(btStyle);
    return f.Ok();
}

bool CPerformObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (IsOld(*this))
        f.U8(btStyle).I8(btPos); // no placement: it stays 0
    else
        f.I8(btPos).U8(btPlacement).U8(btStyle);
    return f.Ok();
}

bool CTextObj::Load(CInputStream& in) {
    if (!CObj::Load(in)) return false;
    Fields f(in);
    if (IsOld(*this)) {
        // One byte holds the preserve-width value (upper four bits) and the font.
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

// The whole rest body, then the member count; a negative count is refused as for chords.
bool CRestCMObj::Load(CInputStream& in) {
    if (!CRestObj::Load(in)) return false;
    return in.ReadI16(nCount) && nCount >= 0;
}
