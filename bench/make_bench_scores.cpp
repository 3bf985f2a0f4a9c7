// Writes the benchmark scores with the score builder of the tests:
//   DIR/large.nwc    a 32-staff 2.01 score of more than 400,000 staff objects (16 sung staves with
//                    lyrics on every note, 16 instrumental ones), plain
//   DIR/large_z.nwc  the same score in the compressed container
//   DIR/chords.nwc   a score with as many staff objects, half of its notes three-note chords
//   DIR/medium.nwc   the same kind of score with a tenth of the measures, for profiling
//   DIR/batch/s0000.nwc ... s0999.nwc  1,000 two-staff scores of about 200 objects each, in all
//                    seven file versions, the 2.00 and 2.01 ones partly compressed
//   DIR/scores.txt   one line per set: name, files, staff objects, chord members, input bytes
// Everything comes from a fixed seed, so two runs write the same bytes.
// Usage: make_bench_scores DIR

#include "ScoreBuilder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using sb::Note;

namespace {

// Our own generator and range mapping: the standard distributions differ between libraries, and
// the scores must not.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Percent(int p) { return Below(100) < p; }

private:
    uint64_t state_;
};

// What happens at a barline, the same on every staff so that the staves share one form.
struct BarPlan {
    uint8_t style = 0;
    uint8_t repeatCount = 0;
    uint8_t endings = 0; // ending object after the barline (0: none)
    bool keyChange = false;
    bool tempo = false;
};

// Blocks of 40 measures: a master repeat with first and second ending, a local repeat, double
// bars and section closes; a key change every 200 measures.
std::vector<BarPlan> MakeForm(int nMeasures) {
    std::vector<BarPlan> form(nMeasures);
    for (int m = 0; m < nMeasures; ++m) {
        BarPlan& b = form[m]; // the barline that ends measure m
        switch (m % 40) {
        case 39: b.style = 6; break; // master repeat open for the next block
        case 35: b.endings = 0x01; break;
        case 36:
            b.style = 7;
            b.endings = 0x02;
            break;
        case 38: b.style = 3; break;
        case 15: b.style = 1; break;
        case 19: b.style = 4; break;
        case 26:
            b.style = 5;
            b.repeatCount = static_cast<uint8_t>(m % 80 == 26 ? 2 : 3);
            break;
        default: break;
        }
        b.keyChange = m % 200 == 199;
        b.tempo = m % 40 == 39;
    }
    return form;
}

constexpr uint8_t kQuarter = 2, kHalf = 1, kWhole = 0, kEighth = 3, kSixteenth = 4;

const char* const kSyllables[] = {"la", "lu", "mi", "no", "ra", "so", "ta",  "ve",  "di",
                                  "ka", "be", "su", "ri", "a",  "o",  "sol", "mar", "ten"};
const char* const kTexts[] = {
    "dolce",      "cresc.",       "a tempo", "rit.", "Solo", "tutti", "cantabile & legato",
    "sotto voce", "pi\xF9 mosso", "<espr.>"};
const char* const kTempoTexts[] = {"", "", "Allegro", "Andante", "Moderato"};

// Writes one staff measure by measure in a realistic mix. Sung staves have fewer, longer notes
// (and a syllable on each); instrumental ones add beamed runs, triplets, chords and split chords.
class StaffWriter {
public:
    StaffWriter(sb::Staff& staff, Rng& rng, bool bSung, int nLow, int nHigh, bool bChords = false)
        : s_(staff), rng_(rng), bSung_(bSung), bChords_(bChords), nLow_(nLow), nHigh_(nHigh) {}

    void Begin(int16_t nClef, uint8_t btSharps, bool bTempo) {
        s_.Clef(nClef).Key(0, btSharps).Time(4, 2);
        if (bTempo) s_.Tempo(-10, 0, 96, 2, "Allegro moderato");
        s_.Dynamic(8, 0, static_cast<uint8_t>(rng_.Range(2, 5)));
    }

    void Bar(const BarPlan& b, bool bTempoStaff, int nMeasure) {
        s_.Bar(b.style, b.repeatCount);
        if (b.endings) s_.Ending(b.endings);
        if (b.keyChange) {
            static const uint8_t kKeys[] = {0x00, 0x20, 0x24, 0x00, 0x20};
            const uint8_t k = kKeys[(nMeasure / 200) % 5];
            if (k == 0 && (nMeasure / 200) % 2)
                s_.Key(0x02, 0); // B flat
            else
                s_.Key(0, k);
        }
        if (b.tempo && bTempoStaff)
            s_.Tempo(-10, 0, static_cast<int16_t>(rng_.Range(60, 144)),
                     static_cast<uint8_t>(rng_.Below(4) == 0 ? 3 : 2), kTempoTexts[rng_.Below(5)]);
    }

    void Measure(bool bPedal) {
        if (rng_.Percent(15)) s_.Dynamic(8, 0, static_cast<uint8_t>(rng_.Below(8)));
        if (rng_.Percent(5)) s_.Text(-9, kTexts[rng_.Below(10)]);
        if (bPedal) s_.Pedal(10, 0, 1);
        if (bSung_)
            SungMeasure();
        else if (bChords_)
            ChordMeasure();
        else
            PlayedMeasure();
        if (bPedal) s_.Pedal(10, 0, 0);
    }

    int Syllables() const { return nSyllables_; }

private:
    int Pos() { return rng_.Range(nLow_, nHigh_); }

    // A note with the occasional accidental and articulation; the first note of a measure ends a
    // tie from the measure before.
    Note Pitched(uint8_t dur, std::optional<int> pos = {}) {
        Note n = Note::Of(dur, static_cast<int8_t>(pos.value_or(Pos())));
        if (tiePos_) {
            n.pos = static_cast<int8_t>(*tiePos_);
            n.TieEnd();
            tiePos_.reset();
        } else if (rng_.Percent(12)) {
            n.Accidental(rng_.Below(3)); // sharp, flat, natural
        }
        const int a = rng_.Below(40);
        if (a == 0) n.Staccato();
        if (a == 1) n.Accent();
        if (a == 2) n.Tenuto();
        return n;
    }

    void Put(const Note& n) {
        s_.Note(n);
        ++nSyllables_;
    }
    void PutChord(const Note& head, const std::vector<Note>& members) {
        s_.Chord(head, members);
        ++nSyllables_;
    }
    void Rest(uint8_t dur) { s_.Rest(Note::Of(dur)); }

    // The last note of a measure may tie over into the next.
    void Last(Note n) {
        if (!(n.attr4 & 0x08) && rng_.Percent(8)) {
            n.TieStart();
            tiePos_ = n.pos;
        }
        Put(n);
    }

    // Eighths or sixteenths under one beam, the first and last optionally slurred.
    void Run(uint8_t dur, int nCount, bool bSlur) {
        for (int i = 0; i < nCount; ++i) {
            Note n = Pitched(dur);
            n.Beam(i == 0 ? 1 : i == nCount - 1 ? 2 : 3);
            if (bSlur && i == 0) n.Slur(1);
            if (bSlur && i == nCount - 1) n.Slur(2);
            Put(n);
        }
    }

    void SungMeasure() {
        switch (tiePos_ ? rng_.Below(6) : rng_.Below(8)) {
        case 0: // four quarters, the middle two slurred
            Put(Pitched(kQuarter));
            Put(Pitched(kQuarter).Slur(1));
            Put(Pitched(kQuarter).Slur(2));
            Last(Pitched(kQuarter));
            break;
        case 1:
            Put(Pitched(kHalf));
            Put(Pitched(kQuarter));
            Last(Pitched(kQuarter));
            break;
        case 2: {
            Note n = Pitched(kQuarter);
            Put(n.Dot());
            Put(Pitched(kEighth));
            Last(Pitched(kHalf));
            break;
        }
        case 3: // beamed eighths under a slur
            Run(kEighth, 2, true);
            Put(Pitched(kQuarter));
            Put(Pitched(kQuarter));
            Last(Pitched(kQuarter));
            break;
        case 4: Last(Pitched(kWhole)); break;
        case 5:
            Run(kEighth, 4, false);
            Last(Pitched(kHalf));
            break;
        case 6: // starts with a rest: never after a tie
            Rest(kQuarter);
            Put(Pitched(kQuarter));
            Put(Pitched(kQuarter));
            Last(Pitched(kQuarter));
            break;
        default:
            Rest(kHalf);
            Put(Pitched(kQuarter));
            Put(Pitched(kQuarter));
            break;
        }
    }

    std::vector<Note> ChordNotes(uint8_t dur, int nNotes, int nStem) {
        std::vector<Note> v;
        int p = rng_.Range(nLow_ + 4, nHigh_);
        for (int i = 0; i < nNotes; ++i, p -= 2) {
            Note n = Note::Of(dur, static_cast<int8_t>(p));
            if (nStem) n.Stem(nStem);
            if (rng_.Percent(6)) n.Accidental(rng_.Below(3));
            v.push_back(n);
        }
        return v;
    }

    void Chord(uint8_t dur, int nNotes) {
        std::vector<Note> v = ChordNotes(dur, nNotes, 0);
        PutChord(v.back(), v);
    }

    // Upper notes with stems up, lower ones with stems down: the measure is written in two voices.
    void SplitChord(uint8_t dur) {
        const int p = rng_.Range(nLow_, nHigh_ - 4);
        Note up = Note::Of(dur, static_cast<int8_t>(p)).Stem(1);
        Note up2 = Note::Of(dur, static_cast<int8_t>(p + 2)).Stem(1);
        Note down = Note::Of(dur, static_cast<int8_t>(p + 5)).Stem(2);
        if (rng_.Percent(10)) down.Flat();
        PutChord(up, {up, up2, down});
    }

    void PlayedMeasure() {
        switch (tiePos_ ? rng_.Below(7) : rng_.Below(9)) {
        case 0: // two beamed groups of four eighths
            Run(kEighth, 4, rng_.Percent(50));
            Run(kEighth, 4, false);
            break;
        case 1: // block chords
            Put(Pitched(kQuarter));
            Chord(kQuarter, 3);
            Chord(kQuarter, 3);
            Chord(kQuarter, 4);
            break;
        case 2: // two voices: a split chord, then upper and lower notes
            Put(Pitched(kQuarter));
            SplitChord(kQuarter);
            Put(Note::Of(kQuarter, static_cast<int8_t>(nLow_)).Stem(1));
            Put(Note::Of(kHalf, static_cast<int8_t>(nHigh_)).Stem(2));
            Put(Note::Of(kQuarter, static_cast<int8_t>(nLow_ + 1)).Stem(1));
            break;
        case 3: { // eighth triplet, quarter, half
            for (int i = 0; i < 3; ++i) {
                Note n = Pitched(kEighth);
                n.Triplet(i + 1).Beam(i == 0 ? 1 : i == 2 ? 2 : 3);
                Put(n);
            }
            Put(Pitched(kQuarter));
            Last(Pitched(kHalf));
            break;
        }
        case 4: // sixteenths and eighths
            Run(kSixteenth, 4, true);
            Run(kEighth, 2, false);
            Last(Pitched(kHalf));
            break;
        case 5: {
            Note n = Pitched(kHalf);
            Put(n.Dot());
            Chord(kQuarter, 3);
            break;
        }
        case 6:
            Run(kEighth, 2, false);
            Run(kEighth, 2, false);
            Put(Pitched(kQuarter).Slur(1));
            Last(Pitched(kQuarter).Slur(2));
            break;
        case 7: // starts with rests: never after a tie
            Rest(kQuarter);
            Rest(kEighth);
            Put(Pitched(kEighth));
            Chord(kHalf, 3);
            break;
        default: // a rest chord and a second split chord
            s_.RestChord(Note::Of(kQuarter), ChordNotes(kQuarter, 2, 0));
            SplitChord(kHalf);
            Put(Pitched(kQuarter));
            break;
        }
    }

    // Every other note a three-note chord.
    void ChordMeasure() {
        switch (rng_.Below(3)) {
        case 0:
            Put(Pitched(kQuarter));
            Chord(kQuarter, 3);
            Put(Pitched(kQuarter));
            Chord(kQuarter, 3);
            break;
        case 1:
            Run(kEighth, 2, false);
            Chord(kQuarter, 3);
            Chord(kHalf, 3);
            break;
        default:
            Chord(kHalf, 3);
            Last(Pitched(kHalf));
            break;
        }
    }

    sb::Staff& s_;
    Rng& rng_;
    bool bSung_;
    bool bChords_;
    int nLow_, nHigh_;
    std::optional<int> tiePos_;
    int nSyllables_ = 0;
};

// Words of one to three syllables; continuing syllables begin with "-".
std::vector<std::string> MakeSyllables(Rng& rng, int n) {
    std::vector<std::string> v;
    v.reserve(n);
    while (static_cast<int>(v.size()) < n) {
        const int nWord = rng.Range(1, 3);
        for (int i = 0; i < nWord && static_cast<int>(v.size()) < n; ++i) {
            const std::string syl = kSyllables[rng.Below(18)];
            v.push_back(i == 0 ? syl : "-" + syl);
        }
    }
    return v;
}

struct Counts {
    long nObjects = 0; // staff objects (the staves' object lists)
    long nMembers = 0; // chord members on top
    long nBytes = 0;
    long nMaxStaff = 0; // largest object list and lyric block, against their 15-bit limits
    long nMaxLyric = 0;
    void Add(const sb::Staff& s) {
        nMaxStaff = std::max<long>(nMaxStaff, s.Count());
        nObjects += s.Count();
        nMembers += static_cast<long>(s.Starts().size()) - s.Count();
    }
};

// Sung staff: treble or bass clef with a voice range; lyric line on every note.
// Played staff: a wider range, the lower ones in the bass clef.
void WriteStaves(sb::Score& score, Rng& rng, int nSung, int nPlayed, int nMeasures,
                 const std::vector<BarPlan>& form, Counts& counts, bool bChords = false) {
    static const uint8_t kPatches[] = {0, 24, 40, 41, 42, 56, 60, 68, 71, 73};
    for (int i = 0; i < nSung + nPlayed; ++i) {
        const bool bSung = i < nSung;
        const bool bBass = bSung ? i % 4 == 3 : i % 3 == 2;
        sb::Staff& staff =
            score.AddStaff((bSung ? "Voice " : "Instrument ") + std::to_string(i + 1));
        staff.Label(bSung ? "V" + std::to_string(i + 1) : "I" + std::to_string(i + 1));
        staff.Group(bSung ? "Choir" : "Orchestra");
        staff.Channel(static_cast<uint8_t>(i % 16 == 9 ? 10 : i % 16));
        staff.Patch(bSung ? 52 : kPatches[i % 10]);
        const bool bPedal = !bSung && i % 8 == 0;
        StaffWriter w(staff, rng, bSung, bSung ? -4 : -6, bSung ? 4 : 8, bChords);
        w.Begin(static_cast<int16_t>(bBass ? 1 : 0), 0x20, i == 0);
        for (int m = 0; m < nMeasures; ++m) {
            if (m > 0) w.Bar(form[m - 1], i == 0 || i == nSung, m);
            w.Measure(bPedal && m % 4 == 0);
        }
        if (bSung) {
            const std::vector<std::string> syl = MakeSyllables(rng, w.Syllables());
            size_t nBlock = 4;
            for (const std::string& s : syl) nBlock += s.size() + 1;
            // The block size is read as a signed word.
            if (nBlock > 32767) throw std::runtime_error("lyric block too large");
            counts.nMaxLyric = std::max<long>(counts.nMaxLyric, static_cast<long>(nBlock));
            staff.Lyrics(syl);
        }
        if (staff.Count() + 2 > 32767) throw std::runtime_error("too many objects on a staff");
        counts.Add(staff);
    }
}

sb::Bytes LargeScore(int nMeasures, Counts& counts) {
    Rng rng(20240611);
    sb::Score score(sb::V201);
    score.Title("Benchmark Oratorio").Author("staveport bench").Lyricist("nobody");
    score.Copyright("Generated score", "for measurements only").Comment("32 staves");
    WriteStaves(score, rng, 16, 16, nMeasures, MakeForm(nMeasures), counts);
    return score.Build();
}

// As many staff objects as the large score, played staves only, half of the notes chords.
sb::Bytes ChordScore(int nMeasures, Counts& counts) {
    Rng rng(20240612);
    sb::Score score(sb::V201);
    score.Title("Benchmark Chorale").Author("staveport bench");
    WriteStaves(score, rng, 0, 32, nMeasures, MakeForm(nMeasures), counts, true);
    return score.Build();
}

sb::Bytes SmallScore(int nIndex, Counts& counts, bool& bCompress) {
    constexpr int kMeasures = 18;
    Rng rng(1000003ull * static_cast<uint64_t>(nIndex) + 17);
    const uint16_t nVersion = sb::kVersions[nIndex % sb::kVersions.size()];
    sb::Score score(nVersion);
    score.Title("Song " + std::to_string(nIndex)).Author("staveport bench");
    // The stretch of the form with a local repeat and a first ending.
    std::vector<BarPlan> form = MakeForm(40);
    form.erase(form.begin(), form.begin() + 22);
    WriteStaves(score, rng, 1, 1, kMeasures, form, counts);
    bCompress = nVersion >= sb::V200 && nIndex % 2 == 0;
    return score.Build();
}

void MakeDir(const std::string& strPath) {
    if (mkdir(strPath.c_str(), 0777) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + strPath);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bench_scores DIR\n");
        return 2;
    }
    try {
        const std::string strDir = argv[1];
        MakeDir(strDir);
        MakeDir(strDir + "/batch");

        Counts large;
        const sb::Bytes plain = LargeScore(2400, large);
        const sb::Bytes packed = sb::Compress(plain);
        sb::WriteFile(strDir + "/large.nwc", plain);
        sb::WriteFile(strDir + "/large_z.nwc", packed);

        Counts chords;
        const sb::Bytes chordBytes = ChordScore(2840, chords);
        sb::WriteFile(strDir + "/chords.nwc", chordBytes);

        Counts medium;
        const sb::Bytes mediumBytes = LargeScore(240, medium);
        medium.nBytes = static_cast<long>(mediumBytes.size());
        sb::WriteFile(strDir + "/medium.nwc", mediumBytes);

        Counts batch;
        for (int i = 0; i < 1000; ++i) {
            bool bCompress = false;
            sb::Bytes bytes = SmallScore(i, batch, bCompress);
            if (bCompress) bytes = sb::Compress(bytes);
            batch.nBytes += static_cast<long>(bytes.size());
            char szName[32];
            std::snprintf(szName, sizeof szName, "/batch/s%04d.nwc", i);
            sb::WriteFile(strDir + szName, bytes);
        }

        FILE* f = std::fopen((strDir + "/scores.txt").c_str(), "w");
        if (!f) throw std::runtime_error("cannot write scores.txt");
        std::fprintf(f, "large %d %ld %ld %zu\n", 1, large.nObjects, large.nMembers, plain.size());
        std::fprintf(f, "large_z %d %ld %ld %zu\n", 1, large.nObjects, large.nMembers,
                     packed.size());
        std::fprintf(f, "chords %d %ld %ld %zu\n", 1, chords.nObjects, chords.nMembers,
                     chordBytes.size());
        std::fprintf(f, "medium %d %ld %ld %ld\n", 1, medium.nObjects, medium.nMembers,
                     medium.nBytes);
        std::fprintf(f, "batch %d %ld %ld %ld\n", 1000, batch.nObjects, batch.nMembers,
                     batch.nBytes);
        std::fclose(f);
        std::printf("large: %ld staff objects (+%ld chord members), largest staff %ld objects, "
                    "largest lyric block %ld bytes\n",
                    large.nObjects, large.nMembers, large.nMaxStaff, large.nMaxLyric);
        std::printf("chords: %ld staff objects (+%ld chord members)\n", chords.nObjects,
                    chords.nMembers);
        std::printf("batch: %ld staff objects in 1000 scores (%.0f per score)\n", batch.nObjects,
                    batch.nObjects / 1000.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_bench_scores: %s\n", e.what());
        return 1;
    }
    return 0;
}
