// Chords, rest chords and the second voice of a measure whose chords point their stems both ways.

#include "model/NoteBits.h"
#include "model/Staff.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

#include <climits>
#include <cstdint>

namespace {

// Rest chords and the second voice take no syllables.
const SyllableLines kNoSyllables;

inline bool IsRest(const CObj& obj) {
    return obj.nType == kObjRest || obj.nType == kObjRestCM;
}

int ClampToInt(int64_t n) {
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

} // namespace

int XMLSaver::AddTime(int nA, int nB) {
    return ClampToInt(static_cast<int64_t>(nA) + nB);
}

bool XMLSaver::IsUpperVoice(const CNoteObj& note) {
    return IsStemUpForVoice(note);
}

int XMLSaver::GetVoiceMix(const ObjList& members) {
    int nMix = 0;
    for (const auto& pMember : members)
        if (pMember->nType == kObjNote)
            nMix |= IsUpperVoice(static_cast<const CNoteObj&>(*pMember)) ? 1 : 2;
    return nMix;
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
                          const SyllableLines& lines, int& nLyricIndex) {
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
            if (bFirst) {
                WriteNote(w, note, nDivisions, lines, nLyricIndex, false);
                bFirst = false;
            } else {
                int nNoSyllable = -1;
                WriteNote(w, note, nDivisions, lines, nNoSyllable, true);
            }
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
        int nNoSyllable = -1;
        WriteNote(w, note, nDivisions, kNoSyllables, nNoSyllable, !bFirst);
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
            int nNoSyllable = -1;
            WriteNote(w, static_cast<const CNoteObj&>(*pMember), nDivisions, kNoSyllables,
                      nNoSyllable, true);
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
    WriteBackup(w, nUpper);
    nVoice = 2;
    int nLower;
    if (bRestUpper) {
        nLower = WriteMemberNotes(w, chord.vecMembers, nDivisions);
    } else {
        WriteRest(w, chord, nDivisions, false);
        nLower = GetDuration(chord, nDivisions);
    }
    const int64_t nDiff = static_cast<int64_t>(nLower) - nUpper;
    if (nDiff > 0)
        WriteBackup(w, ClampToInt(nDiff));
    else if (nDiff < 0)
        WriteForward(w, ClampToInt(-nDiff));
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

// measure/backup, then voice 2 of the measure from its first note to its barline.
void XMLSaver::WriteLayer(XMLWriter& w, const CStaff& staff, int nDivisions, int nStart,
                          int nLength) {
    WriteBackup(w, nLength);
    ResetAlterations();
    int nPending = 0;
    nVoice = 2;

    auto Forward = [&]() {
        if (nPending != 0) WriteForward(w, nPending);
        nPending = 0;
    };
    auto WriteLower = [&](const CNoteObj& note) {
        Forward();
        int nNoSyllable = -1;
        WriteNote(w, note, nDivisions, staff.vecSyllables, nNoSyllable, false);
    };
    // An unsplit chord is voice 1's: voice 2 waits for its first member.
    auto WaitForFirst = [&](const ObjList& members) {
        if (members.empty()) return;
        const CObj& first = *members.front();
        if (first.nType == kObjNote) {
            const auto& note = static_cast<const CNoteObj&>(first);
            TrackNote(note);
            nPending = AddTime(nPending, GetTimeAdvance(note, nDivisions));
        } else if (IsRest(first)) {
            nPending =
                AddTime(nPending, GetDuration(static_cast<const CRestObj&>(first), nDivisions));
        }
    };
    auto WriteSplit = [&](const ObjList& members) {
        for (const auto& pMember : members) {
            if (pMember->nType != kObjNote) continue;
            const auto& note = static_cast<const CNoteObj&>(*pMember);
            if (IsUpperVoice(note))
                TrackNote(note);
            else
                WriteLower(note);
        }
    };

    const ObjList& objs = staff.vecObjs;
    // The pass runs to the barline; an ending object inside the measure does not end it.
    for (size_t j = nStart < 0 ? 0 : static_cast<size_t>(nStart); j < objs.size(); ++j) {
        const CObj& obj = *objs[j];
        if (obj.nType == kObjBarLine) break;
        switch (obj.nType) {
        case kObjNote: {
            const auto& note = static_cast<const CNoteObj&>(obj);
            if (IsUpperVoice(note))
                TrackNote(note);
            else
                WriteLower(note);
            break;
        }
        case kObjRest:
            nPending =
                AddTime(nPending, GetDuration(static_cast<const CRestObj&>(obj), nDivisions));
            break;
        case kObjNoteCM: {
            const ObjList& members = static_cast<const CNoteCMObj&>(obj).vecMembers;
            if (GetVoiceMix(members) == 3)
                WriteSplit(members);
            else
                WaitForFirst(members);
            break;
        }
        case kObjRestCM: {
            const auto& chord = static_cast<const CRestCMObj&>(obj);
            const int nMix = GetVoiceMix(chord.vecMembers);
            if (nMix == 3) {
                WriteSplit(chord.vecMembers);
            } else if (nMix == 2) {
                // The rest was voice 1's; the notes are this voice's.
                Forward();
                WriteMemberNotes(w, chord.vecMembers, nDivisions);
            } else if (nMix == 1) {
                TrackMemberNotes(chord.vecMembers);
                Forward();
                WriteRest(w, chord, nDivisions, false);
            } else {
                WaitForFirst(chord.vecMembers);
            }
            break;
        }
        default: break;
        }
    }
    Forward();
}

// measure/forward in the voice being written.
void XMLSaver::WriteForward(XMLWriter& w, int nDuration) {
    w.StartElement("forward");
    w.IntElement("duration", nDuration);
    w.IntElement("voice", nVoice);
    w.EndElement();
}

// measure/backup
void XMLSaver::WriteBackup(XMLWriter& w, int nDuration) {
    w.StartElement("backup");
    w.IntElement("duration", nDuration);
    w.EndElement();
}
