#pragma once
// Bar rests: a whole rest alone between two barlines is the notation's rest for a whole bar, in
// any metre, and lasts the bar of the time signature in force.

#include "model/Objects.h"

#include <cstddef>
#include <vector>

struct BarRest {
    size_t nIndex; // of the rest in the staff's objects
    int nBeats;
    int nBeatExp;
};

// The staff's bar rests, in object order, into rests (emptied first, so that one list serves
// staff after staff).
void FindBarRests(const ObjList& objs, std::vector<BarRest>& rests);
inline std::vector<BarRest> FindBarRests(const ObjList& objs) {
    std::vector<BarRest> rests;
    FindBarRests(objs, rests);
    return rests;
}

// The bar's length in divisions per quarter note.
int GetBarRestDuration(const BarRest& rest, int nDivisions);

// The division unit that makes the bar's length whole.
int GetBarRestUnit(const BarRest& rest);
