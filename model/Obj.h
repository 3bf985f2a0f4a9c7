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

// Type codes of the object records.
enum ObjType : int16_t {
    kObjClef = 0,
    kObjKeySig = 1,
    kObjBarLine = 2,
    kObjEnding = 3,
    kObjInstrument = 4,
    kObjTimeSig = 5,
    kObjTempo = 6,
    kObjDynamic = 7,
    kObjNote = 8,
    kObjRest = 9,
    kObjNoteCM = 10,
    kObjPedal = 11,
    kObjFlowDir = 12,
    kObjMPC = 13,
    kObjTempVar = 14,
    kObjDynVar = 15,
    kObjPerform = 16,
    kObjText = 17,
    kObjRestCM = 18,
};

class CObj {
public:
    CObj(CStaff* pOwner, int16_t nCode) : pStaff(pOwner), nType(nCode) {}
    virtual ~CObj() = default;
    CObj(const CObj&) = delete;
    CObj& operator=(const CObj&) = delete;

    // Reads the record body that follows the type code; the base reads the common byte.
    virtual bool Load(CInputStream& in);
    // Writes the rest of the object's log line (the factory wrote the offset prefix).
    virtual bool Dump(CLogFile& log);

    int16_t GetVersion() const;

    CStaff* pStaff;
    int16_t nType;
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
