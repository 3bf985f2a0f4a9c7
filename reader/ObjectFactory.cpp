// The object factory: one record's type code, the object of that type, its log line, and the
// members of chords.

#include "reader/ObjectFactory.h"

#include "model/NWCFile.h"
#include "model/Objects.h"
#include "model/Staff.h"
#include "reader/InputStream.h"
#include "reader/Limits.h"
#include "reader/LogFile.h"
#include "reader/MessageLines.h"
#include "reader/ModelBudget.h"

#include <cstddef>
#include <iterator>
#include <vector>

namespace {

// Objects of a staff that belongs to a document live in its arena; a staff on its own (built by
// hand) gets heap objects.
template <class T> ObjPtr Make(CStaff* pStaff) {
    if (pStaff && pStaff->pFile) {
        T* p = pStaff->pFile->arena.New<T>(pStaff);
        p->bInArena = true;
        return ObjPtr(p);
    }
    return ObjPtr(new T(pStaff));
}

// Null for a code that names no object type.
ObjPtr CreateObject(ObjType type, CStaff* pStaff) {
    switch (type) {
    case kObjClef: return Make<CClefObj>(pStaff);
    case kObjKeySig: return Make<CKeySigObj>(pStaff);
    case kObjBarLine: return Make<CBarLineObj>(pStaff);
    case kObjEnding: return Make<CEndingObj>(pStaff);
    case kObjInstrument: return Make<CInstrumentObj>(pStaff);
    case kObjTimeSig: return Make<CTimeSigObj>(pStaff);
    case kObjTempo: return Make<CTempoObj>(pStaff);
    case kObjDynamic: return Make<CDynamicObj>(pStaff);
    case kObjNote: return Make<CNoteObj>(pStaff);
    case kObjRest: return Make<CRestObj>(pStaff);
    case kObjNoteCM: return Make<CNoteCMObj>(pStaff);
    case kObjPedal: return Make<CPedalObj>(pStaff);
    case kObjFlowDir: return Make<CFlowDirObj>(pStaff);
    case kObjMPC: return Make<CMPCObj>(pStaff);
    case kObjTempVar: return Make<CTempVarObj>(pStaff);
    case kObjDynVar: return Make<CDynVarObj>(pStaff);
    case kObjPerform: return Make<CPerformObj>(pStaff);
    case kObjText: return Make<CTextObj>(pStaff);
    case kObjRestCM: return Make<CRestCMObj>(pStaff);
    }
    return nullptr;
}

bool HasMembers(ObjType type) {
    return type == kObjNoteCM || type == kObjRestCM;
}

// Members are complete records of their own, one level deeper than their chord. They gather on
// a stack shared by all chords (a nested chord's members go above its own), so that the list can
// be made at its final size, from what was read rather than from the count in the file.
bool ReadMembers(CInputStream& in, CLogFile& log, CStaff* pOwner, int nDepth, int16_t nCount,
                 ObjList& vecMembers) {
    std::vector<ObjPtr>& vecStack = in.MemberStack();
    const size_t nBase = vecStack.size();
    // This chord's part of the stack goes on every way out, also when memory runs out: what it
    // holds lives in the arena of this score, which is released after it.
    struct Trim {
        std::vector<ObjPtr>& vec;
        size_t n;
        ~Trim() { vec.erase(vec.begin() + static_cast<std::ptrdiff_t>(n), vec.end()); }
    } trim{vecStack, nBase};
    bool bOk = true;
    for (int i = 0; i < nCount && bOk; ++i) {
        ObjPtr pMember = ReadObject(in, log, pOwner, nDepth + 1);
        bOk = pMember != nullptr;
        if (bOk) vecStack.push_back(std::move(pMember));
    }
    // A failed member fails the chord, which the caller drops: only a complete list is kept.
    if (!bOk) return false;
    CArena* pArena = pOwner && pOwner->pFile ? &pOwner->pFile->arena : nullptr;
    vecMembers =
        ObjList(std::make_move_iterator(vecStack.begin() + static_cast<std::ptrdiff_t>(nBase)),
                std::make_move_iterator(vecStack.end()), ArenaAllocator<ObjPtr>{pArena});
    return true;
}

} // namespace

bool CNoteCMObj::LoadMembers(CInputStream& in, CLogFile& log, CStaff* pOwner, int nDepth) {
    return ReadMembers(in, log, pOwner, nDepth, nCount, vecMembers);
}

bool CRestCMObj::LoadMembers(CInputStream& in, CLogFile& log, CStaff* pOwner, int nDepth) {
    return ReadMembers(in, log, pOwner, nDepth, nCount, vecMembers);
}

ObjPtr ReadObject(CInputStream& in, CLogFile& log, CStaff* pStaff, int nDepth) {
    const int64_t nPos = in.Tell();
    int16_t nCode = 0;
    if (!in.ReadI16(nCode)) {
        in.Messages().Printf("unexpected end of file\n");
        return nullptr;
    }
    const unsigned nCodeBits = static_cast<uint16_t>(nCode);
    const auto type = static_cast<ObjType>(nCode);

    ObjPtr pObj = CreateObject(type, pStaff);
    if (!pObj) {
        in.Messages().Printf("unknown object type=0x%04x, at file offset=%08x\n", nCodeBits,
                             Offset(nPos));
        return nullptr;
    }
    // Bounds the recursion of reading (and of destroying) chords inside chords.
    if (HasMembers(type) && nDepth >= kMaxChordDepth) {
        in.Messages().Printf("chord members nested too deeply, at file offset=%08x\n",
                             Offset(nPos));
        return nullptr;
    }
    if (!pObj->Load(in)) {
        in.Messages().Printf("failed to load object type=0x%04x, at file offset=%08x\n", nCodeBits,
                             Offset(nPos));
        return nullptr;
    }
    if (pStaff && !ChargeObject(in.Messages(), *pStaff, in.Tell() - nPos, nPos)) return nullptr;

    // A discarding log would throw the line away anyway.
    if (!log.IsDiscarding()) {
        log.Printf("%08x:", Offset(nPos));
        pObj->Dump(log);
    }

    bool bMembersRead = true;
    if (type == kObjNoteCM)
        bMembersRead = static_cast<CNoteCMObj&>(*pObj).LoadMembers(in, log, pStaff, nDepth);
    else if (type == kObjRestCM)
        bMembersRead = static_cast<CRestCMObj&>(*pObj).LoadMembers(in, log, pStaff, nDepth);
    // The failing member has written its own message.
    if (!bMembersRead) return nullptr;

    // The line stays in the log's buffer: one write per object would cost more than the rest of
    // the logging, and the buffer reaches the file when it fills and when the log is closed.
    return pObj;
}
