#include "reader/ModelBudget.h"

#include "model/NWCFile.h"
#include "model/Staff.h"
#include "reader/Limits.h"
#include "reader/LogFile.h"
#include "reader/MessageLines.h"

namespace {

// A block on the heap with the allocator's overhead and its place in a growing list: more than
// the largest object class takes.
constexpr int64_t kObjectCost = 128;
constexpr int64_t kStaffCost = 512;
// A byte of text decodes to at most three bytes of UTF-8; four are counted, as the model of
// wide characters once took.
constexpr int64_t kCharCost = 4;

bool Charge(CMessageLines& messages, CStaff& staff, int64_t nBytes, int64_t nAt) {
    if (!staff.pFile) return true;
    int64_t& nHeld = staff.pFile->nModelBytes;
    nHeld += nBytes;
    if (nHeld <= kMaxModelBytes) return true;
    messages.Printf("score too large, at file offset=%08x\n", Offset(nAt));
    return false;
}

} // namespace

bool ChargeStaff(CMessageLines& messages, CStaff& staff, int64_t nTextBytes, int64_t nAt) {
    return Charge(messages, staff, kStaffCost + nTextBytes * kCharCost, nAt);
}

bool ChargeObject(CMessageLines& messages, CStaff& staff, int64_t nRecordBytes, int64_t nAt) {
    return Charge(messages, staff, kObjectCost + nRecordBytes * kCharCost, nAt);
}

bool ChargeSyllable(CMessageLines& messages, CStaff& staff, int64_t nTextBytes, int64_t nAt) {
    // The line's text grows by doubling: up to twice its length again.
    return Charge(messages, staff, kObjectCost + nTextBytes * 3 * kCharCost, nAt);
}
