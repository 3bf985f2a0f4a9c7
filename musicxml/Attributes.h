#pragma once
// measure/attributes: the clef, key and time a staff's objects write where they stand. Clef and
// key also set the pitch state the notes after them are spelled in.

class CClefObj;
class CKeySigObj;
class CTimeSigObj;
class PitchState;
class XMLWriter;

void WriteClef(XMLWriter& w, const CClefObj& clef, PitchState& pitch);
void WriteKeySig(XMLWriter& w, const CKeySigObj& key, PitchState& pitch);
void WriteTimeSig(XMLWriter& w, const CTimeSigObj& time);
