#pragma once
// The log lines of the staff objects: each object class's Dump, declared with the model
// (model/Objects.h), is defined in ObjectDump.cpp, with the names of NameTables.h.

#include "model/Objects.h"

#include <cstddef>
#include <cstdint>

class CLogFile;

// Writes n bytes to the log as two lowercase hexadecimal digits each, every one after a comma;
// the first after a space instead unless bCommaFirst.
void DumpBytes(CLogFile& log, const uint8_t* pBytes, size_t n, bool bCommaFirst);
