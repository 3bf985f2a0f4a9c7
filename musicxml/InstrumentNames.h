#pragma once
// The instrument names of the part list.

// The General MIDI name of program 1 to 128; an empty text for any other number.
const char* GetInstrumentName(int nProgram);
