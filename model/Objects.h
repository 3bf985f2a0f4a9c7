/*
 * Holds the fields of staff records, one concrete class per type code. Each concrete constructor
 * hands its code to CObj, Load fills the fields from the stream and Dump writes them to the log.
 * Code such as FindBarRests tests nType and then downcasts with static_cast, so code and class
 * must match. Notes, chord heads and rests take the packed bytes from a second base, which lets
 * the NoteBits.h templates work on them all. The two chord classes also own member objects, read
 * through LoadMembers.
 */
#pragma once
// The concrete staff objects, one class per record type code.

#include "model/Obj.h"

#include <string>

#include <cstdint>

// The duration byte and the five packed bytes after it: how every note, chord head and rest
// record begins (NoteBits.h names their bits).
struct NoteBytes {
    uint8_t btDuration = 0;
    uint8_t btData1 = 0;
    // Four values share this byte: beam in bits 0-1, triplet in 2-3, stem in 4-5, slur below in
    // bit 6. So 0x64 gives beam 0, triplet 1, stem 2 (down) and a slur below.
    uint8_t btAttr2 = 0;
    uint8_t btData3 = 0;
    // Some bits outrank others, so go through the helpers: 0x05 is a double dot and not a single
    // one, and 0x18 is a tie end for which IsTieStart is false but HasTieStartBit true.
    uint8_t btAttr4 = 0;
    uint8_t btAttr5 = 0;
};

// Notes and chord heads go on with the position and the accidental byte, and may end in a stem
// length.
struct NoteHeadBytes : NoteBytes {
    // Signed, and positive below the middle line: with stem code 0 or 3, position 1 draws the stem
    // up, 0 and -1 draw it down.
    int8_t btPos = 0;
    uint8_t btAttr7 = 0;
    // Holds a length only if HasStemLengthByte is true and the file is 2.00 or newer.
    uint8_t btStemLength = 0;
};

// A mark placed on the staff (tempo, dynamic, pedal, flow direction, controller, variances,
// performance style): its position and its placement byte, which begin its record from 1.70 on.
class CPlacedMarkObj : public CObj {
public:
    int8_t btPos = 0;
    uint8_t btPlacement = 0;

protected:
    CPlacedMarkObj(CStaff* p, ObjType type) : CObj(p, type) {}
};

class CClefObj : public CObj {
public:
    explicit CClefObj(CStaff* p) : CObj(p, kObjClef) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    int16_t nClef = 0;
    int16_t nOctaveShift = 0;
};

class CKeySigObj : public CObj {
public:
    explicit CKeySigObj(CStaff* p) : CObj(p, kObjKeySig) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    uint8_t btFlat = 0;
    uint8_t btKeyExtra = 0;
    uint8_t btSharp = 0;
    uint8_t abtKeyTail[7] = {};
};

class CBarLineObj : public CObj {
public:
    explicit CBarLineObj(CStaff* p) : CObj(p, kObjBarLine) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    uint8_t btStyle = 0;
    uint8_t btRepeatCount = 0;
};

class CEndingObj : public CObj {
public:
    explicit CEndingObj(CStaff* p) : CObj(p, kObjEnding) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    uint8_t btEndings = 0;
    uint8_t btEndingExtra = 0;
};

class CInstrumentObj : public CObj {
public:
    explicit CInstrumentObj(CStaff* p) : CObj(p, kObjInstrument) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    uint8_t abtInst[8] = {};
    std::string strInstName;
    uint8_t btInstExtra = 0;
    uint8_t abtInstTail[8] = {};
};

// FindBarRests keeps a pointer to the latest of these while it walks the list, so the object must
// stay alive until the walk ends.
class CTimeSigObj : public CObj {
public:
    explicit CTimeSigObj(CStaff* p) : CObj(p, kObjTimeSig) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    int16_t nBeats = 0;
    // The beat unit as a power of two: 6/8 is nBeats 6 and exponent 3, and its bar lasts 4 * 6 *
    // divisions >> 3, three quarters. FindBarRests ignores exponents above 6.
    uint16_t nBeatExp = 0;
    int16_t nStyle = 0;
};

class CTempoObj : public CPlacedMarkObj {
public:
    explicit CTempoObj(CStaff* p) : CPlacedMarkObj(p, kObjTempo) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    int16_t nTempo = 0;
    uint8_t btBase = 0;
    std::string strText;
};

class CDynamicObj : public CPlacedMarkObj {
public:
    explicit CDynamicObj(CStaff* p) : CPlacedMarkObj(p, kObjDynamic) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    uint8_t btStyle = 0;
    int16_t nVelocity = 0;
    int16_t nVolume = 0;
};

class CNoteObj : public CObj, public NoteHeadBytes {
public:
    explicit CNoteObj(CStaff* p) : CObj(p, kObjNote) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    uint8_t abtOldTail[2] = {};
};

// Takes NoteBytes without the head part, so helpers that read btPos or btAttr7, such as IsStemUp,
// do not compile for a rest.
class CRestObj : public CObj, public NoteBytes {
public:
    explicit CRestObj(CStaff* p, ObjType type = kObjRest) : CObj(p, type) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    int16_t nOffset = 0;
};

// A chord: a head record in the note layout plus the member objects that sound together.
class CNoteCMObj : public CObj, public NoteHeadBytes {
public:
    explicit CNoteCMObj(CStaff* p) : CObj(p, kObjNoteCM) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    // Load receives only the stream, so members have this call of their own, which also takes the
    // log and the owning staff.
    bool LoadMembers(CInputStream& in, CLogFile& log, CStaff* pOwner, int nDepth = 0);
    uint8_t abtOldTail[4] = {};
    int16_t nCount = 0;
    ObjList vecMembers;
};

class CPedalObj : public CPlacedMarkObj {
public:
    explicit CPedalObj(CStaff* p) : CPlacedMarkObj(p, kObjPedal) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    uint8_t btStyle = 0;
};

class CFlowDirObj : public CPlacedMarkObj {
public:
    explicit CFlowDirObj(CStaff* p) : CPlacedMarkObj(p, kObjFlowDir) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    int16_t nStyle = 0;
};

class CMPCObj : public CPlacedMarkObj {
public:
    explicit CMPCObj(CStaff* p) : CPlacedMarkObj(p, kObjMPC) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    uint8_t abtMPC[32] = {};
};

class CTempVarObj : public CPlacedMarkObj {
public:
    explicit CTempVarObj(CStaff* p) : CPlacedMarkObj(p, kObjTempVar) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    uint8_t btStyle = 0;
    uint8_t btDelay = 0;
};

class CDynVarObj : public CPlacedMarkObj {
public:
    explicit CDynVarObj(CStaff* p) : CPlacedMarkObj(p, kObjDynVar) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    uint8_t btStyle = 0;
};

class CPerformObj : public CPlacedMarkObj {
public:
    explicit CPerformObj(CStaff* p) : CPlacedMarkObj(p, kObjPerform) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    uint8_t btStyle = 0;
};

// Has its own btPos and is no CPlacedMarkObj, so it must not be cast to one.
class CTextObj : public CObj {
public:
    explicit CTextObj(CStaff* p) : CObj(p, kObjText) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    int8_t btPos = 0;
    uint8_t btPreserveWidth = 0;
    uint8_t btJustification = 0;
    uint8_t btAlignment = 0;
    uint8_t btFont = 0;
    uint8_t btTextFlags = 0;
    // May own heap memory outside the arena, so the destructor has to run even when bInArena is
    // set; ObjDeleter sees to that.
    std::string strText;
};

// A rest that carries chord members.
class CRestCMObj : public CRestObj {
public:
    // The different type code keeps a rest chord from passing as a bar rest, though it still
    // counts as a value in its bar.
    explicit CRestCMObj(CStaff* p) : CRestObj(p, kObjRestCM) {}
    bool Load(CInputStream& in) override;
    bool Dump(CLogFile& log) override;
    bool LoadMembers(CInputStream& in, CLogFile& log, CStaff* pOwner, int nDepth = 0);
    int16_t nCount = 0;
    // Starts without an arena, so its pointer array comes from the heap unless a list with an
    // arena allocator is assigned, which brings its allocator along.
    ObjList vecMembers;
};
