// Single notes and rests: pitch, accidentals in force, duration, marks and lyric syllables.

#include "musicxml/NoteWriter.h"

#include "model/NoteBits.h"
#include "musicxml/NoteValue.h"
#include "musicxml/XMLWriter.h"

#include <algorithm>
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
// By a hyphen before the syllable (2) and one before the next (1).
constexpr std::array<const char*, 4> kSyllabicNames = {"single", "begin", "end", "middle"};

// The names and lines the runs of a note and a rest write, named so that the room of each run is
// added up from them.
constexpr char kType[] = "type";
constexpr char kAccidental[] = "accidental";
constexpr char kCautionary[] = " cautionary=\"yes\"";
constexpr char kStep[] = "step";
constexpr char kDisplayStep[] = "display-step";
constexpr char kSyllabic[] = "syllabic";
constexpr char kAlter[] = "alter";
constexpr char kOctave[] = "octave";
constexpr char kDuration[] = "duration";
constexpr char kVoice[] = "voice";
constexpr char kDisplayOctave[] = "display-octave";

constexpr char kNoteOpen[] = "<note>\n";
constexpr char kNoteClose[] = "</note>\n";
constexpr char kGrace[] = "<grace/>\n";
constexpr char kChord[] = "<chord/>\n";
constexpr char kPitchOpen[] = "<pitch>\n";
constexpr char kPitchClose[] = "</pitch>\n";
constexpr char kTieStop[] = "<tie type=\"stop\"/>\n";
constexpr char kTieStart[] = "<tie type=\"start\"/>\n";
constexpr char kTwoDots[] = "<dot/>\n<dot/>\n";
constexpr char kDot[] = "<dot/>\n";
constexpr char kTimeModification[] = "<time-modification>\n<actual-notes>3</actual-notes>\n"
                                     "<normal-notes>2</normal-notes>\n</time-modification>\n";
constexpr char kStemUp[] = "<stem>up</stem>\n";
constexpr char kStemDown[] = "<stem>down</stem>\n";
constexpr std::array<XMLWriter::Name, 4> kBeamLines = {"", "<beam number=\"1\">begin</beam>\n",
                                                       "<beam number=\"1\">end</beam>\n",
                                                       "<beam number=\"1\">continue</beam>\n"};

constexpr char kNotationsEmpty[] = "<notations/>\n";
constexpr char kNotationsOpen[] = "<notations>\n";
constexpr char kNotationsClose[] = "</notations>\n";
constexpr char kTiedStop[] = "<tied type=\"stop\"/>\n";
constexpr char kTiedStart[] = "<tied type=\"start\"";
constexpr char kOrientationUnder[] = " orientation=\"under\"";
constexpr char kOrientationOver[] = " orientation=\"over\"";
constexpr char kEmptyTagEnd[] = "/>\n";
constexpr char kPlacementAbove[] = " placement=\"above\"";
constexpr char kPlacementBelow[] = " placement=\"below\"";
constexpr char kSlurOpen[] = "<slur type=\"";
constexpr char kSlurNumber[] = "\" number=\"";
constexpr char kQuote[] = "\"";
constexpr char kTupletStart[] = "<tuplet type=\"start\"";
constexpr char kTupletStop[] = "<tuplet type=\"stop\"";
constexpr char kArticulationsOpen[] = "<articulations>\n";
constexpr char kArticulationsClose[] = "</articulations>\n";
constexpr char kAccent[] = "<accent";
constexpr char kStaccato[] = "<staccato";
constexpr char kTenuto[] = "<tenuto";
constexpr char kBreathMark[] = "<breath-mark/>\n";

constexpr char kRestOpen[] = "<rest>\n";
constexpr char kRestClose[] = "</rest>\n";
constexpr char kRestEmpty[] = "<rest/>\n";
constexpr char kLyricOpen[] = "<lyric number=\"";
constexpr char kLyricOpenEnd[] = "\">\n";

// "<name>text</name>\n" for every text of a table (none needs escaping), so that the element
// writer copies the whole line in one go.
template <size_t N>
std::array<std::string, N> MakeLines(const char* szName, const std::array<const char*, N>& texts) {
    std::array<std::string, N> lines;
    for (size_t i = 0; i < N; ++i)
        lines[i] = std::string("<") + szName + ">" + texts[i] + "</" + szName + ">\n";
    return lines;
}
const std::array<std::string, 16> kTypeLines = MakeLines(kType, kTypeNames);
const std::array<std::string, 5> kAccidentalLines = MakeLines(kAccidental, kAccidentalNames);
// The same for an accidental that the key or the bar already gives.
const std::array<std::string, 5> kCautionaryLines = [] {
    std::array<std::string, 5> lines = kAccidentalLines;
    for (std::string& str : lines) str.insert(sizeof kAccidental, kCautionary);
    return lines;
}();
// "<pitch>\n" with the step line after it.
const std::array<std::string, 7> kPitchLines = [] {
    std::array<std::string, 7> lines = MakeLines(kStep, kStepLetters);
    for (std::string& str : lines) str.insert(0, kPitchOpen);
    return lines;
}();

const std::array<std::string, 7> kDisplayStepLines = MakeLines(kDisplayStep, kStepLetters);
const std::array<std::string, 4> kSyllabicLines = MakeLines(kSyllabic, kSyllabicNames);

XMLWriter::Name LineOf(const std::string& str) {
    return XMLWriter::Name(str.data(), str.size());
}

inline bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Bounds [nBegin, nEnd) of a text without ASCII white space at either end.
void TrimBounds(const CSyllable& str, size_t& nBegin, size_t& nEnd) {
    const char* p = str.data();
    nBegin = 0;
    nEnd = str.length();
    while (nBegin < nEnd && IsAsciiSpace(p[nBegin])) ++nBegin;
    while (nEnd > nBegin && IsAsciiSpace(p[nEnd - 1])) --nEnd;
}

bool StartsWithHyphen(const CSyllable& str) {
    size_t nBegin, nEnd;
    TrimBounds(str, nBegin, nEnd);
    return nBegin < nEnd && str.data()[nBegin] == '-';
}

using RunRoom::Around;
using RunRoom::IntElement;
using RunRoom::Longest;
using RunRoom::Of;

constexpr size_t kTypeAndDotsRoom = Around(kType, Longest(kTypeNames)) + Of(kTwoDots);
constexpr size_t kPlacementRoom = std::max(Of(kPlacementAbove), Of(kPlacementBelow));
// The fixed parts of a note, from its start to its notations, are written as one run of lines.
constexpr size_t kNoteHeadRoom =
    Of(kNoteOpen) + Of(kGrace) + Of(kChord) + Of(kPitchOpen) + Around(kStep, 1) +
    IntElement(kAlter) + IntElement(kOctave) + Of(kPitchClose) + IntElement(kDuration) +
    std::max(Of(kTieStop), Of(kTieStart)) + IntElement(kVoice) + kTypeAndDotsRoom +
    Around(kAccidental, Longest(kAccidentalNames)) + Of(kCautionary) + Of(kTimeModification) +
    std::max(Of(kStemUp), Of(kStemDown)) + Longest(kBeamLines);
// The notations of a note: tied, slur, tuplet, three articulations and a breath mark, and a
// fermata.
constexpr size_t kNotationsRoom =
    Of(kNotationsOpen) +
    std::max(Of(kTiedStop), Of(kTiedStart) + std::max(Of(kOrientationUnder), Of(kOrientationOver)) +
                                Of(kEmptyTagEnd)) +
    Of(kSlurOpen) + Longest(kSlurTypes) + Of(kSlurNumber) + RunRoom::kInt + Of(kQuote) +
    kPlacementRoom + Of(kEmptyTagEnd) + std::max(Of(kTupletStart), Of(kTupletStop)) +
    kPlacementRoom + Of(kEmptyTagEnd) + Of(kArticulationsOpen) + Of(kAccent) + Of(kStaccato) +
    Of(kTenuto) + 3 * (kPlacementRoom + Of(kEmptyTagEnd)) + Of(kBreathMark) +
    Of(kArticulationsClose) + kFermataRoom + Of(kNotationsClose);
// A whole rest: note, chord, rest with its display step and octave, duration, voice, type, dots,
// time modification and notations with a tuplet and a fermata.
constexpr size_t kRestRoom =
    Of(kNoteOpen) + Of(kChord) +
    std::max(Of(kRestEmpty), Of(kRestOpen) + Around(kDisplayStep, 1) + IntElement(kDisplayOctave) +
                                 Of(kRestClose)) +
    IntElement(kDuration) + IntElement(kVoice) + kTypeAndDotsRoom + Of(kTimeModification) +
    Of(kNotationsOpen) + std::max(Of(kTupletStart), Of(kTupletStop)) + Of(kEmptyTagEnd) +
    kFermataRoom + Of(kNotationsClose) + Of(kNoteClose);
// A lyric up to its text: the start tag with its number, and the syllabic line.
constexpr size_t kLyricHeadRoom =
    Of(kLyricOpen) + RunRoom::kInt + Of(kLyricOpenEnd) + Around(kSyllabic, Longest(kSyllabicNames));

// note/type and note/dot, for notes and rests alike.
inline void WriteTypeAndDots(XMLWriter::Run& run, NoteValue value) {
    run.Lines(LineOf(kTypeLines[value.Code()]));
    if (value.Dots() == 2)
        run.Lines(kTwoDots);
    else if (value.Dots() == 1)
        run.Lines(kDot);
}

// note/tie: the sound of a tie; its drawing is notations/tied.
void WriteTie(XMLWriter::Run& run, const CNoteObj& note) {
    if (IsTieEnd(note))
        run.Lines(kTieStop);
    else if (IsTieStart(note))
        run.Lines(kTieStart);
}

// note/accidental: only the accidental the note itself shows; bCourtesy: one that changes
// nothing, which a reader would otherwise drop.
void WriteAccidental(XMLWriter::Run& run, const CNoteObj& note, bool bCourtesy) {
    const int nAccidental = AccidentalCode(note);
    if (nAccidental < static_cast<int>(kAccidentalLines.size()))
        run.Lines(
            LineOf(bCourtesy ? kCautionaryLines[nAccidental] : kAccidentalLines[nAccidental]));
}

// note/time-modification: triplets are the only tuplets.
inline void WriteTimeModification(XMLWriter::Run& run, NoteValue value) {
    if (!value.IsTriplet()) return;
    run.Lines(kTimeModification);
}

// note/stem, when the note sets one.
void WriteStem(XMLWriter::Run& run, const CNoteObj& note) {
    switch (StemCode(note)) {
    case 1: run.Lines(kStemUp); break;
    case 2: run.Lines(kStemDown); break;
    }
}

// note/beam
void WriteBeam(XMLWriter::Run& run, const CNoteObj& note) {
    const int nBeam = BeamCode(note);
    if (nBeam == 0) return;
    run.Lines(kBeamLines[nBeam]);
}

// notations/tied
void WriteTied(XMLWriter::Run& run, const CNoteObj& note) {
    if (IsTieEnd(note)) {
        run.Lines(kTiedStop);
        return;
    }
    run.Lines(kTiedStart);
    if (HasTieDirection(note)) {
        if (IsTieBelow(note))
            run.Lines(kOrientationUnder);
        else
            run.Lines(kOrientationOver);
    }
    run.Lines(kEmptyTagEnd);
}

// The placement attribute with its leading space.
XMLWriter::Name PlacementOf(bool bAbove) {
    return bAbove ? XMLWriter::Name(kPlacementAbove) : XMLWriter::Name(kPlacementBelow);
}

// notations/tuplet: the start (1) or the end (3) of a triplet.
void WriteTuplet(XMLWriter::Run& run, const CNoteObj& note, int nTuplet) {
    if (nTuplet == 1)
        run.Lines(kTupletStart);
    else
        run.Lines(kTupletStop);
    run.Lines(PlacementOf(IsStemUp(note)));
    run.Lines(kEmptyTagEnd);
}

// notations/articulations, on the side away from the stem.
void WriteArticulations(XMLWriter::Run& run, const CNoteObj& note, bool bBreathMark) {
    const XMLWriter::Name placement = PlacementOf(!IsStemUp(note));
    run.Lines(kArticulationsOpen);
    if (IsAccent(note)) {
        run.Lines(kAccent);
        run.Lines(placement);
        run.Lines(kEmptyTagEnd);
    }
    if (IsStaccato(note)) {
        run.Lines(kStaccato);
        run.Lines(placement);
        run.Lines(kEmptyTagEnd);
    }
    if (IsTenuto(note)) {
        run.Lines(kTenuto);
        run.Lines(placement);
        run.Lines(kEmptyTagEnd);
    }
    if (bBreathMark) run.Lines(kBreathMark);
    run.Lines(kArticulationsClose);
}

// The fermata that an element written now takes, which then waits no more: one without chord,
// outside voice 2.
FermataMark TakenFermata(NoteMarks& marks, const VoiceContext& ctx, bool bInChord) {
    if (bInChord || ctx.nVoice == 2) return FermataMark::kNone;
    const FermataMark fermata = marks.fermata;
    marks.fermata = FermataMark::kNone;
    return fermata;
}

} // namespace

void NoteWriter::GetPitch(const CNoteObj& note, char& cStep, int& nAlter, int& nOctave,
                          bool& bCourtesy) {
    const int s = note.btPos + pitch.nClefShift;
    const int nIndex = s - kMinPitchPos;
    const bool bTracked = nIndex >= 0 && nIndex < kPitchPositions;
    const int k = bTracked ? kPitchPlaces[nIndex].nLetter : LetterIndex(s);
    cStep = static_cast<char>('A' + k);
    nOctave = bTracked ? kPitchPlaces[nIndex].nOctave : OctaveOf(s);

    const int nCode = AccidentalCode(note);
    bCourtesy = false;
    if (nCode < static_cast<int>(kAccidentalAlter.size())) {
        nAlter = kAccidentalAlter[nCode];
        bCourtesy = nAlter == (bTracked ? pitch.btAlter[nIndex] : pitch.btKeyAlter[k]);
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

void NoteWriter::GetRestDisplay(const CRestObj& rest, char& cStep, int& nOctave,
                                bool& bOffPlace) const {
    const int s = rest.nOffset + pitch.nClefShift;
    cStep = static_cast<char>('A' + LetterIndex(s));
    nOctave = OctaveOf(s);
    bOffPlace = rest.nOffset != 0;
}

void NoteWriter::WriteNote(XMLWriter& w, const CNoteObj& note, const VoiceContext& ctx,
                           bool bInChord, NoteMarks& marks) {
    LyricCursor noSyllables;
    WriteNote(w, note, ctx, noSyllables, bInChord, marks);
}

// measure/note with a pitch, its parts in the element's order. A later note of a chord (bInChord)
// leaves beam, slur, tuplet and the marks to the chord's first note.
void NoteWriter::WriteNote(XMLWriter& w, const CNoteObj& note, const VoiceContext& ctx,
                           LyricCursor& lyrics, bool bInChord, NoteMarks& marks) {
    {
        const NoteValue value = GetNoteValue(note);
        XMLWriter::Run run(w, kNoteHeadRoom);
        run.Lines(kNoteOpen);
        if (value.IsGrace()) run.Lines(kGrace);
        if (bInChord) run.Lines(kChord);
        const bool bCourtesy = WritePitch(run, note);
        if (!value.IsGrace()) run.IntElement(kDuration, GetDuration(value, ctx.nDivisions));
        WriteTie(run, note);
        if (ctx.nVoice != 0) run.IntElement(kVoice, ctx.nVoice);
        WriteTypeAndDots(run, value);
        WriteAccidental(run, note, bCourtesy);
        WriteTimeModification(run, value);
        WriteStem(run, note);
        if (!bInChord) WriteBeam(run, note);
    }
    WriteNotations(w, note, ctx, bInChord, marks);
    if (lyrics.HasLines() && TakesSyllable(note)) WriteLyrics(w, lyrics, marks.bExtend);
    w.Elements(kNoteClose);
}

// note/pitch, with the alteration in force; true when the note's accidental is a courtesy one.
bool NoteWriter::WritePitch(XMLWriter::Run& run, const CNoteObj& note) {
    char cStep;
    int nAlter;
    int nOctave;
    bool bCourtesy;
    GetPitch(note, cStep, nAlter, nOctave, bCourtesy);
    run.Lines(LineOf(kPitchLines[cStep - 'A']));
    if (nAlter != 0) run.IntElement(kAlter, nAlter);
    run.IntElement(kOctave, nOctave);
    run.Lines(kPitchClose);
    return bCourtesy;
}

// note/notations: tie, slur, tuplet, articulations with the breath mark, and the fermata.
void NoteWriter::WriteNotations(XMLWriter& w, const CNoteObj& note, const VoiceContext& ctx,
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
        run.Lines(kNotationsEmpty);
        return;
    }
    run.Lines(kNotationsOpen);
    if (bTied) WriteTied(run, note);
    if (nSlur != 0) WriteSlur(run, note, nSlur);
    if (nTuplet == 1 || nTuplet == 3) WriteTuplet(run, note, nTuplet);
    if (bArticulation) WriteArticulations(run, note, bBreathMark);
    if (bFermata) WriteFermata(run, fermata);
    run.Lines(kNotationsClose);
}

// notations/slur with this staff's slur number.
void NoteWriter::WriteSlur(XMLWriter::Run& run, const CNoteObj& note, int nSlur) {
    run.Lines(kSlurOpen);
    run.Lines(kSlurTypes[nSlur]);
    run.Lines(kSlurNumber);
    run.Int(nSlurNumber);
    run.Lines(kQuote);
    if (nSlur == 1 && HasSlurDirection(note)) run.Lines(PlacementOf(!IsSlurBelow(note)));
    run.Lines(kEmptyTagEnd);
    if (nSlur == 1) {
        bSlurOpen = true;
    } else if (nSlur == 2) {
        bSlurOpen = false;
        // Slur numbers run from 1 to 6.
        nSlurNumber = nSlurNumber >= 6 ? 1 : nSlurNumber + 1;
    }
}

// note/lyric: the syllable at the cursor of every line that has one. bExtend: the notes after it
// are sung to it; a line whose word ends here draws the line under them, one whose word goes on
// has its hyphen there already.
void NoteWriter::WriteLyrics(XMLWriter& w, LyricCursor& lyrics, bool bExtend) {
    const size_t i = lyrics.Index();
    const SyllableLines& lines = lyrics.Lines();
    int nNumber = 1;
    for (const auto& line : lines) {
        if (line.size() > i) {
            const CSyllable strThis = line[i];
            const bool bNextHyphen = i + 1 < line.size() && StartsWithHyphen(line[i + 1]);
            size_t nBegin, nEnd;
            TrimBounds(strThis, nBegin, nEnd);
            const bool bHyphen = nBegin < nEnd && strThis.data()[nBegin] == '-';
            // The hyphen only says that the syllable continues a word.
            if (bHyphen) ++nBegin;
            {
                XMLWriter::Run run(w, kLyricHeadRoom);
                run.Lines(kLyricOpen);
                run.Int(nNumber);
                run.Lines(kLyricOpenEnd);
                run.Lines(LineOf(kSyllabicLines[(bHyphen ? 2 : 0) + (bNextHyphen ? 1 : 0)]));
            }
            w.TextElement("text", strThis.data() + nBegin, nEnd - nBegin);
            if (bExtend && !bNextHyphen && nBegin < nEnd) w.Elements("<extend/>\n");
            w.Elements("</lyric>\n");
        }
        ++nNumber;
    }
    lyrics.Next();
}

void NoteWriter::WriteRest(XMLWriter& w, const CRestObj& rest, const VoiceContext& ctx,
                           bool bInChord, NoteMarks& marks) {
    WriteRestLasting(w, rest, GetDuration(GetNoteValue(rest), ctx.nDivisions), ctx, bInChord,
                     marks);
}

// measure/note with a rest.
void NoteWriter::WriteRestLasting(XMLWriter& w, const CRestObj& rest, int nDuration,
                                  const VoiceContext& ctx, bool bInChord, NoteMarks& marks) {
    char cStep;
    int nOctave;
    bool bOffPlace;
    GetRestDisplay(rest, cStep, nOctave, bOffPlace);
    XMLWriter::Run run(w, kRestRoom);
    run.Lines(kNoteOpen);
    if (bInChord) run.Lines(kChord);
    if (bOffPlace) {
        run.Lines(kRestOpen);
        run.Lines(LineOf(kDisplayStepLines[cStep - 'A']));
        run.IntElement(kDisplayOctave, nOctave);
        run.Lines(kRestClose);
    } else {
        run.Lines(kRestEmpty);
    }
    run.IntElement(kDuration, nDuration);
    if (ctx.nVoice != 0) run.IntElement(kVoice, ctx.nVoice);
    const NoteValue value = GetNoteValue(rest);
    WriteTypeAndDots(run, value);
    WriteTimeModification(run, value);
    // A rest has no stem to place its tuplet by.
    const int nTuplet = TripletCode(rest);
    const bool bTuplet = nTuplet == 1 || nTuplet == 3;
    const FermataMark fermata = TakenFermata(marks, ctx, bInChord);
    if (bTuplet || fermata != FermataMark::kNone) {
        run.Lines(kNotationsOpen);
        if (nTuplet == 1) run.Lines(kTupletStart);
        if (nTuplet == 3) run.Lines(kTupletStop);
        if (bTuplet) run.Lines(kEmptyTagEnd);
        if (fermata != FermataMark::kNone) WriteFermata(run, fermata);
        run.Lines(kNotationsClose);
    }
    run.Lines(kNoteClose);
}
