#pragma once
// measure/direction: tempo, dynamics, pedal, text, flow directions and the words of the tempo,
// dynamic and performance variances, each where its object stands.

class CDynamicObj;
class CDynVarObj;
class CFlowDirObj;
class CPedalObj;
class CPerformObj;
class CTempoObj;
class CTempVarObj;
class CTextObj;
class XMLWriter;

// The tempo in quarter notes per minute, as the sound element plays it.
int GetQuarterTempo(const CTempoObj& tempo);
void WriteTempo(XMLWriter& w, const CTempoObj& tempo);
void WriteDynamic(XMLWriter& w, const CDynamicObj& dyn);
void WritePedal(XMLWriter& w, const CPedalObj& pedal);
void WriteText(XMLWriter& w, const CTextObj& text);
void WriteFlowDir(XMLWriter& w, const CFlowDirObj& flow);
// The tempo words (styles 2 to 8); breath marks and fermatas land on notes and barlines.
void WriteTempVar(XMLWriter& w, const CTempVarObj& var);
void WriteDynVar(XMLWriter& w, const CDynVarObj& var);
void WritePerform(XMLWriter& w, const CPerformObj& perform);
