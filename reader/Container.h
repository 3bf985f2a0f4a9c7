#pragma once
// The compressed container: "[NWZ]", a 0 byte, then a zlib stream holding a whole score file.

#include "model/Status.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CMessageLines;

// Inflates the zlib stream of nSize bytes at pData into strOut: a stream that zlib takes whole
// by the fast inflater (where the build has it), anything else through zlib's stream.
// Status::kOk when the whole stream is in strOut; Status::kNotScore, after its reason in
// messages, for a damaged stream or when the inflated data would exceed nLimit bytes.
Status Inflate(std::string& strOut, const uint8_t* pData, size_t nSize, int64_t nLimit,
               CMessageLines& messages);

// The same through zlib's stream alone: what Inflate must give for every stream, its messages,
// result and copy.
Status InflateWithLibrary(std::string& strOut, const uint8_t* pData, size_t nSize, int64_t nLimit,
                          CMessageLines& messages);
