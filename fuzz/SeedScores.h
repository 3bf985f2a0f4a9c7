#pragma once
// A small set of realistic scores, built byte for byte with the test score builder: every file
// version, every object type, lyrics, chords and two voices, plain and in containers. They seed
// the fuzzer and are the starting points of the damaged-file sweeps.

#include "ScoreBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace seeds {

struct Sample {
    std::string strName;
    sb::Bytes bytes;
};

inline std::string VersionName(uint16_t nVersion) {
    return std::to_string(nVersion >> 8) + "." + std::to_string(nVersion & 0xFF);
}

// A sung melody over a bass line with chords; the melody holds one object of every type.
inline sb::Score Song(uint16_t nVersion, int nLyricLines = 1) {
    using sb::Note;
    sb::Score score(nVersion);
    score.Title("Robust Song").Author("Test & Co").Lyricist("Words <by> us");
    score.Copyright("Free", "to use").Comment("for damage tests");

    sb::Staff& melody = score.AddStaff("Voice");
    melody.Label("Vox").Inst("Voice").Group("Upper").Patch(52).Channel(0);
    for (int i = 0; i < nLyricLines; ++i) {
        if (i == 0)
            melody.Lyrics({"Sing", "a", "song", "of", "morn", "-ing", "light"});
        else
            melody.Lyrics({"verse", std::to_string(i + 1), "goes", "on"});
    }
    melody.Clef(0).Key(0, 0x24).Time(3, 2).Tempo(-10, 0, 96, 2, "Moderato");
    melody.Instrument({52, 0, 0, 0, 0, 0, 0, 0}, "Choir").Dynamic(8, 0, 4, 90, 100);
    melody.Note(Note::Quarter(2).Slur(1)).Note(Note::Quarter(1).Slur(2)).Note(Note::Quarter(0));
    melody.Bar().Pedal(8, 0, 1).FlowDir(-8, 1, 3).MPC(-6, 0, sb::Bytes(4, 1));
    melody.Note(Note::Eighth(-1).Beam(1).Staccato()).Note(Note::Eighth(-2).Beam(2).Sharp());
    melody.Note(Note::Quarter(-3).Triplet(1).TieStart())
        .Note(Note::Quarter(-3).Triplet(2).TieEnd())
        .Note(Note::Quarter(-2).Triplet(3).Accent());
    melody.Bar(6).TempVar(-9, 0, 1, 4).DynVar(9, 0, 2).Perform(-9, 0, 3);
    melody.Rest(Note::Half().Offset(2)).Note(Note::Quarter(0).Tenuto().Flat()).Bar();
    melody.Ending(0x01).Note(Note::Half(1).Dot()).Rest(Note::Quarter()).Bar(7);
    melody.Ending(0x02).Text(-11, "rit.", 1, 2).Note(Note::Eighth(2).Grace());
    melody.Note(Note::Half(2).Dot().StemLen(9)).Pedal(8, 0, 0);

    sb::Staff& bass = score.AddStaff("Bass");
    bass.Patch(32).Channel(1).EndingBar(2);
    bass.Clef(1, 0).Key(0, 0x24).Time(3, 2);
    bass.Note(Note::Half(4)).Chord(Note::Quarter(0), {Note::Quarter(2), Note::Quarter(0)});
    bass.Bar();
    // The chord's stems point both ways: two voices in this measure.
    bass.Chord(Note::Half(-3), {Note::Half(-3).Stem(1), Note::Half(4).Stem(2)});
    bass.Note(Note::Quarter(-1).Stem(1));
    bass.Bar(6).RestChord(Note::Quarter(), {Note::Quarter(1), Note::Quarter(3)});
    bass.Note(Note::Half(2).DoubleSharp()).Bar();
    bass.Ending(0x01).Note(Note::Half(3).DoubleFlat()).Note(Note::Quarter(0).Natural()).Bar(7);
    bass.Ending(0x02).Note(Note::Whole(0).DoubleDot()).Rest(Note::Sixteenth());
    bass.Note(Note::ThirtySecond(1)).Note(Note::SixtyFourth(2));
    return score;
}

// A score of nStaves identical staves, each holding the most objects a staff can count, all of
// them empty texts: a few bytes each in the file, much more in memory. Given as the bytes before
// the first staff and the bytes of one staff, so that a large flood can be compressed without
// being held whole.
struct Flood {
    sb::Bytes prefix;
    sb::Bytes staff;
    int nStaves = 0;
    sb::Bytes Plain() const {
        sb::Bytes bytes = prefix;
        for (int i = 0; i < nStaves; ++i) bytes.insert(bytes.end(), staff.begin(), staff.end());
        return bytes;
    }
};

inline Flood TextFlood(int nStaves) {
    sb::Score score(sb::V200);
    score.StaffCount(static_cast<int16_t>(nStaves));
    sb::Staff& staff = score.AddStaff("S");
    for (int i = 0; i < 32767; ++i) staff.Text(0, "");
    sb::Layout layout;
    const sb::Bytes bytes = score.Build(&layout);
    const size_t nStart = layout.staves[0].start;
    return {sb::Bytes(bytes.begin(), bytes.begin() + static_cast<long>(nStart)),
            sb::Bytes(bytes.begin() + static_cast<long>(nStart), bytes.end()), nStaves};
}

// nTexts text marks of 65,000 letters each, each before a note: the most text a score can hold
// per byte of the file.
inline sb::Bytes LongTexts(int nTexts) {
    sb::Score score(sb::V200);
    sb::Staff& staff = score.AddStaff("S");
    for (int i = 0; i < nTexts; ++i)
        staff.Text(0, std::string(65000, static_cast<char>('a' + i % 26)))
            .Note(sb::Note::Quarter());
    return score.Build();
}

// The song compressed, with one byte of its deflate data damaged: the stream fails its check.
inline sb::Bytes DamagedCompressedSong() {
    sb::Bytes zlib = sb::Zlib(Song(sb::V200).Build());
    zlib[zlib.size() / 2] ^= 0x20;
    return sb::Container(zlib);
}

// A dozen seeds: the song in every version, plain and compressed, a nested container, many lyric
// lines, the 1.70 font-table variant, an empty score, a damaged compressed song and a small flood
// of texts.
inline std::vector<Sample> All() {
    std::vector<Sample> vec;
    for (uint16_t nVersion : sb::kVersions)
        vec.push_back({"song-" + VersionName(nVersion), Song(nVersion).Build()});
    vec.push_back({"song-2.0-compressed", sb::Compress(Song(sb::V200).Build())});
    vec.push_back({"song-1.30-compressed", sb::Compress(Song(sb::V130).Build())});
    vec.push_back({"song-1.75-nested", sb::Compress(sb::Compress(Song(sb::V175).Build()))});
    vec.push_back({"song-2.1-lyrics8", Song(sb::V201, 8).Build()});
    vec.push_back({"song-1.70-fonts12", Song(sb::V170).Fonts12().Build()});
    vec.push_back({"empty-1.55", sb::Score(sb::V155).Build()});
    vec.push_back({"song-2.0-compressed-damaged", DamagedCompressedSong()});
    // 65,534 tiny texts in 184 bytes, compressed twice. A flood past the memory budget takes
    // seconds under the fuzzer's instrumentation, too long for its time limit.
    vec.push_back({"text-flood-nested", sb::Compress(sb::Compress(TextFlood(2).Plain()))});
    return vec;
}

} // namespace seeds
