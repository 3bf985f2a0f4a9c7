// Single notes and rests: pitch, accidentals in force, duration, marks and lyric syllables.

#include "model/NoteBits.h"
#include "musicxml/Durations.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

constexpr std::array<const char*, 16> kTypeNames = {
    "whole",   "half",    "quarter", "eighth",  "16th",    "32nd",    "64th",    "unknown",
    "unknown", "unknown", "unknown", "unknown", "unknown", "unknown", "unknown", "unknown"};

// By accidental code 0 to 4.
constexpr std::array<int8_t, 5> kAccidentalAlter = {1, -1, 0, 2, -2};
constexpr std::array<const char*, 5> kAccidentalNames = {"sharp", "flat", "natural", "sharp-sharp",
                                                         "flat-flat"};

constexpr std::array<XMLWriter::Name, 4> kSlurTypes = {"", "start", "stop", "continue"};

constexpr std::array<const char*, 7> kStepLetters = {"A", "B", "C", "D", "E", "F", "G"};

// "<name>text</name>\n" for every text of a table (none needs escaping), so that the element
// writer copies the whole line in one go.
template <size_t N>
std::array<std::string, N> MakeLines(const char* szName, const std::array<const char*, N>& texts) {
    std::array<std::string, N> lines;
    for (size_t i = 0; i < N; ++i)
        lines[i] = std::string("<") + szName + ">" + texts[i] + "</" + szName + ">\n";
    return lines;
}
const std::array<std::string, 16> kTypeLines = MakeLines("type", kTypeNames);
const std::array<std::string, 5> kAccidentalLines = MakeLines("accidental", kAccidentalNames);
// "<pitch>\n" with the step line after it.
const std::array<std::string, 7> kPitchLines = [] {
    std::array<std::string, 7> lines = MakeLines("step", kStepLetters);
    for (std::string& str : lines) str.insert(0, "<pitch>\n");
    return lines;
}();

const std::array<std::string, 7> kDisplayStepLines = MakeLines("display-step", kStepLetters);
// By a hyphen before the syllable (2) and one before the next (1).
const std::array<std::string, 4> kSyllabicLines =
    MakeLines("syllabic", std::array<const char*, 4>{"single", "begin", "end", "middle"});

XMLWriter::Name LineOf(const std::string& str) {
    return XMLWriter::Name(str.data(), str.size());
}

inline bool IsAsciiSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// Bounds [nBegin, nEnd) of a text without ASCII white space at either end.
void TrimBounds(const CSyllable& str, size_t& nBegin, size_t& nEnd) {
    const wchar_t* p = str.data();
    nBegin = 0;
    nEnd = str.length();
    while (nBegin < nEnd && IsAsciiSpace(p[nBegin])) ++nBegin;
    while (nEnd > nBegin && IsAsciiSpace(p[nEnd - 1])) --nEnd;
}

bool StartsWithHyphen(const CSyllable& str) {
    size_t nBegin, nEnd;
    TrimBounds(str, nBegin, nEnd);
    return nBegin < nEnd && str.data()[nBegin] == L'-';
}

// The fixed parts of a note, from its start to its notations, are written as one run of lines.
// The longest: note, grace, chord, pitch with step, alter and octave, duration, tie, voice, type,
// two dots, accidental, time modification, stem and beam take 415 bytes.
constexpr size_t kNoteHeadRoom = 512;
// The notations of a note: tied, slur, tuplet, three articulations and a breath mark, and a
// fermata take 332 bytes at most.
constexpr size_t kNotationsRoom = 512;
// A whole rest: note, chord, rest with its display step and octave, duration, voice, type, dots,
// time modification and notations with a tuplet and a fermata take 385 bytes at most.
constexpr size_t kRestRoom = 448;
// A lyric up to its text: the start tag with its number, and the syllabic line.
constexpr size_t kLyricHeadRoom = 64;

// note/type and note/dot, for notes and rests alike.
template <class T> void WriteTypeAndDots(XMLWriter::Run& run, const T& value) {
    run.Lines(LineOf(kTypeLines[DurationCode(value)]));
    if (HasDoubleDot(value))
        run.Lines("<dot/>\n<dot/>\n");
    else if (HasDot(value))
        run.Lines("<dot/>\n");
}

// note/tie: the sound of a tie; its drawing is notations/tied.
void WriteTie(XMLWriter::Run& run, const CNoteObj& note) {
    if (IsTieEnd(note))
        run.Lines("<tie type=\"stop\"/>\n");
    else if (IsTieStart(note))
        run.Lines("<tie type=\"start\"/>\n");
}

// note/accidental: only the accidental the note itself shows.
void WriteAccidental(XMLWriter::Run& run, const CNoteObj& note) {
    const int nAccidental = AccidentalCode(note);
    if (nAccidental < static_cast<int>(kAccidentalLines.size()))
        run.Lines(LineOf(kAccidentalLines[nAccidental]));
}

// note/time-modification: triplets are the only tuplets.
template <class T> void WriteTimeModification(XMLWriter::Run& run, const T& value) {
    if (TripletCode(value) == 0) return;
    run.Lines("<time-modification>\n<actual-notes>3</actual-notes>\n"
              "<normal-notes>2</normal-notes>\n</time-modification>\n");
}

// note/stem, when the note sets one.
void WriteStem(XMLWriter::Run& run, const CNoteObj& note) {
    switch (StemCode(note)) {
    case 1: run.Lines("<stem>up</stem>\n"); break;
    case 2: run.Lines("<stem>down</stem>\n"); break;
    }
}

// note/beam
void WriteBeam(XMLWriter::Run& run, const CNoteObj& note) {
    const int nBeam = BeamCode(note);
    if (nBeam == 0) return;
    static constexpr std::array<XMLWriter::Name, 4> kBeamLines = {
        "", "<beam number=\"1\">begin</beam>\n", "<beam number=\"1\">end</beam>\n",
        "<beam number=\"1\">continue</beam>\n"};
    run.Lines(kBeamLines[nBeam]);
}

// notations/tied
void WriteTied(XMLWriter::Run& run, const CNoteObj& note) {
    if (IsTieEnd(note)) {
        run.Lines("<tied type=\"stop\"/>\n");
        return;
    }
    run.Lines("<tied type=\"start\"");
    if (HasTieDirection(note)) {
        if (IsTieBelow(note))
            run.Lines(" orientation=\"under\"");
        else
            run.Lines(" orientation=\"over\"");
    }
    run.Lines("/>\n");
}

// The placement attribute with its leading space.
XMLWriter::Name PlacementOf(bool bAbove) {
    return bAbove ? XMLWriter::Name(" placement=\"above\"")
                  : XMLWriter::Name(" placement=\"below\"");
}

// notations/tuplet: the start (1) or the end (3) of a triplet.
void WriteTuplet(XMLWriter::Run& run, const CNoteObj& note, int nTuplet) {
    if (nTuplet == 1)
        run.Lines("<tuplet type=\"start\"");
    else
        run.Lines("<tuplet type=\"stop\"");
    run.Lines(PlacementOf(IsStemUp(note)));
    run.Lines("/>\n");
}

// notations/articulations, on the side away from the stem.
void WriteArticulations(XMLWriter::Run& run, const CNoteObj& note, bool bBreathMark) {
    const XMLWriter::Name placement = PlacementOf(!IsStemUp(note));
    run.Lines("<articulations>\n");
    if (IsAccent(note)) {
        run.Lines("<accent");
        run.Lines(placement);
        run.Lines("/>\n");
    }
    if (IsStaccato(note)) {
        run.Lines("<staccato");
        run.Lines(placement);
        run.Lines("/>\n");
    }
    if (IsTenuto(note)) {
        run.Lines("<tenuto");
        run.Lines(placement);
        run.Lines("/>\n");
    }
    if (bBreathMark) run.Lines("<breath-mark/>\n");
    run.Lines("</articulations>\n");
}

// The fermata that an element written now takes, which then waits no more: one without chord,
// outside voice 2.
FermataMark TakenFermata(NoteMarks& marks, const VoiceContext& ctx, bool bInChord) {
    if (bInChord || ctx.nVoice == 2) return FermataMark::kNone;
    const FermataMark fermata = marks.fermata;
    marks.fermata = FermataMark::kNone;
    return fermata;
}

// Notes inside a slur, tie ends and grace notes leave the syllable to the next note.
bool TakesSyllable(const CNoteObj& note) {
    const int nSlur = SlurCode(note);
    return nSlur != 2 && nSlur != 3 && !IsTieEnd(note) && !IsGrace(note);
}

} // namespace

void XMLSaver::GetPitch(const CNoteObj& note, char& cStep, int& nAlter, int& nOctave) {
    const int s = note.btPos + pitch.nClefShift;
    const int nIndex = s - kMinPitchPos;
    const bool bTracked = nIndex >= 0 && nIndex < kPitchPositions;
    const int k = bTracked ? kPitchPlaces[nIndex].nLetter : LetterIndex(s);
    cStep = static_cast<char>('A' + k);
    nOctave = bTracked ? kPitchPlaces[nIndex].nOctave : OctaveOf(s);

    const int nCode = AccidentalCode(note);
    if (nCode < static_cast<int>(kAccidentalAlter.size())) {
        nAlter = kAccidentalAlter[nCode];
        if (bTracked) pitch.btAlter[nIndex] = static_cast<int8_t>(nAlter);
    } else if (bTracked && IsTieEnd(note) && abTieAlterSet[nIndex]) {
        // A tied note keeps its partner's alteration, also across a barline.
        nAlter = abtTieAlter[nIndex];
    } else {
        nAlter = bTracked ? pitch.btAlter[nIndex] : pitch.btKeyAlter[k];
    }
    if (bTracked && HasTieStartBit(note)) {
        abtTieAlter[nIndex] = static_cast<int8_t>(nAlter);
        abTieAlterSet[nIndex] = true;
    }
}

void XMLSaver::GetRestDisplay(const CRestObj& rest, char& cStep, int& nOctave,
                              bool& bOffPlace) const {
    const int s = rest.nOffset + pitch.nClefShift;
    cStep = static_cast<char>('A' + LetterIndex(s));
    nOctave = OctaveOf(s);
    bOffPlace = rest.nOffset != 0;
}

const char* XMLSaver::GetTypeName(int nCode) {
    return nCode >= 0 && nCode < static_cast<int>(kTypeNames.size()) ? kTypeNames[nCode]
                                                                     : "unknown";
}

void XMLSaver::WriteNote(XMLWriter& w, const CNoteObj& note, const VoiceContext& ctx, bool bInChord,
                         NoteMarks& marks) {
    LyricCursor noSyllables;
    WriteNote(w, note, ctx, noSyllables, bInChord, marks);
}

// measure/note with a pitch, its parts in the element's order. A later note of a chord (bInChord)
// leaves beam, slur, tuplet and the marks to the chord's first note.
void XMLSaver::WriteNote(XMLWriter& w, const CNoteObj& note, const VoiceContext& ctx,
                         LyricCursor& lyrics, bool bInChord, NoteMarks& marks) {
    {
        XMLWriter::Run run(w, kNoteHeadRoom);
        run.Lines("<note>\n");
        if (IsGrace(note)) run.Lines("<grace/>\n");
        if (bInChord) run.Lines("<chord/>\n");
        WritePitch(run, note);
        if (!IsGrace(note)) run.IntElement("duration", GetDuration(note, ctx.nDivisions));
        WriteTie(run, note);
        if (ctx.nVoice != 0) run.IntElement("voice", ctx.nVoice);
        WriteTypeAndDots(run, note);
        WriteAccidental(run, note);
        WriteTimeModification(run, note);
        WriteStem(run, note);
        if (!bInChord) WriteBeam(run, note);
    }
    WriteNotations(w, note, ctx, bInChord, marks);
    if (lyrics.HasLines() && TakesSyllable(note)) WriteLyrics(w, lyrics);
    w.Elements("</note>\n");
}

// note/pitch, with the alteration in force.
void XMLSaver::WritePitch(XMLWriter::Run& run, const CNoteObj& note) {
    char cStep;
    int nAlter;
    int nOctave;
    GetPitch(note, cStep, nAlter, nOctave);
    run.Lines(LineOf(kPitchLines[cStep - 'A']));
    if (nAlter != 0) run.IntElement("alter", nAlter);
    run.IntElement("octave", nOctave);
    run.Lines("</pitch>\n");
}

// note/notations: tie, slur, tuplet, articulations with the breath mark, and the fermata.
void XMLSaver::WriteNotations(XMLWriter& w, const CNoteObj& note, const VoiceContext& ctx,
                              bool bInChord, NoteMarks& marks) {
    const bool bTied = IsTieEnd(note) || IsTieStart(note);
    const int nSlur = bInChord ? 0 : SlurCode(note);
    const int nTuplet = bInChord ? 0 : TripletCode(note);
    const bool bBreathMark = !bInChord && marks.bBreathMark;
    if (!bInChord) marks.bBreathMark = false;
    const FermataMark fermata = TakenFermata(marks, ctx, bInChord);
    const bool bFermata = fermata != FermataMark::kNone;
    const bool bArticulation = IsAccent(note) || IsStaccato(note) || IsTenuto(note) || bBreathMark;
    if (!bTied && nSlur == 0 && nTuplet == 0 && !bArticulation && !bFermata) return;
    XMLWriter::Run run(w, kNotationsRoom);
    // The middle note of a triplet with nothing else has notations all the same, empty ones.
    if (!bTied && nSlur == 0 && nTuplet == 2 && !bArticulation && !bFermata) {
        run.Lines("<notations/>\n");
        return;
    }
    run.Lines("<notations>\n");
    if (bTied) WriteTied(run, note);
    if (nSlur != 0) WriteSlur(run, note, nSlur);
    if (nTuplet == 1 || nTuplet == 3) WriteTuplet(run, note, nTuplet);
    if (bArticulation) WriteArticulations(run, note, bBreathMark);
    if (bFermata) WriteFermata(run, fermata);
    run.Lines("</notations>\n");
}

// notations/slur with this staff's slur number.
void XMLSaver::WriteSlur(XMLWriter::Run& run, const CNoteObj& note, int nSlur) {
    run.Lines("<slur type=\"");
    run.Lines(kSlurTypes[nSlur]);
    run.Lines("\" number=\"");
    run.Int(nSlurNumber);
    run.Lines("\"");
    if (nSlur == 1 && HasSlurDirection(note)) run.Lines(PlacementOf(!IsSlurBelow(note)));
    run.Lines("/>\n");
    if (nSlur == 1) {
        bSlurOpen = true;
    } else if (nSlur == 2) {
        bSlurOpen = false;
        // Slur numbers run from 1 to 6.
        nSlurNumber = nSlurNumber >= 6 ? 1 : nSlurNumber + 1;
    }
}

// note/lyric: the syllable at the cursor of every line that has one.
void XMLSaver::WriteLyrics(XMLWriter& w, LyricCursor& lyrics) {
    const size_t i = lyrics.Index();
    const SyllableLines& lines = lyrics.Lines();
    int nNumber = 1;
    for (const auto& line : lines) {
        if (line.size() > i) {
            const CSyllable strThis = line[i];
            const bool bNextHyphen = i + 1 < line.size() && StartsWithHyphen(line[i + 1]);
            size_t nBegin, nEnd;
            TrimBounds(strThis, nBegin, nEnd);
            const bool bHyphen = nBegin < nEnd && strThis.data()[nBegin] == L'-';
            // The hyphen only says that the syllable continues a word.
            if (bHyphen) ++nBegin;
            {
                XMLWriter::Run run(w, kLyricHeadRoom);
                run.Lines("<lyric number=\"");
                run.Int(nNumber);
                run.Lines("\">\n");
                run.Lines(LineOf(kSyllabicLines[(bHyphen ? 2 : 0) + (bNextHyphen ? 1 : 0)]));
            }
            w.TextElement("text", strThis.data() + nBegin, nEnd - nBegin);
            w.Elements("</lyric>\n");
        }
        ++nNumber;
    }
    lyrics.Next();
}

void XMLSaver::WriteRest(XMLWriter& w, const CRestObj& rest, const VoiceContext& ctx, bool bInChord,
                         NoteMarks& marks) {
    WriteRestLasting(w, rest, GetDuration(rest, ctx.nDivisions), ctx, bInChord, marks);
}

// measure/note with a rest.
void XMLSaver::WriteRestLasting(XMLWriter& w, const CRestObj& rest, int nDuration,
                                const VoiceContext& ctx, bool bInChord, NoteMarks& marks) {
    char cStep;
    int nOctave;
    bool bOffPlace;
    GetRestDisplay(rest, cStep, nOctave, bOffPlace);
    XMLWriter::Run run(w, kRestRoom);
    run.Lines("<note>\n");
    if (bInChord) run.Lines("<chord/>\n");
    if (bOffPlace) {
        run.Lines("<rest>\n");
        run.Lines(LineOf(kDisplayStepLines[cStep - 'A']));
        run.IntElement("display-octave", nOctave);
        run.Lines("</rest>\n");
    } else {
        run.Lines("<rest/>\n");
    }
    run.IntElement("duration", nDuration);
    if (ctx.nVoice != 0) run.IntElement("voice", ctx.nVoice);
    WriteTypeAndDots(run, rest);
    WriteTimeModification(run, rest);
    // A rest has no stem to place its tuplet by.
    const int nTuplet = TripletCode(rest);
    const bool bTuplet = nTuplet == 1 || nTuplet == 3;
    const FermataMark fermata = TakenFermata(marks, ctx, bInChord);
    if (bTuplet || fermata != FermataMark::kNone) {
        run.Lines("<notations>\n");
        if (nTuplet == 1) run.Lines("<tuplet type=\"start\"/>\n");
        if (nTuplet == 3) run.Lines("<tuplet type=\"stop\"/>\n");
        if (fermata != FermataMark::kNone) WriteFermata(run, fermata);
        run.Lines("</notations>\n");
    }
    run.Lines("</note>\n");
}
