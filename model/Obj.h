#pragma once
// Base of every staff object. Each concrete class reads its own record (Load) and writes its own
// log line (Dump); the reader and the log lines live in reader/.

#include "model/Arena.h"

#include <cstdint>
#include <memory>
#include <vector>

class CInputStream;
class CLogFile;
class CStaff;

// Type codes of the object records. Switches over it have no default, so that the compiler names
// every switch a new type must reach; a code read from a file may name no type at all.
enum class ObjType : int16_t {
    kClef = 0,
    kKeySig = 1,
    kBarLine = 2,
    kEnding = 3,
    kInstrument = 4,
    kTimeSig = 5,
    kTempo = 6,
    kDynamic = 7,
    kNote = 8,
    kRest = 9,
    kNoteCM = 10,
    kPedal = 11,
    kFlowDir = 12,
    kMPC = 13,
    kTempVar = 14,
    kDynVar = 15,
    kPerform = 16,
    kText = 17,
    kRestCM = 18,
};

// The short spellings (C++17 has no using enum).
constexpr ObjType kObjClef = ObjType::kClef;
constexpr ObjType kObjKeySig = ObjType::kKeySig;
constexpr ObjType kObjBarLine = ObjType::kBarLine;
constexpr ObjType kObjEnding = ObjType::kEnding;
constexpr ObjType kObjInstrument = ObjType::kInstrument;
constexpr ObjType kObjTimeSig = ObjType::kTimeSig;
constexpr ObjType kObjTempo = ObjType::kTempo;
constexpr ObjType kObjDynamic = ObjType::kDynamic;
constexpr ObjType kObjNote = ObjType::kNote;
constexpr ObjType kObjRest = ObjType::kRest;
constexpr ObjType kObjNoteCM = ObjType::kNoteCM;
constexpr ObjType kObjPedal = ObjType::kPedal;
constexpr ObjType kObjFlowDir = ObjType::kFlowDir;
constexpr ObjType kObjMPC = ObjType::kMPC;
constexpr ObjType kObjTempVar = ObjType::kTempVar;
constexpr ObjType kObjDynVar = ObjType::kDynVar;
constexpr ObjType kObjPerform = ObjType::kPerform;
constexpr ObjType kObjText = ObjType::kText;
constexpr ObjType kObjRestCM = ObjType::kRestCM;

// Notes, rests, chords and rest chords: the objects that take time in a measure. The helpers
// that handle only these ask here, so that a new type is sorted into them or out in one place.
constexpr bool IsNoteRestOrChord(ObjType nType) {
    switch (nType) {
    case kObjNote:
    case kObjRest:
    case kObjNoteCM:
    case kObjRestCM: return true;
    case kObjClef:
    case kObjKeySig:
    case kObjBarLine:
    case kObjEnding:
    case kObjInstrument:
    case kObjTimeSig:
    case kObjTempo:
    case kObjDynamic:
    case kObjPedal:
    case kObjFlowDir:
    case kObjMPC:
    case kObjTempVar:
    case kObjDynVar:
    case kObjPerform:
    case kObjText: return false;
    }
    return false; // a code that names no type
}

class CObj {
public:
    CObj(CStaff* pOwner, ObjType type) : pStaff(pOwner), nType(type) {}
    virtual ~CObj() = default;
    CObj(const CObj&) = delete;
    CObj& operator=(const CObj&) = delete;

    // Reads the record body that follows the type code. Every concrete class reads its own, after
    // the base's, which reads the common byte that begins the records of newer files.
    virtual bool Load(CInputStream& in) = 0;
    // Writes the rest of the object's log line (the factory wrote the offset prefix).
    virtual bool Dump(CLogFile& log) = 0;

    int16_t GetVersion() const;

    CStaff* pStaff;
    ObjType nType;
    uint8_t btColorShowPrint = 0;
    // Built in the score's arena (by the object factory): its owner destroys it, the arena
    // releases its bytes. Otherwise it came from the heap.
    bool bInArena = false;
};

// Ownership of a staff object, wherever its bytes live.
struct ObjDeleter {
    ObjDeleter() = default;
    // Objects made with std::make_unique come from the heap.
    template <class T> ObjDeleter(std::default_delete<T>) {}
    void operator()(CObj* p) const {
        if (p->bInArena)
            p->~CObj();
        else
            delete p;
    }
};
using ObjPtr = std::unique_ptr<CObj, ObjDeleter>;
// The objects of a staff or the members of a chord, in file order.
using ObjList = std::vector<ObjPtr, ArenaAllocator<ObjPtr>>;
