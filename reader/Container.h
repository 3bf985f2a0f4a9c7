#pragma once
// The compressed container: "[NWZ]", a 0 byte, then a zlib stream holding a whole score file.

#include "model/Status.h"

#include <cstddef>
#include <cstdint>

class wxFile;

// Inflates the zlib stream of nSize bytes at pData into the open file (written at its current
// position): a stream that zlib takes whole by the fast inflater, anything else through the
// library's stream, both a window at a time. Status::kOk when the copy ran (a damaged stream,
// reported by the library, leaves the file empty); Status::kNotScore, after a message, when the
// inflated data would exceed MaxInflatedSize(); the system's error when the file can't be written.
Status InflateToFile(wxFile& file, const uint8_t* pData, size_t nSize);

// The same through the library's stream alone: what InflateToFile must give for every stream,
// its messages, result and copy.
Status InflateWithLibrary(wxFile& file, const uint8_t* pData, size_t nSize);

// The bound on the inflated size of one container: kMaxInflatedSize unless a test lowered it,
// so that the bound can be reached without inflating hundreds of megabytes. Returns the bound
// that was in force before.
int64_t MaxInflatedSize();
int64_t SetMaxInflatedSize(int64_t nBytes);
