// Single notes and rests: pitch, accidentals in force, duration, marks and lyric syllables.

#include "model/NoteBits.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::array<const char*, 16> kTypeNames = {
    "whole",   "half",    "quarter", "eighth",  "16th",    "32nd",    "64th",    "unknown",
    "unknown", "unknown", "unknown", "unknown", "unknown", "unknown", "unknown", "unknown"};

// By accidental code 0 to 4.
constexpr std::array<int8_t, 5> kAccidentalAlter = {1, -1, 0, 2, -2};
constexpr std::array<const char*, 5> kAccidentalNames = {"sharp", "flat", "natural", "sharp-sharp",
                                                         "flat-flat"};

constexpr std::array<const char*, 4> kSlurTypes = {"", "start", "stop", "continue"};

// Step letter of a pitch position, 0 = A to 6 = G; the letters cycle on below the table too.
inline int LetterIndex(int s) {
    return ((29 - s) % 7 + 7) % 7;
}

// Octave of a pitch position, truncated toward zero.
inline int OctaveOf(int s) {
    return (34 - s) / 7;
}

// The bit alone, also on a note that ends a tie: such a note passes the alteration on.
inline bool HasTieStartBit(const CNoteObj& note) {
    return note.btAttr4 & 0x10;
}

inline bool IsAsciiSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// Bounds [nBegin, nEnd) of a text without ASCII white space at either end.
void TrimBounds(const wxString& str, size_t& nBegin, size_t& nEnd) {
    const wchar_t* p = str.wc_str();
    nBegin = 0;
    nEnd = str.length();
    while (nBegin < nEnd && IsAsciiSpace(p[nBegin])) ++nBegin;
    while (nEnd > nBegin && IsAsciiSpace(p[nEnd - 1])) --nEnd;
}

bool StartsWithHyphen(const wxString& str) {
    size_t nBegin, nEnd;
    TrimBounds(str, nBegin, nEnd);
    return nBegin < nEnd && str.wc_str()[nBegin] == L'-';
}

} // namespace

// The products are formed in 64 bits; only divisions no staff yields could leave the 32-bit
// range, and those results are clamped.
int XMLSaver::GetDuration(const CNoteObj& note, int nDivisions) {
    int64_t nNum = int64_t{4} * nDivisions;
    int64_t nDen = int64_t{1} << DurationCode(note);
    if (HasDoubleDot(note)) {
        nNum *= 7;
        nDen *= 4;
    } else if (HasDot(note)) {
        nNum *= 3;
        nDen *= 2;
    }
    if (TripletCode(note) != 0) {
        nNum *= 2;
        nDen *= 3;
    }
    return ClampTime(nNum / nDen);
}

int XMLSaver::GetDuration(const CRestObj& rest, int nDivisions) {
    int64_t nNum = int64_t{4} * nDivisions;
    int64_t nDen = int64_t{1} << DurationCode(rest);
    if (HasDoubleDot(rest)) {
        nNum *= 7;
        nDen *= 4;
    } else if (HasDot(rest)) {
        nNum *= 3;
        nDen *= 2;
    }
    return ClampTime(nNum / nDen);
}

int XMLSaver::GetTimeAdvance(const CNoteObj& note, int nDivisions) {
    return IsGrace(note) ? 0 : GetDuration(note, nDivisions);
}

void XMLSaver::ResetAlterations() {
    // Checked here rather than where the key is set, so that no change of btKeyAlter is missed.
    if (std::memcmp(btPatternKey, btKeyAlter, sizeof btKeyAlter) != 0) {
        int k = LetterIndex(kMinPitchPos);
        for (int i = 0; i < kPitchPositions; ++i) {
            btKeyPattern[i] = btKeyAlter[k];
            // One position down is one letter down.
            k = k == 0 ? 6 : k - 1;
        }
        std::memcpy(btPatternKey, btKeyAlter, sizeof btKeyAlter);
    }
    std::memcpy(btAlter, btKeyPattern, sizeof btAlter);
}

void XMLSaver::GetPitch(const CNoteObj& note, char& cStep, int& nAlter, int& nOctave) {
    const int s = note.btPos + nClefShift;
    const int k = LetterIndex(s);
    cStep = static_cast<char>('A' + k);
    nOctave = OctaveOf(s);

    const int nIndex = s - kMinPitchPos;
    const bool bTracked = nIndex >= 0 && nIndex < kPitchPositions;
    const int nCode = AccidentalCode(note);
    if (nCode < static_cast<int>(kAccidentalAlter.size())) {
        nAlter = kAccidentalAlter[nCode];
        if (bTracked) btAlter[nIndex] = static_cast<int8_t>(nAlter);
    } else if (bTracked && IsTieEnd(note) && abTieAlterSet[nIndex]) {
        // A tied note keeps its partner's alteration, also across a barline.
        nAlter = abtTieAlter[nIndex];
    } else {
        nAlter = bTracked ? btAlter[nIndex] : btKeyAlter[k];
    }
    if (bTracked && HasTieStartBit(note)) {
        abtTieAlter[nIndex] = static_cast<int8_t>(nAlter);
        abTieAlterSet[nIndex] = true;
    }
}

void XMLSaver::GetRestDisplay(const CRestObj& rest, char& cStep, int& nOctave,
                              bool& bOffPlace) const {
    const int s = rest.nOffset + nClefShift;
    cStep = static_cast<char>('A' + LetterIndex(s));
    nOctave = OctaveOf(s);
    bOffPlace = rest.nOffset != 0;
}

const char* XMLSaver::GetTypeName(int nCode) {
    return nCode >= 0 && nCode < static_cast<int>(kTypeNames.size()) ? kTypeNames[nCode]
                                                                     : "unknown";
}

// measure/note with a pitch. A later note of a chord (bInChord) leaves beam, slur and tuplet to
// the chord's first note.
void XMLSaver::WriteNote(XMLWriter& w, const CNoteObj& note, int nDivisions,
                         const SyllableLines& lines, int& nLyricIndex, bool bInChord) {
    const bool bGrace = IsGrace(note);
    const bool bTieEnd = IsTieEnd(note);
    const bool bTieStart = IsTieStart(note);

    w.StartElement("note");
    if (bGrace) w.EmptyElement("grace");
    if (bInChord) w.EmptyElement("chord");

    char cStep;
    int nAlter;
    int nOctave;
    GetPitch(note, cStep, nAlter, nOctave);
    const char szStep[2] = {cStep, '\0'};
    w.StartElement("pitch");
    w.TextElement("step", szStep);
    if (nAlter != 0) w.IntElement("alter", nAlter);
    w.IntElement("octave", nOctave);
    w.EndElement();

    if (!bGrace) w.IntElement("duration", GetDuration(note, nDivisions));
    if (bTieEnd || bTieStart) {
        w.StartElement("tie");
        w.Attribute("type", bTieEnd ? "stop" : "start");
        w.EndElement();
    }
    if (nVoice != 0) w.IntElement("voice", nVoice);
    w.TextElement("type", GetTypeName(DurationCode(note)));
    if (HasDoubleDot(note)) {
        w.EmptyElement("dot");
        w.EmptyElement("dot");
    } else if (HasDot(note)) {
        w.EmptyElement("dot");
    }
    const int nAccidental = AccidentalCode(note);
    if (nAccidental < static_cast<int>(kAccidentalNames.size()))
        w.TextElement("accidental", kAccidentalNames[nAccidental]);
    const int nTriplet = TripletCode(note);
    if (nTriplet != 0) {
        w.StartElement("time-modification");
        w.IntElement("actual-notes", 3);
        w.IntElement("normal-notes", 2);
        w.EndElement();
    }

    switch (StemCode(note)) {
    case 1: w.TextElement("stem", "up"); break;
    case 2: w.TextElement("stem", "down"); break;
    }
    const bool bStemUp = IsStemUpForMarks(note);

    const int nBeam = BeamCode(note);
    if (nBeam != 0 && !bInChord) {
        w.StartElement("beam");
        w.IntAttribute("number", 1);
        // Built once: the element writer takes character content as a string object.
        static const wxString kBeamTexts[4] = {L"", L"begin", L"end", L"continue"};
        w.Text(kBeamTexts[nBeam]);
        w.EndElement();
    }

    const int nSlur = bInChord ? 0 : SlurCode(note);
    const int nTuplet = bInChord ? 0 : nTriplet;
    const bool bAccent = IsAccent(note);
    const bool bStaccato = IsStaccato(note);
    const bool bTenuto = IsTenuto(note);
    // The marks that wait for a note go on the first note of a chord.
    const bool bBreathMark = !bInChord && marks.bBreathMark;
    if (!bInChord) marks.bBreathMark = false;
    const bool bFermata = TakesFermata(bInChord);
    const bool bArticulation = bAccent || bStaccato || bTenuto || bBreathMark;
    if (bTieEnd || bTieStart || nSlur != 0 || nTuplet != 0 || bArticulation || bFermata) {
        w.StartElement("notations");
        if (bTieEnd || bTieStart) {
            w.StartElement("tied");
            w.Attribute("type", bTieEnd ? "stop" : "start");
            if (bTieStart && HasTieDirection(note))
                w.Attribute("orientation", IsTieBelow(note) ? "under" : "over");
            w.EndElement();
        }
        if (nSlur != 0) {
            w.StartElement("slur");
            w.Attribute("type", kSlurTypes[nSlur]);
            w.IntAttribute("number", nSlurNumber);
            if (nSlur == 1 && HasSlurDirection(note))
                w.Attribute("placement", IsSlurBelow(note) ? "below" : "above");
            w.EndElement();
            if (nSlur == 1) {
                bSlurOpen = true;
            } else if (nSlur == 2) {
                bSlurOpen = false;
                // Slur numbers run from 1 to 6.
                nSlurNumber = nSlurNumber >= 6 ? 1 : nSlurNumber + 1;
            }
        }
        if (nTuplet == 1 || nTuplet == 3) {
            w.StartElement("tuplet");
            w.Attribute("type", nTuplet == 1 ? "start" : "stop");
            w.Attribute("placement", bStemUp ? "above" : "below");
            w.EndElement();
        }
        if (bArticulation) {
            const char* szPlacement = bStemUp ? "below" : "above";
            w.StartElement("articulations");
            if (bAccent) {
                w.StartElement("accent");
                w.Attribute("placement", szPlacement);
                w.EndElement();
            }
            if (bStaccato) {
                w.StartElement("staccato");
                w.Attribute("placement", szPlacement);
                w.EndElement();
            }
            if (bTenuto) {
                w.StartElement("tenuto");
                w.Attribute("placement", szPlacement);
                w.EndElement();
            }
            if (bBreathMark) w.EmptyElement("breath-mark");
            w.EndElement();
        }
        if (bFermata) WriteFermata(w);
        w.EndElement();
    }

    // Notes inside a slur, tie ends and grace notes leave the syllable to the next note.
    const int nSlurCode = SlurCode(note);
    if (!lines.empty() && nSlurCode != 2 && nSlurCode != 3 && !bTieEnd && !bGrace)
        WriteLyrics(w, lines, nLyricIndex);
    w.EndElement();
}

// note/lyric: syllable nLyricIndex of every line that has one.
void XMLSaver::WriteLyrics(XMLWriter& w, const SyllableLines& lines, int& nLyricIndex) {
    if (nLyricIndex < 0) return;
    const auto i = static_cast<size_t>(nLyricIndex);
    int nNumber = 1;
    for (const auto& line : lines) {
        if (line.size() > i) {
            const wxString& strThis = line[i];
            const bool bNextHyphen = i + 1 < line.size() && StartsWithHyphen(line[i + 1]);
            size_t nBegin, nEnd;
            TrimBounds(strThis, nBegin, nEnd);
            const bool bHyphen = nBegin < nEnd && strThis.wc_str()[nBegin] == L'-';
            const char* szSyllabic;
            if (bHyphen) {
                // The hyphen only says that the syllable continues a word.
                szSyllabic = bNextHyphen ? "middle" : "end";
                ++nBegin;
            } else {
                szSyllabic = bNextHyphen ? "begin" : "single";
            }

            w.StartElement("lyric");
            w.IntAttribute("number", nNumber);
            w.TextElement("syllabic", szSyllabic);
            if (nBegin == 0 && nEnd == strThis.length()) {
                w.TextElement("text", strThis);
            } else {
                strSyllable.assign(strThis, nBegin, nEnd - nBegin);
                w.TextElement("text", strSyllable);
            }
            w.EndElement();
        }
        ++nNumber;
    }
    ++nLyricIndex;
}

// measure/note with a rest.
void XMLSaver::WriteRest(XMLWriter& w, const CRestObj& rest, int nDivisions, bool bInChord) {
    w.StartElement("note");
    if (bInChord) w.EmptyElement("chord");
    char cStep;
    int nOctave;
    bool bOffPlace;
    GetRestDisplay(rest, cStep, nOctave, bOffPlace);
    if (bOffPlace) {
        const char szStep[2] = {cStep, '\0'};
        w.StartElement("rest");
        w.TextElement("display-step", szStep);
        w.IntElement("display-octave", nOctave);
        w.EndElement();
    } else {
        w.EmptyElement("rest");
    }
    w.IntElement("duration", GetDuration(rest, nDivisions));
    if (nVoice != 0) w.IntElement("voice", nVoice);
    w.TextElement("type", GetTypeName(DurationCode(rest)));
    if (HasDoubleDot(rest)) {
        w.EmptyElement("dot");
        w.EmptyElement("dot");
    } else if (HasDot(rest)) {
        w.EmptyElement("dot");
    }
    if (TakesFermata(bInChord)) {
        w.StartElement("notations");
        WriteFermata(w);
        w.EndElement();
    }
    w.EndElement();
}
