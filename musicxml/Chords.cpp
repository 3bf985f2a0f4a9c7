// Chords, rest chords and the second voice of a measure whose chords point their stems both ways.

#include "model/NoteBits.h"
#include "model/Staff.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

namespace {

inline bool IsRest(const CObj& obj) {
    return obj.nType == kObjRest || obj.nType == kObjRestCM;
}

} // namespace

bool XMLSaver::IsUpperVoice(const CNoteObj& note) {
    return IsStemUp(note);
}

// Only the stems that were set say which voices a chord holds. A chord with none set is split
// by nobody: its notes are taken as one voice, placed by their heads.
int XMLSaver::GetVoiceMix(const ObjList& members) {
    int nGiven = 0;
    int nByPosition = 0;
    for (const auto& pMember : members) {
        if (pMember->nType != kObjNote) continue;
        const auto& note = static_cast<const CNoteObj&>(*pMember);
        if (HasStemSet(note)) nGiven |= StemCode(note);
        nByPosition |= IsUpperVoice(note) ? 1 : 2;
    }
    if (nGiven != 0) return nGiven;
    return nByPosition == 3 ? 1 : nByPosition;
}

int XMLSaver::FindLayer(const CStaff& staff, size_t nIndex) {
    const ObjList& objs = staff.vecObjs;
    for (size_t j = nIndex; j < objs.size(); ++j) {
        const CObj& obj = *objs[j];
        switch (obj.nType) {
        case kObjBarLine:
        case kObjEnding: return -1;
        case kObjNoteCM:
            if (GetVoiceMix(static_cast<const CNoteCMObj&>(obj).vecMembers) == 3)
                return static_cast<int>(nIndex);
            break;
        case kObjRestCM:
            if (GetVoiceMix(static_cast<const CRestCMObj&>(obj).vecMembers) == 3)
                return static_cast<int>(nIndex);
            break;
        default: break;
        }
    }
    return -1;
}

void XMLSaver::TrackNote(const CNoteObj& note) {
    char cStep;
    int nAlter;
    int nOctave;
    GetPitch(note, cStep, nAlter, nOctave);
}

void XMLSaver::TrackMemberNotes(const ObjList& members) {
    for (const auto& pMember : members)
        if (pMember->nType == kObjNote) TrackNote(static_cast<const CNoteObj&>(*pMember));
}

// The notes of the chord that belong to the pass being written; only the first takes a syllable.
void XMLSaver::WriteChord(XMLWriter& w, const CNoteCMObj& chord, int nDivisions,
                          LyricCursor& lyrics) {
    const int nMix = GetVoiceMix(chord.vecMembers);
    bool bFirst = true;
    for (const auto& pMember : chord.vecMembers) {
        if (IsRest(*pMember)) {
            // Rests of a chord stand on their own.
            WriteRest(w, static_cast<const CRestObj&>(*pMember), nDivisions, false);
            continue;
        }
        if (pMember->nType != kObjNote) continue;
        const auto& note = static_cast<const CNoteObj&>(*pMember);
        const bool bUpper = IsUpperVoice(note);
        if (nVoice == 0 || nMix != 3 || (bUpper && nVoice == 1) || (!bUpper && nVoice == 2)) {
            if (bFirst)
                WriteNote(w, note, nDivisions, lyrics, false);
            else
                WriteNote(w, note, nDivisions, true);
            bFirst = false;
        } else {
            TrackNote(note);
        }
    }
}

// The member notes of a rest chord as one chord; gives the first note's length (0 without one).
int XMLSaver::WriteMemberNotes(XMLWriter& w, const ObjList& members, int nDivisions) {
    int nLength = 0;
    bool bFirst = true;
    for (const auto& pMember : members) {
        if (pMember->nType != kObjNote) continue;
        const auto& note = static_cast<const CNoteObj&>(*pMember);
        if (bFirst) nLength = GetTimeAdvance(note, nDivisions);
        WriteNote(w, note, nDivisions, !bFirst);
        bFirst = false;
    }
    return nLength;
}

void XMLSaver::WriteRestChord(XMLWriter& w, const CRestCMObj& chord, int nDivisions) {
    const int nMix = GetVoiceMix(chord.vecMembers);
    if (nMix == 1 || nMix == 2) {
        WriteRestChordParts(w, chord, nMix, nDivisions);
        return;
    }
    WriteRest(w, chord, nDivisions, false);
    for (const auto& pMember : chord.vecMembers) {
        if (pMember->nType == kObjNote) {
            const auto& note = static_cast<const CNoteObj&>(*pMember);
            // The lower notes of a split rest chord are voice 2's alone.
            if (nMix == 3 && !IsUpperVoice(note)) {
                TrackNote(note);
                continue;
            }
            WriteNote(w, note, nDivisions, true);
        } else if (IsRest(*pMember)) {
            WriteRest(w, static_cast<const CRestObj&>(*pMember), nDivisions, false);
        }
    }
}

// The rest is one voice and the notes the other: the rest is the upper part when the notes are
// all lower (mix 2), the notes are when they are all upper (mix 1).
void XMLSaver::WriteRestChordParts(XMLWriter& w, const CRestCMObj& chord, int nMix,
                                   int nDivisions) {
    const bool bRestUpper = nMix == 2;
    if (nVoice != 0) {
        // First pass of a two-voice measure: the upper part; the second pass writes the other.
        if (bRestUpper) {
            WriteRest(w, chord, nDivisions, false);
            TrackMemberNotes(chord.vecMembers);
        } else {
            WriteMemberNotes(w, chord.vecMembers, nDivisions);
        }
        return;
    }

    // In a one-voice measure the two parts make a short two-voice stretch of their own, after
    // which the measure goes on where the upper part ends.
    int nUpper;
    if (bRestUpper) {
        WriteRest(w, chord, nDivisions, false);
        nUpper = GetDuration(chord, nDivisions);
    } else {
        nUpper = WriteMemberNotes(w, chord.vecMembers, nDivisions);
    }
    clock.Advance(nUpper);
    clock.BackToObjectStart(w);
    nVoice = 2;
    if (bRestUpper) {
        clock.Advance(WriteMemberNotes(w, chord.vecMembers, nDivisions));
    } else {
        WriteRest(w, chord, nDivisions, false);
        clock.Advance(GetDuration(chord, nDivisions));
    }
    clock.MoveToObjectEnd(w, nUpper, nVoice);
    nVoice = 0;
}

int XMLSaver::GetRestChordAdvance(const CRestCMObj& chord, int nDivisions) {
    const int nMix = GetVoiceMix(chord.vecMembers);
    if (nMix == 2) return GetDuration(chord, nDivisions);
    if (nMix == 1) {
        for (const auto& pMember : chord.vecMembers)
            if (pMember->nType == kObjNote)
                return GetTimeAdvance(static_cast<const CNoteObj&>(*pMember), nDivisions);
    }
    return GetChordDuration(chord.vecMembers, nDivisions);
}

// A rest chord member counts by its rest; plain rest members do not count.
int XMLSaver::GetChordDuration(const ObjList& members, int nDivisions) {
    const int nMix = GetVoiceMix(members);
    for (const auto& pMember : members) {
        if (pMember->nType == kObjNote) {
            const auto& note = static_cast<const CNoteObj&>(*pMember);
            if (nMix != 3 || IsUpperVoice(note)) return GetTimeAdvance(note, nDivisions);
        } else if (pMember->nType == kObjRestCM) {
            return GetDuration(static_cast<const CRestObj&>(*pMember), nDivisions);
        }
    }
    return 0;
}

int XMLSaver::GetVoice1Advance(const CObj& obj, int nDivisions, bool bTwoVoices) {
    switch (obj.nType) {
    case kObjNote: {
        const auto& note = static_cast<const CNoteObj&>(obj);
        return !bTwoVoices || IsUpperVoice(note) ? GetTimeAdvance(note, nDivisions) : 0;
    }
    case kObjRest: return GetDuration(static_cast<const CRestObj&>(obj), nDivisions);
    case kObjNoteCM:
        return GetChordDuration(static_cast<const CNoteCMObj&>(obj).vecMembers, nDivisions);
    case kObjRestCM: return GetRestChordAdvance(static_cast<const CRestCMObj&>(obj), nDivisions);
    default: return 0;
    }
}

void XMLSaver::WriteLowerNotes(XMLWriter& w, const ObjList& members, int nDivisions) {
    bool bFirst = true;
    for (const auto& pMember : members) {
        if (pMember->nType != kObjNote) continue;
        const auto& note = static_cast<const CNoteObj&>(*pMember);
        if (IsUpperVoice(note)) {
            TrackNote(note);
            continue;
        }
        WriteNote(w, note, nDivisions, !bFirst);
        if (bFirst) clock.Advance(GetTimeAdvance(note, nDivisions));
        bFirst = false;
    }
}

// measure/backup, then voice 2 of the measure from its first note to its barline. Voice 2 is
// held back by what voice 1 holds at the same time: its rests and the chords it has alone.
void XMLSaver::WriteLayer(XMLWriter& w, const CStaff& staff, int nDivisions, int nStart) {
    clock.StartVoice2(w);
    pitch = layerPitch;
    pitch.ResetAlterations();
    nVoice = 2;

    const ObjList& objs = staff.vecObjs;
    // The pass runs to the barline; an ending object inside the measure does not end it.
    for (size_t j = nStart < 0 ? 0 : static_cast<size_t>(nStart); j < objs.size(); ++j) {
        const CObj& obj = *objs[j];
        if (obj.nType == kObjBarLine) break;
        const int nAdvance = GetVoice1Advance(obj, nDivisions, true);
        const ObjList* pMembers = nullptr;
        switch (obj.nType) {
        // Voice 2 sounds under the clef and key where it stands, as voice 1 did.
        case kObjClef: SetClefShift(static_cast<const CClefObj&>(obj)); break;
        case kObjKeySig: SetKeyAlterations(static_cast<const CKeySigObj&>(obj)); break;
        case kObjNote: {
            const auto& note = static_cast<const CNoteObj&>(obj);
            if (IsUpperVoice(note)) {
                TrackNote(note);
                break;
            }
            clock.CatchUpVoice2(w, nVoice);
            marks.bBreathMark = FindBreathMark(objs, j + 1);
            // The syllables belong to voice 1.
            WriteNote(w, note, nDivisions, false);
            clock.Advance(GetTimeAdvance(note, nDivisions));
            break;
        }
        case kObjRest: clock.HoldVoice2(nAdvance); break;
        case kObjNoteCM: pMembers = &static_cast<const CNoteCMObj&>(obj).vecMembers; break;
        case kObjRestCM: {
            const auto& chord = static_cast<const CRestCMObj&>(obj);
            const int nMix = GetVoiceMix(chord.vecMembers);
            if (nMix != 1 && nMix != 2) {
                pMembers = &chord.vecMembers;
                break;
            }
            // Written as two parts: voice 1 had the upper one, this voice has the other.
            clock.HoldVoice2(0);
            clock.CatchUpVoice2(w, nVoice);
            if (nMix == 2) {
                clock.Advance(WriteMemberNotes(w, chord.vecMembers, nDivisions));
            } else {
                TrackMemberNotes(chord.vecMembers);
                WriteRest(w, chord, nDivisions, false);
                clock.Advance(GetDuration(chord, nDivisions));
            }
            break;
        }
        default: break;
        }
        if (pMembers && !pMembers->empty()) {
            if (GetVoiceMix(*pMembers) == 3) {
                // The lower notes start where the chord stands.
                clock.HoldVoice2(0);
                clock.CatchUpVoice2(w, nVoice);
                WriteLowerNotes(w, *pMembers, nDivisions);
            } else {
                // Voice 1's alone: voice 2 waits for it; its first member is tracked.
                const CObj& first = *pMembers->front();
                if (first.nType == kObjNote) TrackNote(static_cast<const CNoteObj&>(first));
                clock.HoldVoice2(nAdvance);
            }
        }
        clock.AdvanceVoice1(nAdvance);
    }
    clock.CatchUpVoice2(w, nVoice);
}
