#include "model/Staff.h"

#include "model/NWCFile.h"
#include "model/Obj.h"

CStaff::~CStaff() = default;

int16_t CStaff::GetVersion() const {
    return pFile ? pFile->nVersion : 0;
}
