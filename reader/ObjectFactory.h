#pragma once

#include "model/Obj.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CInputStream;
class CLogFile;
class CStaff;

// Reads one complete object record (members of chords included), writes its log lines, and returns
// the object, or null after writing a message to standard error. nDepth counts the chords that
// enclose the record.
ObjPtr ReadObject(CInputStream& in, CLogFile& log, CStaff* pStaff, int nDepth = 0);
