// The object factory: one record's type code, the object of that type, its log line, and the
// members of chords.

#include "reader/ObjectFactory.h"

#include "model/Objects.h"
#include "reader/InputStream.h"
#include "reader/Limits.h"
#include "reader/LogFile.h"
#include "reader/ModelBudget.h"

namespace {

// Null for a code that names no object type.
std::unique_ptr<CObj> CreateObject(int16_t nCode, CStaff* pStaff) {
    switch (nCode) {
    case kObjClef: return std::make_unique<CClefObj>(pStaff);
    case kObjKeySig: return std::make_unique<CKeySigObj>(pStaff);
    case kObjBarLine: return std::make_unique<CBarLineObj>(pStaff);
    case kObjEnding: return std::make_unique<CEndingObj>(pStaff);
    case kObjInstrument: return std::make_unique<CInstrumentObj>(pStaff);
    case kObjTimeSig: return std::make_unique<CTimeSigObj>(pStaff);
    case kObjTempo: return std::make_unique<CTempoObj>(pStaff);
    case kObjDynamic: return std::make_unique<CDynamicObj>(pStaff);
    case kObjNote: return std::make_unique<CNoteObj>(pStaff);
    case kObjRest: return std::make_unique<CRestObj>(pStaff);
    case kObjNoteCM: return std::make_unique<CNoteCMObj>(pStaff);
    case kObjPedal: return std::make_unique<CPedalObj>(pStaff);
    case kObjFlowDir: return std::make_unique<CFlowDirObj>(pStaff);
    case kObjMPC: return std::make_unique<CMPCObj>(pStaff);
    case kObjTempVar: return std::make_unique<CTempVarObj>(pStaff);
    case kObjDynVar: return std::make_unique<CDynVarObj>(pStaff);
    case kObjPerform: return std::make_unique<CPerformObj>(pStaff);
    case kObjText: return std::make_unique<CTextObj>(pStaff);
    case kObjRestCM: return std::make_unique<CRestCMObj>(pStaff);
    default: return nullptr;
    }
}

bool HasMembers(int16_t nCode) {
    return nCode == kObjNoteCM || nCode == kObjRestCM;
}

// Members are complete records of their own, one level deeper than their chord.
bool ReadMembers(CInputStream& in, CLogFile& log, CStaff* pOwner, int nDepth, int16_t nCount,
                 ObjList& vecMembers) {
    for (int i = 0; i < nCount; ++i) {
        std::unique_ptr<CObj> pMember = ReadObject(in, log, pOwner, nDepth + 1);
        if (!pMember) return false;
        vecMembers.push_back(std::move(pMember));
    }
    return true;
}

} // namespace

bool CNoteCMObj::LoadMembers(CInputStream& in, CLogFile& log, CStaff* pOwner, int nDepth) {
    return ReadMembers(in, log, pOwner, nDepth, nCount, vecMembers);
}

bool CRestCMObj::LoadMembers(CInputStream& in, CLogFile& log, CStaff* pOwner, int nDepth) {
    return ReadMembers(in, log, pOwner, nDepth, nCount, vecMembers);
}

std::unique_ptr<CObj> ReadObject(CInputStream& in, CLogFile& log, CStaff* pStaff, int nDepth) {
    const int64_t nPos = in.Tell();
    int16_t nCode = 0;
    if (!in.ReadI16(nCode)) {
        ErrPrintf("unexpected end of file\n");
        return nullptr;
    }
    const unsigned nCodeBits = static_cast<uint16_t>(nCode);

    std::unique_ptr<CObj> pObj = CreateObject(nCode, pStaff);
    if (!pObj) {
        ErrPrintf("unknown object type=0x%04x, at file offset=%08x\n", nCodeBits, Offset(nPos));
        return nullptr;
    }
    // Bounds the recursion of reading (and of destroying) chords inside chords.
    if (HasMembers(nCode) && nDepth >= kMaxChordDepth) {
        ErrPrintf("chord members nested too deeply, at file offset=%08x\n", Offset(nPos));
        return nullptr;
    }
    if (!pObj->Load(in)) {
        ErrPrintf("failed to load object type=0x%04x, at file offset=%08x\n", nCodeBits,
                  Offset(nPos));
        return nullptr;
    }
    if (pStaff && !ChargeObject(*pStaff, in.Tell() - nPos, nPos)) return nullptr;

    // A discarding log would throw the line away anyway.
    if (!log.IsDiscarding()) {
        log.Printf("%08x:", Offset(nPos));
        pObj->Dump(log);
    }

    bool bMembersRead = true;
    if (nCode == kObjNoteCM)
        bMembersRead = static_cast<CNoteCMObj&>(*pObj).LoadMembers(in, log, pStaff, nDepth);
    else if (nCode == kObjRestCM)
        bMembersRead = static_cast<CRestCMObj&>(*pObj).LoadMembers(in, log, pStaff, nDepth);
    // The failing member has written its own message.
    if (!bMembersRead) return nullptr;

    // The line stays in the log's buffer: one write per object would cost more than the rest of
    // the logging, and the buffer reaches the file when it fills and when the log is closed.
    return pObj;
}
