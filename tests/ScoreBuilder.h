// Writes score files byte for byte from a readable description, for tests.
// Independent of the program's reader: a layout mistake in the reader shows up
// as a mismatch against files built here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace sb {

using Bytes = std::vector<uint8_t>;

// File format version words.
constexpr uint16_t V130 = 286, V150 = 306, V155 = 311, V170 = 326, V175 = 331, V200 = 512,
                   V201 = 513;
constexpr std::array<uint16_t, 7> kVersions = {V130, V150, V155, V170, V175, V200, V201};

// Object type codes.
enum ObjType : int16_t {
    kClef = 0,
    kKey = 1,
    kBar = 2,
    kEnding = 3,
    kInstrument = 4,
    kTime = 5,
    kTempo = 6,
    kDynamic = 7,
    kNote = 8,
    kRest = 9,
    kChord = 10,
    kPedal = 11,
    kFlowDir = 12,
    kMPC = 13,
    kTempVar = 14,
    kDynVar = 15,
    kPerform = 16,
    kText = 17,
    kRestChord = 18,
};

// The note record bytes; also used for rests and chord heads. Helpers name the bits
// so that tests never spell them out.
struct Note {
    uint8_t duration = 2; // bits 0-3: 0 whole ... 6 64th
    uint8_t data1 = 0;
    uint8_t attr2 = 0; // beam, triplet, stem, slur below
    uint8_t data3 = 0;
    uint8_t attr4 = 0; // dots, staccato, ties, accent
    uint8_t attr5 = 0; // slur, tenuto, grace, direction switches; rest offset up to 1.50
    int8_t pos = 0;
    uint8_t attr7 = 7;                // accidental (7: none), tie below, stem length present
    std::array<uint8_t, 4> oldTail{}; // notes write 2, chords 4 (files up to 1.70)
    uint8_t stemLength = 7;           // written from 2.00 on when attr7 bit 6 is set
    int16_t offset = 0;               // rest offset word (files from 1.55 on)

    static Note Of(uint8_t durationCode, int8_t pos = 0);
    static Note Whole(int8_t pos = 0) { return Of(0, pos); }
    static Note Half(int8_t pos = 0) { return Of(1, pos); }
    static Note Quarter(int8_t pos = 0) { return Of(2, pos); }
    static Note Eighth(int8_t pos = 0) { return Of(3, pos); }
    static Note Sixteenth(int8_t pos = 0) { return Of(4, pos); }
    static Note ThirtySecond(int8_t pos = 0) { return Of(5, pos); }
    static Note SixtyFourth(int8_t pos = 0) { return Of(6, pos); }

    Note& Beam(int v) { return Bits(attr2, 0x03, v); }    // 1 begin, 2 end, 3 continue
    Note& Triplet(int v) { return Bits(attr2, 0x0C, v); } // 1 first, 2 inside, 3 last
    Note& Stem(int v) { return Bits(attr2, 0x30, v); }    // 1 up, 2 down
    Note& DoubleDot() { return Set(attr4, 0x01); }
    Note& Staccato() { return Set(attr4, 0x02); }
    Note& Dot() { return Set(attr4, 0x04); }
    Note& TieEnd() { return Set(attr4, 0x08); }
    Note& TieStart() { return Set(attr4, 0x10); }
    Note& Accent() { return Set(attr4, 0x20); }
    Note& Slur(int v) { return Bits(attr5, 0x03, v); } // 1 start, 2 stop, 3 continue
    Note& Tenuto() { return Set(attr5, 0x04); }
    Note& Grace() { return Set(attr5, 0x20); }
    Note& TieDir(bool below);  // direction given, below or above
    Note& SlurDir(bool below); // direction given, below or above
    Note& Accidental(int code) { return Bits(attr7, 0x07, code); }
    Note& Sharp() { return Accidental(0); }
    Note& Flat() { return Accidental(1); }
    Note& Natural() { return Accidental(2); }
    Note& DoubleSharp() { return Accidental(3); }
    Note& DoubleFlat() { return Accidental(4); }
    Note& StemLen(uint8_t len); // sets attr7 bit 6 and the length byte
    Note& Offset(int16_t steps) {
        offset = steps;
        return *this;
    }

private:
    Note& Set(uint8_t& field, uint8_t mask);
    Note& Bits(uint8_t& field, uint8_t mask, int value);
};

// A run of object records in the layout of one version: a staff's object list or
// the members of a chord. Every method appends one complete record.
class Objs {
public:
    explicit Objs(uint16_t version, uint8_t filler = 0) : version_(version), filler_(filler) {}

    Objs& Common(uint8_t colorShowPrint); // common byte of the next record (1.70 on)
    Objs& Filler(uint8_t b);              // value of skipped bytes from here on

    Objs& Clef(int16_t clef, int16_t octaveShift = 0);
    Objs& Key(uint8_t flatBits, uint8_t sharpBits, uint8_t extra = 0, const Bytes& tail = {});
    Objs& Bar(uint8_t style = 0, uint8_t repeatCount = 0);
    Objs& Ending(uint8_t endings, uint8_t extra = 0);
    Objs& Instrument(const Bytes& inst = {}, const std::string& name = "", uint8_t extra = 0,
                     const Bytes& tail = {});
    Objs& Time(int16_t beats, uint16_t beatExp, int16_t style = 0);
    Objs& Tempo(int8_t pos, uint8_t placement, int16_t tempo, uint8_t base,
                const std::string& text = "");
    Objs& Dynamic(int8_t pos, uint8_t placement, uint8_t style, int16_t velocity = 0,
                  int16_t volume = 0);
    Objs& Note(const sb::Note& n);
    Objs& Rest(const sb::Note& r);
    // The member count defaults to the number of records in the member list.
    Objs& Chord(const sb::Note& head, const Objs& members, std::optional<int16_t> count = {});
    Objs& Chord(const sb::Note& head, const std::vector<sb::Note>& notes,
                std::optional<int16_t> count = {});
    Objs& RestChord(const sb::Note& rest, const Objs& members, std::optional<int16_t> count = {});
    Objs& RestChord(const sb::Note& rest, const std::vector<sb::Note>& notes,
                    std::optional<int16_t> count = {});
    Objs& Pedal(int8_t pos, uint8_t placement, uint8_t style);
    Objs& FlowDir(int8_t pos, uint8_t placement, int16_t style);
    Objs& MPC(int8_t pos, uint8_t placement, const Bytes& data = {});
    Objs& TempVar(int8_t pos, uint8_t placement, uint8_t style, uint8_t delay = 0);
    Objs& DynVar(int8_t pos, uint8_t placement, uint8_t style);
    Objs& Perform(int8_t pos, uint8_t placement, uint8_t style);
    // Before 1.70 the stored byte is (flags << 4) | font.
    Objs& Text(int8_t pos, const std::string& text, uint8_t flags = 0, uint8_t font = 0);
    // Type code, common byte (by version), then the body as given.
    Objs& Obj(int16_t type, const Bytes& body);
    // Arbitrary bytes; counted as one object record unless told otherwise.
    Objs& Raw(const Bytes& bytes, bool counted = true);

    Objs Members() const { return Objs(version_, filler_); }    // an empty list for chords
    Objs NoteMembers(const std::vector<sb::Note>& notes) const; // plain note members

    uint16_t Version() const { return version_; }
    const Bytes& Data() const { return data_; }
    // Offsets within Data() of every record, chord members included, in file order.
    const std::vector<size_t>& Starts() const { return starts_; }
    int Count() const { return count_; } // records at this level (members not counted)

protected:
    uint16_t version_;
    uint8_t filler_;

private:
    void Begin(int16_t type);
    void NoteBytes(const sb::Note& n);
    void RestBody(const sb::Note& r);
    void AppendMembers(const Objs& members, std::optional<int16_t> count);

    uint8_t common_ = 0;
    Bytes data_;
    std::vector<size_t> starts_;
    int count_ = 0;
};

// Staff header fields, named and laid out as in the 2.00 record; the builder writes
// the subset and order of the score's version.
struct StaffHeader {
    uint8_t btEndingBar = 0, btInfo1 = 0, btInfo2 = 0, btChannel = 0;
    uint8_t btInfo4 = 0, btInfo5 = 0, btInfo6 = 0, btInfo7 = 0;
    std::array<uint8_t, 3> btInfo8{};
    uint8_t btPatch = 0, btInfo12 = 0;
    std::array<uint8_t, 8> btInfo13{};
    uint16_t nInfo21 = 0, nInfo23 = 0, nInfo25 = 0;
    uint8_t btInfo27 = 0;
    uint16_t nInfo28 = 0, nInfo30 = 0, nInfo32 = 0, nInfo34 = 0;
    uint8_t btInfo36 = 0;
    uint16_t nInfo37 = 0;
    uint16_t nInfo41 = 0, nInfo43 = 0; // written only with lyrics, after 1.30
};

struct LyricLine {
    std::vector<std::string> syllables;
    uint16_t word1 = 0, word2 = 0;
    std::optional<uint16_t> size; // default: from word2 to the end of the padding; 0 writes
                                  // only the size word
    Bytes padding;                // after the terminating empty string
};

struct StaffLayout {
    size_t start = 0;            // staff name
    size_t record = 0;           // header record
    size_t lyrics = 0;           // first lyric block (where lyric messages point)
    size_t objectList = 0;       // the words before the object count (where list messages point)
    size_t end = 0;              // first byte after the staff
    std::vector<size_t> objects; // every object record, members included
};

struct Layout {
    size_t unknown2 = 0;   // the 8 bytes after the user texts
    size_t fontTable = 0;  // first font record (or what follows when there is none)
    size_t staffCount = 0; // the staff count word
    std::vector<StaffLayout> staves;
    std::vector<size_t> objects; // all object records of the file, in file order
};

class Staff : public Objs {
public:
    Staff(uint16_t version, std::string name) : Objs(version), strName(std::move(name)) {}

    std::string strName, strLabel, strInst, strGroup; // label and inst from 2.00 on
    StaffHeader header;
    std::vector<LyricLine> lyrics;
    std::optional<uint16_t> lyricCount;             // default: number of lines
    std::optional<std::vector<uint16_t>> listWords; // default: 2 zeros with lyrics, else 1
    std::optional<uint16_t> objCount;               // stored word; default: records (+2 after 1.50)

    Staff& Label(const std::string& s) { return Set(strLabel, s); }
    Staff& Inst(const std::string& s) { return Set(strInst, s); }
    Staff& Group(const std::string& s) { return Set(strGroup, s); }
    Staff& Channel(uint8_t c) { return Set(header.btChannel, c); }
    Staff& Patch(uint8_t p) { return Set(header.btPatch, p); }
    Staff& EndingBar(uint8_t b) { return Set(header.btEndingBar, b); }
    Staff& Lyrics(const std::vector<std::string>& syllables);
    Staff& Lyrics(const LyricLine& line) {
        lyrics.push_back(line);
        return *this;
    }
    Staff& LyricCount(uint16_t n) { return Set(lyricCount, n); }
    Staff& ListWords(const std::vector<uint16_t>& w) { return Set(listWords, w); }
    Staff& ObjCount(uint16_t stored) { return Set(objCount, stored); }

    void Write(Bytes& out, StaffLayout& layout) const;

private:
    template <class T, class V> Staff& Set(T& field, const V& value) {
        field = value;
        return *this;
    }
    void WriteRecord(Bytes& out, uint16_t numLyric) const;
};

struct Font {
    std::string strName = "Times New Roman";
    uint8_t btStyle = 0, btSize = 10, btFontInfo2 = 0, btFontInfo3 = 0;
};

// A whole score file. Fields carry the document's names; fields a version lacks are
// simply not written.
class Score {
public:
    explicit Score(uint16_t version);

    uint16_t nVersion;
    std::array<uint8_t, 4> btVersionInfo{};
    std::string strUser1, strUser2;
    std::array<uint8_t, 8> btUnknown2{};
    std::array<uint8_t, 2> abtAfterUnknown2{};
    std::string strTitle, strAuthor, strLyricist, strCopyright1, strCopyright2, strComment;
    uint8_t btExtendLastSystem = 'N', btIncreaseNoteSpacing = 'N';
    std::array<uint8_t, 5> btSpacingInfo{};
    uint8_t btMeasureNumbers = 0, btMeasureInfo = 0;
    int16_t nMeasureStart = 1;
    std::array<std::string, 4> strMargin{"1.00", "1.00", "1.00", "1.00"};
    std::array<uint8_t, 4> abtMarginEnd{' ', ' ', ' ', ' '}; // the byte after each margin word
    uint8_t btMirrorMargin = 0;
    std::array<uint8_t, 2> btMarginInfo{};
    std::array<uint8_t, 32> btGroupVisibility{};
    uint8_t btAllowLayering = 0;
    std::string strNotationTypeface = "Notation";
    int16_t nStaffHeight = 16;
    std::vector<Font> vecFonts; // the records written, preset by version
    uint8_t btTitlePageInfo = 0, btStaffLabels = 0;
    int16_t nStartPageNo = 1;
    bool bStaffCountFF = true;          // the 0xFF byte before the staff count (2.00 on)
    std::optional<int16_t> nStaffCount; // default: number of staves added

    Score& Title(const std::string& s) { return Set(strTitle, s); }
    Score& Author(const std::string& s) { return Set(strAuthor, s); }
    Score& Lyricist(const std::string& s) { return Set(strLyricist, s); }
    Score& Copyright(const std::string& c1, const std::string& c2 = "");
    Score& Comment(const std::string& s) { return Set(strComment, s); }
    Score& User(const std::string& u1, const std::string& u2 = "");
    Score& MeasureStart(int16_t n) { return Set(nMeasureStart, n); }
    Score& Margins(const std::array<std::string, 4>& m) { return Set(strMargin, m); }
    Score& Typeface(const std::string& s) { return Set(strNotationTypeface, s); }
    Score& Fonts12(); // 1.70 only: the two extra font records
    Score& Fonts(const std::vector<Font>& fonts) { return Set(vecFonts, fonts); }
    Score& StaffCount(int16_t n) { return Set(nStaffCount, n); }
    Score& StaffCountFF(bool present) { return Set(bStaffCountFF, present); }

    Staff& AddStaff(const std::string& name = "Staff");
    Staff& GetStaff(size_t i) { return staves_.at(i); }

    Bytes Build(Layout* layout = nullptr) const;

private:
    template <class T, class V> Score& Set(T& field, const V& value) {
        field = value;
        return *this;
    }
    std::deque<Staff> staves_; // deque: references from AddStaff stay valid
};

Bytes PlainHeader();                // the 45 fixed bytes a plain file starts with
Bytes Zlib(const Bytes& plain);     // zlib stream (header, deflate data, Adler-32)
Bytes Container(const Bytes& zlib); // "[NWZ]", 0, then the given bytes
Bytes Compress(const Bytes& plain); // Container(Zlib(plain))
void WriteFile(const std::string& path, const Bytes& bytes); // throws on failure

} // namespace sb
