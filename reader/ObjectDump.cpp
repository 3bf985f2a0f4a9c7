// The log line of every object type, after the offset prefix that the factory writes.

#include "reader/ObjectDump.h"

#include "model/NoteBits.h"
#include "model/Objects.h"
#include "reader/LogFile.h"
#include "reader/NameTables.h"
#include "reader/ObjectFactory.h"
#include "reader/RecordVersions.h"

#include <cstdint>
#include <string>

namespace {

// Values for the last argument of DumpBytes: a comma where the bytes go on a list, a space where
// they follow a label.
constexpr bool kCommaFirst = true;
constexpr bool kSpaceFirst = false;

// Only the files that store stem lengths show one.
template <class T> void DumpStemLength(CLogFile& log, const T& n) {
    // Both conditions must hold: the file's version stores stem lengths, and this note has the
    // byte.
    if (NoteTailOf(n.GetVersion()) == NoteTail::kStemLength && HasStemLengthByte(n))
        log.Printf(",stemlength(%d)", n.btStemLength);
}

// The placed marks all begin alike.
void DumpPlacement(CLogFile& log, const CPlacedMarkObj& mark) {
    // The 0x%0x has no width, so a placement of 5 prints as 0x5, not padded as DumpBytes would
    // print it.
    log.Printf("Pos(%d),Placement=0x%0x", mark.btPos, mark.btPlacement);
}

// Duration, the five bytes after the first and the offset: a rest line and the middle of a rest
// chord line.
void DumpRestBody(CLogFile& log, const CRestObj& r) {
    // The width of 2 is a minimum: duration code 0 prints " 1", code 4 prints "16", and a dotted
    // "16." keeps its three characters.
    log.Printf("%2s", DurationText(r.btDuration, r.btAttr4).c_str());
    // DumpBytes takes one run of bytes, so the separate fields are gathered here; their order is
    // the order in the log.
    const uint8_t abt[] = {r.btData1, r.btAttr2, r.btData3, r.btAttr4, r.btAttr5};
    DumpBytes(log, abt, sizeof abt, kCommaFirst);
    log.Printf(",offset(%d)", r.nOffset);
}

} // namespace

// The bytes 0x0a and 0xff give ",0x0a,0xff", or " 0x0a,0xff" without bCommaFirst. With n of 0
// nothing is written.
void DumpBytes(CLogFile& log, const uint8_t* pBytes, size_t n, bool bCommaFirst) {
    static const char kHex[] = "0123456789abcdef";
    // Five characters per byte, written in one piece per chunk.
    char szChunk[5 * 32];
    size_t nLen = 0;
    for (size_t i = 0; i < n; ++i) {
        // Each byte adds exactly five characters and the chunk's size is a multiple of five, so
        // nLen meets the size exactly and the test for equality is enough. The 33rd byte finds the
        // chunk full at 160 and writes it out first.
        if (nLen == sizeof szChunk) {
            log.Write(szChunk, nLen);
            nLen = 0;
        }
        // i counts over the whole call, so a later chunk begins with a comma and the list
        // continues unbroken.
        szChunk[nLen++] = (i == 0 && !bCommaFirst) ? ' ' : ',';
        szChunk[nLen++] = '0';
        szChunk[nLen++] = 'x';
        szChunk[nLen++] = kHex[pBytes[i] >> 4];
        szChunk[nLen++] = kHex[pBytes[i] & 0x0F];
    }
    if (nLen) log.Write(szChunk, nLen);
}

// ReadObject has already written the offset prefix and adds nothing after the line, so each Dump
// must write its own newline. ReadObject ignores the result. Color and ShowPrint share a field:
// 0x1a shows as Color(3),ShowPrint(2).
bool CClefObj::Dump(CLogFile& log) {
    log.Printf("clef: Color(%d),ShowPrint(%d),Clef(%d),OctaveShift(%d)\n", btColorShowPrint >> 3,
               btColorShowPrint & 7, nClef, nOctaveShift);
    return true;
}

bool CKeySigObj::Dump(CLogFile& log) {
    log.Printf("key sig: ");
    // A null name means that the steps form no usual key; the two step sets are then shown as raw
    // bits, with btKeyExtra between them.
    if (const char* szName = GetKeyName(btFlat, btSharp)) {
        log.Printf("%s", szName);
        DumpBytes(log, &btKeyExtra, 1, kCommaFirst);
    } else {
        log.Printf("flat(0x%02x)", btFlat);
        DumpBytes(log, &btKeyExtra, 1, kCommaFirst);
        log.Printf(",sharp(0x%02x)", btSharp);
    }
    DumpBytes(log, abtKeyTail, sizeof abtKeyTail, kCommaFirst);
    log.Printf("\n");
    return true;
}

bool CBarLineObj::Dump(CLogFile& log) {
    // Bit 7 is the system break flag and must be masked off before the style is looked up or
    // compared: 0x85 is style 5 with a forced break, and shows both the repeat count and the
    // break.
    const int nStyle = btStyle & 0x7F;
    log.Printf("bar: style(%s)", GetBarlineName(nStyle));
    if (nStyle == 5) log.Printf(",local repeat(%d)", btRepeatCount);
    if (btStyle & 0x80) log.Printf(",force system break");
    log.Printf("\n");
    return true;
}

bool CEndingObj::Dump(CLogFile& log) {
    log.Printf("ending: style(%s)", GetEndingName(btEndings));
    DumpBytes(log, &btEndingExtra, 1, kCommaFirst);
    log.Printf("\n");
    return true;
}

// The name and the other 2.00 fields are not shown.
bool CInstrumentObj::Dump(CLogFile& log) {
    log.Printf("instrument: ");
    DumpBytes(log, abtInst, sizeof abtInst, kSpaceFirst);
    log.Printf("\n");
    return true;
}

bool CTimeSigObj::Dump(CLogFile& log) {
    // Shifted unsigned so that an exponent of 31 shows as the most negative number.
    const int32_t nBeatType = static_cast<int32_t>(uint32_t(1) << (nBeatExp & 31));
    // An exponent of 3 prints 8. The mask keeps the shift count below 32, where the shift is
    // defined, so 35 prints 8 as well.
    log.Printf("time sig: %d/%d\n", nBeats, nBeatType);
    return true;
}

bool CTempoObj::Dump(CLogFile& log) {
    log.Printf("tempo: ");
    DumpPlacement(log, *this);
    // The text is passed as an argument, never as the format, so a percent sign in it prints as it
    // stands. A text too long for Printf's stack buffer takes its second pass.
    log.Printf(",%s=%d,String(%s)\n", TempoBaseText(btBase).c_str(), nTempo, strText.c_str());
    return true;
}

bool CDynamicObj::Dump(CLogFile& log) {
    log.Printf("dynamic: ");
    DumpPlacement(log, *this);
    log.Printf(",%s", GetDynamicName(btStyle & 0x1F));
    const bool bVelocity = btStyle & 0x20;
    const bool bVolume = btStyle & 0x40;
    // The parentheses appear when either value is set, with "-" for the one that is not: btStyle
    // 0x24 with a velocity of 80 gives "(80,-)" after the name of code 4.
    if (bVelocity || bVolume) {
        const std::string strVelocity = bVelocity ? std::to_string(nVelocity) : "-";
        const std::string strVolume = bVolume ? std::to_string(nVolume) : "-";
        log.Printf("(%s,%s)", strVelocity.c_str(), strVolume.c_str());
    }
    log.Printf("\n");
    return true;
}

bool CNoteObj::Dump(CLogFile& log) {
    log.Printf("note: %2s", DurationText(btDuration, btAttr4).c_str());
    // btAttr4 has already given the dots of the duration, and is shown again here as a raw byte.
    const uint8_t abt[] = {btData1, btAttr2, btData3, btAttr4, btAttr5};
    DumpBytes(log, abt, sizeof abt, kCommaFirst);
    log.Printf(",Pos(%2s)", PositionText(btPos, btAttr7).c_str());
    DumpBytes(log, &btAttr7, 1, kCommaFirst);
    // Shown whatever the file's version, unlike in the NoteCM line, which leaves the old tail out
    // for files that do not store it.
    DumpBytes(log, abtOldTail, sizeof abtOldTail, kCommaFirst);
    DumpStemLength(log, *this);
    log.Printf("\n");
    return true;
}

bool CRestObj::Dump(CLogFile& log) {
    log.Printf("rest: ");
    DumpRestBody(log, *this);
    log.Printf("\n");
    return true;
}

bool CNoteCMObj::Dump(CLogFile& log) {
    log.Printf("NoteCM: ");
    // The order matters to the count passed below: the first eight bytes end with btAttr7, and
    // twelve take in the old tail. The duration is a raw byte here, not a note value. btPos is
    // signed and needs the cast inside the braces; -3 shows as 0xfd.
    const uint8_t abt[] = {btDuration,
                           btData1,
                           btAttr2,
                           btData3,
                           btAttr4,
                           btAttr5,
                           static_cast<uint8_t>(btPos),
                           btAttr7,
                           abtOldTail[0],
                           abtOldTail[1],
                           abtOldTail[2],
                           abtOldTail[3]};
    // The old tail is shown only for the files that store it.
    DumpBytes(log, abt, NoteTailOf(GetVersion()) == NoteTail::kOld ? 12 : 8, kSpaceFirst);
    // NoteTailOf gives one value for a version, so a line shows the old tail or a stem length,
    // never both.
    DumpStemLength(log, *this);
    // ReadObject calls Dump before LoadMembers, so this is the count from the record, not the size
    // of vecMembers. The newline closes the chord's line before the members add theirs, each with
    // its own offset.
    log.Printf(",Count(%d)\n", nCount);
    return true;
}

bool CPedalObj::Dump(CLogFile& log) {
    log.Printf("Pedal: ");
    DumpPlacement(log, *this);
    log.Printf(",%s\n", GetPedalName(btStyle));
    return true;
}

bool CFlowDirObj::Dump(CLogFile& log) {
    log.Printf("FlowDir: ");
    DumpPlacement(log, *this);
    log.Printf(",%s\n", GetFlowDirName(nStyle));
    return true;
}

bool CMPCObj::Dump(CLogFile& log) {
    log.Printf("MPC: ");
    DumpPlacement(log, *this);
    DumpBytes(log, abtMPC, sizeof abtMPC, kCommaFirst);
    log.Printf("\n");
    return true;
}

bool CTempVarObj::Dump(CLogFile& log) {
    log.Printf("TempVar: ");
    DumpPlacement(log, *this);
    log.Printf(",%s,Delay=%d\n", GetTempVarName(btStyle), btDelay);
    return true;
}

bool CDynVarObj::Dump(CLogFile& log) {
    log.Printf("DynVar: ");
    DumpPlacement(log, *this);
    log.Printf(",%s\n", GetDynVarName(btStyle));
    return true;
}

bool CPerformObj::Dump(CLogFile& log) {
    log.Printf("Perform: ");
    DumpPlacement(log, *this);
    log.Printf(",%s\n", GetPerformName(btStyle));
    return true;
}

bool CTextObj::Dump(CLogFile& log) {
    log.Printf("text: (%s),Pos(%d)", strText.c_str(), btPos);
    // Left out when zero, so the line has this field only for texts that set it.
    if (btPreserveWidth != 0) log.Printf(",PreserveWidth=%d", btPreserveWidth);
    log.Printf(",Justification=%d,Alignment=%d,Font=%d\n", btJustification, btAlignment, btFont);
    return true;
}

bool CRestCMObj::Dump(CLogFile& log) {
    log.Printf("RestCM: ");
    DumpRestBody(log, *this);
    // As for NoteCM, the count comes from the record and the members' lines follow this one.
    log.Printf(",Count(%d)\n", nCount);
    return true;
}
