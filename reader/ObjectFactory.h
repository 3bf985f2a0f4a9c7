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

// Writes n bytes to the log as two lowercase hexadecimal digits each, every one after a comma;
// the first after a space instead unless bCommaFirst.
void DumpBytes(CLogFile& log, const uint8_t* pBytes, size_t n, bool bCommaFirst);
