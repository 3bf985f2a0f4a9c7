/*
 * Destroying vecObjs here runs the objects' destructors; arena bytes stay.
 */
#include "model/Staff.h"

#include "model/NWCFile.h"
#include "model/Obj.h"

CStaff::~CStaff() = default;
