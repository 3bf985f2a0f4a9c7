#pragma once
// What the model of one score holds, counted while it is read: no file can make the program
// take more memory than kMaxModelBytes allows, whatever it announces or repeats. The counts are
// upper bounds of the memory taken, text at its decoded size.

#include <cstdint>

class CMessageLines;
class CStaff;

// Each adds to what the staff's document holds and returns false, after the message (in messages)
// with the position nAt of the record concerned, once that passes the budget. A staff without a
// document is not counted.
//
// A staff with the bytes of its names.
bool ChargeStaff(CMessageLines& messages, CStaff& staff, int64_t nTextBytes, int64_t nAt);
// An object or chord member with the bytes of its record, which bound the text it holds.
bool ChargeObject(CMessageLines& messages, CStaff& staff, int64_t nRecordBytes, int64_t nAt);
// A lyric syllable, held on its own and again in its line.
bool ChargeSyllable(CMessageLines& messages, CStaff& staff, int64_t nTextBytes, int64_t nAt);
