#pragma once
// measure/barline: one side of a barline as the plan gives it.

struct BarlineSide;
class XMLWriter;

// szLocation is "left" or "right"; an empty side writes nothing.
void WriteBarlineSide(XMLWriter& w, const BarlineSide& side, const char* szLocation);
