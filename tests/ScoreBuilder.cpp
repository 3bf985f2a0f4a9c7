/*
 * Turns a chained description of a score into the bytes of a file, with the version word choosing
 * which fields are written and in what order. Objs methods encode a record the moment they are
 * called and append it to data_, while Staff and Score hold plain fields that become bytes only in
 * Write and Build, so those can change until then. Build writes the score's own fields, then lets
 * the staves append themselves, noting offsets in the Layout as the output grows. Counts and sizes
 * come from the content unless a value was set, and a set value may disagree with what follows it.
 */
#include "ScoreBuilder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <zlib.h>

namespace sb {
namespace {

void Put8(Bytes& out, uint8_t b) {
    out.push_back(b);
}

// Low byte first: the version word 512 (0x0200) goes out as 00 02.
void Put16(Bytes& out, uint16_t w) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}

void PutStr(Bytes& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// Exactly n bytes: the given ones, cut or filled up with zeros.
void PutFixed(Bytes& out, const Bytes& bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) out.push_back(i < bytes.size() ? bytes[i] : 0);
}

template <size_t N> void PutArray(Bytes& out, const std::array<uint8_t, N>& a) {
    out.insert(out.end(), a.begin(), a.end());
}

void PutSkip(Bytes& out, size_t n, uint8_t filler) {
    out.insert(out.end(), n, filler);
}

} // namespace

// ---- Note ----

Note Note::Of(uint8_t durationCode, int8_t pos) {
    Note n;
    n.duration = durationCode;
    n.pos = pos;
    return n;
}

// Only turns bits on; a flag set by one of these helpers stays set for the life of the note.
Note& Note::Set(uint8_t& field, uint8_t mask) {
    field |= mask;
    return *this;
}

// Replaces the bits under mask and keeps the rest of the byte. The shift is the position of the
// lowest mask bit, so mask must not be zero or the search would not end. Stem(2) has mask 0x30,
// shift 4, and stores 0x20. A value too wide for the mask is cut: Beam(5) keeps 5 & 3 = 1.
Note& Note::Bits(uint8_t& field, uint8_t mask, int value) {
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    field = static_cast<uint8_t>((field & ~mask) | ((value << shift) & mask));
    return *this;
}

// Two bytes work together: attr5 bit 6 says that a direction is given, attr7 bit 3 holds it. The
// false case clears the bit, so a later call can turn "below" back into "above".
Note& Note::TieDir(bool below) {
    attr5 |= 0x40;
    attr7 = static_cast<uint8_t>(below ? attr7 | 0x08 : attr7 & ~0x08);
    return *this;
}

Note& Note::SlurDir(bool below) {
    attr5 |= 0x80;
    attr2 = static_cast<uint8_t>(below ? attr2 | 0x40 : attr2 & ~0x40);
    return *this;
}

// The flag matters as much as the value: Note and Chord write the length byte only when attr7 bit
// 6 is set, so assigning stemLength alone has no effect on the output.
Note& Note::StemLen(uint8_t len) {
    attr7 |= 0x40;
    stemLength = len;
    return *this;
}

// ---- Objs ----

Objs& Objs::Common(uint8_t colorShowPrint) {
    common_ = colorShowPrint;
    return *this;
}

Objs& Objs::Filler(uint8_t b) {
    filler_ = b;
    return *this;
}

// Opens a record, so it has to run before any of the body is written: the start offset is the
// current end of data_ and must point at the type word.
void Objs::Begin(int16_t type) {
    starts_.push_back(data_.size());
    ++count_;
    Put16(data_, static_cast<uint16_t>(type));
    if (version_ >= V170) Put8(data_, common_);
    // The common byte serves one record only. It is cleared even for versions that do not write
    // it, so it can't leak into a later record.
    common_ = 0;
}

Objs& Objs::Clef(int16_t clef, int16_t octaveShift) {
    Begin(kClef);
    Put16(data_, static_cast<uint16_t>(clef));
    Put16(data_, static_cast<uint16_t>(octaveShift));
    return *this;
}

// The stored order differs from the parameter order: extra sits between the flat and sharp bits.
// The tail always takes 7 bytes, cut or padded with zeros.
Objs& Objs::Key(uint8_t flatBits, uint8_t sharpBits, uint8_t extra, const Bytes& tail) {
    Begin(kKey);
    Put8(data_, flatBits);
    Put8(data_, extra);
    Put8(data_, sharpBits);
    PutFixed(data_, tail, 7);
    return *this;
}

Objs& Objs::Bar(uint8_t style, uint8_t repeatCount) {
    Begin(kBar);
    Put8(data_, style);
    Put8(data_, repeatCount);
    return *this;
}

Objs& Objs::Ending(uint8_t endings, uint8_t extra) {
    Begin(kEnding);
    Put8(data_, endings);
    Put8(data_, extra);
    return *this;
}

Objs& Objs::Instrument(const Bytes& inst, const std::string& name, uint8_t extra,
                       const Bytes& tail) {
    Begin(kInstrument);
    // Eight bytes from 1.70 on, six before; a shorter inst is filled with zeros so that the record
    // keeps its length.
    PutFixed(data_, inst, version_ >= V170 ? 8 : 6);
    if (version_ >= V200) {
        PutStr(data_, name);
        Put8(data_, extra);
        PutFixed(data_, tail, 8);
    }
    return *this;
}

Objs& Objs::Time(int16_t beats, uint16_t beatExp, int16_t style) {
    Begin(kTime);
    Put16(data_, static_cast<uint16_t>(beats));
    Put16(data_, beatExp);
    Put16(data_, static_cast<uint16_t>(style));
    return *this;
}

Objs& Objs::Tempo(int8_t pos, uint8_t placement, int16_t tempo, uint8_t base,
                  const std::string& text) {
    Begin(kTempo);
    Put8(data_, static_cast<uint8_t>(pos));
    Put8(data_, placement);
    Put16(data_, static_cast<uint16_t>(tempo));
    Put8(data_, base);
    // Older records have two bytes here that carry no field. They take the current filler, so a
    // filler other than zero makes them visible in the output.
    if (version_ < V170) PutSkip(data_, 2, filler_);
    PutStr(data_, text);
    return *this;
}

Objs& Objs::Dynamic(int8_t pos, uint8_t placement, uint8_t style, int16_t velocity,
                    int16_t volume) {
    Begin(kDynamic);
    if (version_ >= V170) {
        Put8(data_, static_cast<uint8_t>(pos));
        Put8(data_, placement);
        Put8(data_, style);
    } else {
        // Style in the low three bits, placement in the upper five.
        Put8(data_, static_cast<uint8_t>((placement & 0xF8) | (style & 0x07)));
        Put8(data_, static_cast<uint8_t>(pos));
    }
    Put16(data_, static_cast<uint16_t>(velocity));
    Put16(data_, static_cast<uint16_t>(volume));
    return *this;
}

void Objs::NoteBytes(const sb::Note& n) {
    // The order of this list is the order in the file. The cast of pos gives the braced list a
    // single element type, which it needs to compile, and stores negative positions in two's
    // complement: -3 becomes 0xFD.
    for (uint8_t b : {n.duration, n.data1, n.attr2, n.data3, n.attr4, n.attr5,
                      static_cast<uint8_t>(n.pos), n.attr7})
        Put8(data_, b);
}

Objs& Objs::Note(const sb::Note& n) {
    Begin(kNote);
    NoteBytes(n);
    // Up to 1.70 a note ends with two tail bytes, from 2.00 on with an optional stem length, and
    // in 1.75 with neither. A 1.70 note therefore takes 2 + 1 + 8 + 2 = 13 bytes.
    if (version_ <= V170) data_.insert(data_.end(), n.oldTail.begin(), n.oldTail.begin() + 2);
    if (version_ >= V200 && (n.attr7 & 0x40)) Put8(data_, n.stemLength);
    return *this;
}

// Shares the first six bytes with a note but has no pos or attr7. The offset word follows only
// after 1.50, so setting offset has no effect on older versions.
void Objs::RestBody(const sb::Note& r) {
    for (uint8_t b : {r.duration, r.data1, r.attr2, r.data3, r.attr4, r.attr5}) Put8(data_, b);
    if (version_ > V150) Put16(data_, static_cast<uint16_t>(r.offset));
}

Objs& Objs::Rest(const sb::Note& r) {
    Begin(kRest);
    RestBody(r);
    return *this;
}

// Writes the member count, then copies the members' finished bytes. Their starts are added but
// count_ is left alone, because a staff's object count covers top-level records only. The bytes
// are not converted, so members must have been built for the same version, as Members() ensures,
// and must be a list other than this one, since both vectors grow while it is read.
void Objs::AppendMembers(const Objs& members, std::optional<int16_t> count) {
    Put16(data_, static_cast<uint16_t>(count.value_or(static_cast<int16_t>(members.count_))));
    // Taken after the count word, because member offsets are relative to the first member. For a
    // 1.70 chord opening a list, the head takes 2 + 1 + 8 + 4 + 2 = 17 bytes, so two note members
    // starting at 0 and 13 end up at 17 and 30.
    const size_t base = data_.size();
    for (size_t s : members.starts_) starts_.push_back(base + s);
    data_.insert(data_.end(), members.data_.begin(), members.data_.end());
}

// The members inherit version and filler from this list but not a pending common byte; that one
// goes to the chord record itself.
Objs Objs::NoteMembers(const std::vector<sb::Note>& notes) const {
    Objs members = Members();
    for (const sb::Note& n : notes) members.Note(n);
    return members;
}

Objs& Objs::Chord(const sb::Note& head, const Objs& members, std::optional<int16_t> count) {
    Begin(kChord);
    NoteBytes(head);
    // A chord head stores all four tail bytes where a plain note stores two.
    if (version_ <= V170) PutArray(data_, head.oldTail);
    if (version_ >= V200 && (head.attr7 & 0x40)) Put8(data_, head.stemLength);
    AppendMembers(members, count);
    return *this;
}

Objs& Objs::Chord(const sb::Note& head, const std::vector<sb::Note>& notes,
                  std::optional<int16_t> count) {
    return Chord(head, NoteMembers(notes), count);
}

Objs& Objs::RestChord(const sb::Note& rest, const Objs& members, std::optional<int16_t> count) {
    Begin(kRestChord);
    RestBody(rest);
    AppendMembers(members, count);
    return *this;
}

Objs& Objs::RestChord(const sb::Note& rest, const std::vector<sb::Note>& notes,
                      std::optional<int16_t> count) {
    return RestChord(rest, NoteMembers(notes), count);
}

Objs& Objs::Pedal(int8_t pos, uint8_t placement, uint8_t style) {
    Begin(kPedal);
    Put8(data_, static_cast<uint8_t>(pos));
    if (version_ < V170) PutSkip(data_, 1, filler_);
    Put8(data_, placement);
    Put8(data_, style);
    return *this;
}

Objs& Objs::FlowDir(int8_t pos, uint8_t placement, int16_t style) {
    Begin(kFlowDir);
    if (version_ >= V170) { // older records hold the style only
        Put8(data_, static_cast<uint8_t>(pos));
        Put8(data_, placement);
    }
    Put16(data_, static_cast<uint16_t>(style));
    return *this;
}

// The data block has a fixed length, 30 bytes up to 1.55 and 32 after, whatever the size of the
// data passed in.
Objs& Objs::MPC(int8_t pos, uint8_t placement, const Bytes& data) {
    Begin(kMPC);
    Put8(data_, static_cast<uint8_t>(pos));
    Put8(data_, placement);
    PutFixed(data_, data, version_ > V155 ? 32 : 30);
    return *this;
}

Objs& Objs::TempVar(int8_t pos, uint8_t placement, uint8_t style, uint8_t delay) {
    Begin(kTempVar);
    // Before 1.70 the style comes first; from 1.70 on it follows position and placement.
    if (version_ >= V170) {
        Put8(data_, static_cast<uint8_t>(pos));
        Put8(data_, placement);
        Put8(data_, style);
    } else {
        Put8(data_, style);
        Put8(data_, static_cast<uint8_t>(pos));
        Put8(data_, placement);
    }
    Put8(data_, delay);
    return *this;
}

Objs& Objs::DynVar(int8_t pos, uint8_t placement, uint8_t style) {
    Begin(kDynVar);
    Put8(data_, static_cast<uint8_t>(pos));
    // Older records have no room for the placement, so the argument is dropped there.
    if (version_ >= V170) Put8(data_, placement);
    Put8(data_, style);
    return *this;
}

Objs& Objs::Perform(int8_t pos, uint8_t placement, uint8_t style) {
    Begin(kPerform);
    if (version_ >= V170) {
        Put8(data_, static_cast<uint8_t>(pos));
        Put8(data_, placement);
        Put8(data_, style);
    } else {
        Put8(data_, style);
        Put8(data_, static_cast<uint8_t>(pos));
    }
    return *this;
}

Objs& Objs::Text(int8_t pos, const std::string& text, uint8_t flags, uint8_t font) {
    Begin(kText);
    if (version_ >= V170) {
        Put8(data_, static_cast<uint8_t>(pos));
        Put8(data_, flags);
        Put8(data_, font);
    } else {
        // Only the low four bits of flags and font survive: flags 1 and font 3 give 0x13.
        Put8(data_, static_cast<uint8_t>((flags << 4) | (font & 0x0F)));
        Put8(data_, static_cast<uint8_t>(pos));
    }
    PutStr(data_, text);
    return *this;
}

Objs& Objs::Obj(int16_t type, const Bytes& body) {
    Begin(type);
    data_.insert(data_.end(), body.begin(), body.end());
    return *this;
}

// Bypasses Begin, so the bytes must bring their own type code, and a pending common byte waits for
// the next ordinary record. Uncounted bytes get no start offset and do not raise Count(), which
// suits bytes that extend the record before them.
Objs& Objs::Raw(const Bytes& bytes, bool counted) {
    if (counted) {
        starts_.push_back(data_.size());
        ++count_;
    }
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
}

// ---- Staff ----

Staff& Staff::Lyrics(const std::vector<std::string>& syllables) {
    LyricLine line;
    line.syllables = syllables;
    lyrics.push_back(line);
    return *this;
}

// Writes the fixed-size part of the staff, ending with the lyric count in all versions. Its length
// changes by version: 28 bytes in 1.30, 30 in 1.50, 31 in 1.55, 32 in 1.70, 33 in 1.75 and 41 from
// 2.00 on.
void Staff::WriteRecord(Bytes& out, uint16_t numLyric) const {
    const StaffHeader& h = header;
    const uint16_t v = version_;
    auto b = [&](uint8_t x) { Put8(out, x); };
    auto w = [&](uint16_t x) { Put16(out, x); };
    // Uses the filler in force when the score is built, whereas object records took the one in
    // force when they were added.
    auto skip = [&](size_t n) { PutSkip(out, n, filler_); };
    if (v <= V130) {
        // The comma operator evaluates from left to right, so the bytes land in the order written
        // here.
        b(h.btEndingBar), b(h.btInfo1), skip(1), b(h.btChannel), skip(1), b(h.btInfo5), skip(1);
        b(h.btInfo7), skip(3), b(h.btPatch);
        w(h.nInfo21), w(h.nInfo23), w(h.nInfo25), w(h.nInfo28), w(h.nInfo32), w(h.nInfo34);
        skip(1), b(h.btInfo36);
        w(numLyric);
        return;
    }
    for (uint8_t x : {h.btEndingBar, h.btInfo1, h.btInfo2, h.btChannel, h.btInfo4, h.btInfo5,
                      h.btInfo6, h.btInfo7})
        b(x);
    PutArray(out, h.btInfo8);
    b(h.btPatch);
    if (v <= V150 || v == V155) {
        if (v == V155) b(h.btInfo12);
        for (uint16_t x :
             {h.nInfo21, h.nInfo23, h.nInfo25, h.nInfo28, h.nInfo30, h.nInfo32, h.nInfo34})
            w(x);
        skip(1), b(h.btInfo36);
    } else if (v == V170) {
        b(h.btInfo12);
        for (uint16_t x :
             {h.nInfo21, h.nInfo23, h.nInfo25, h.nInfo28, h.nInfo30, h.nInfo32, h.nInfo34})
            w(x);
        b(h.btInfo36), skip(2);
    } else {
        b(h.btInfo12);
        if (v != V175) PutArray(out, h.btInfo13);
        w(h.nInfo21), w(h.nInfo23), w(h.nInfo25);
        b(v == V175 ? filler_ : h.btInfo27); // 1.75 skips the byte that 2.00 keeps
        w(h.nInfo28), w(h.nInfo30), w(h.nInfo32), w(h.nInfo34);
        b(h.btInfo36), w(h.nInfo37);
    }
    w(numLyric);
}

// Appends the staff to out and records absolute offsets. The layout should come in fresh, as Build
// provides it, because object offsets are added to the list already there.
void Staff::Write(Bytes& out, StaffLayout& layout) const {
    layout.start = out.size();
    PutStr(out, strName);
    if (version_ >= V200) {
        PutStr(out, strLabel);
        PutStr(out, strInst);
    }
    PutStr(out, strGroup);

    layout.record = out.size();
    // An explicit count changes the stored word and the choices that depend on it, but not the
    // number of blocks: the loop below writes all entries of lyrics regardless.
    const uint16_t numLyric = lyricCount.value_or(static_cast<uint16_t>(lyrics.size()));
    WriteRecord(out, numLyric);
    // 1.55 files may carry 0xCDCD for "no lyrics".
    const bool hasLyrics = numLyric != 0 && !(version_ == V155 && numLyric == 0xCDCD);
    if (hasLyrics && version_ > V130) {
        Put16(out, header.nInfo41);
        Put16(out, header.nInfo43);
    }

    layout.lyrics = out.size();
    for (const LyricLine& line : lyrics) {
        Bytes text;
        for (const std::string& s : line.syllables) PutStr(text, s);
        Put8(text, 0);
        text.insert(text.end(), line.padding.begin(), line.padding.end());
        // The size covers word2 and the text but not word1. Syllables "la" and "di" make 3 + 3 + 1
        // = 7 text bytes, so the size is 9 while 11 bytes follow it. A size set by hand changes
        // this word only, except for 0.
        const uint16_t size = line.size.value_or(static_cast<uint16_t>(2 + text.size()));
        Put16(out, size);
        // With size 0 the block ends here: words, syllables and padding are all left out.
        if (size == 0) continue;
        Put16(out, line.word1);
        Put16(out, line.word2);
        out.insert(out.end(), text.begin(), text.end());
    }

    layout.objectList = out.size();
    const std::vector<uint16_t> words =
        listWords.value_or(std::vector<uint16_t>(hasLyrics ? 2 : 1, 0));
    for (uint16_t w : words) Put16(out, w);
    // After 1.50 the stored count is two higher than the number of records: three records give 5
    // in 1.55 but 3 in 1.50. Chord members do not count.
    const int stored = Count() + (version_ > V150 ? 2 : 0);
    Put16(out, objCount.value_or(static_cast<uint16_t>(stored)));

    const size_t base = out.size();
    // Record starts are relative to Data(); adding the position where that data begins turns them
    // into file offsets.
    for (size_t s : Starts()) layout.objects.push_back(base + s);
    out.insert(out.end(), Data().begin(), Data().end());
    layout.end = out.size();
}

// ---- Score ----

Score::Score(uint16_t version) : nVersion(version) {
    size_t fonts = 10;
    if (version == V130)
        fonts = 0;
    else if (version == V175 || version >= V200)
        fonts = 12;
    vecFonts.assign(fonts, Font{});
}

Score& Score::Copyright(const std::string& c1, const std::string& c2) {
    strCopyright1 = c1;
    strCopyright2 = c2;
    return *this;
}

Score& Score::User(const std::string& u1, const std::string& u2) {
    strUser1 = u1;
    strUser2 = u2;
    return *this;
}

Score& Score::Fonts12() {
    // Keeps the present records and adds default ones up to twelve; a longer list would be cut.
    vecFonts.resize(12);
    return *this;
}

Staff& Score::AddStaff(const std::string& name) {
    staves_.emplace_back(nVersion, name);
    return staves_.back();
}

Bytes Score::Build(Layout* layout) const {
    Layout local;
    Layout& l = layout ? *layout : local;
    // Clears offsets from an earlier call, since staves and objects are appended below.
    l = Layout{};
    const uint16_t v = nVersion;

    Bytes out = PlainHeader();
    Put16(out, v);
    PutArray(out, btVersionInfo);
    PutStr(out, strUser1);
    PutStr(out, strUser2);
    // Offsets are noted just before the field they name is written. With empty user texts this one
    // is 45 + 2 + 4 + 1 + 1 = 53.
    l.unknown2 = out.size();
    PutArray(out, btUnknown2);
    PutArray(out, abtAfterUnknown2);
    PutStr(out, strTitle);
    PutStr(out, strAuthor);
    if (v >= V200) PutStr(out, strLyricist);
    PutStr(out, strCopyright1);
    PutStr(out, strCopyright2);
    PutStr(out, strComment);
    Put8(out, btExtendLastSystem);
    Put8(out, btIncreaseNoteSpacing);
    PutArray(out, btSpacingInfo);
    Put8(out, btMeasureNumbers);
    Put8(out, btMeasureInfo);
    Put16(out, static_cast<uint16_t>(nMeasureStart));
    for (size_t i = 0; i < 4; ++i) { // words: text and exactly one ending byte
        out.insert(out.end(), strMargin[i].begin(), strMargin[i].end());
        Put8(out, abtMarginEnd[i]);
    }
    Put8(out, btMirrorMargin);
    PutArray(out, btMarginInfo);
    if (v >= V150) {
        PutArray(out, btGroupVisibility);
        Put8(out, btAllowLayering);
    }
    if (v >= V201) PutStr(out, strNotationTypeface);
    Put16(out, static_cast<uint16_t>(nStaffHeight));
    l.fontTable = out.size();
    // No font count is written, so adding or removing a record moves everything after it without
    // any mark in the file.
    for (const Font& f : vecFonts) {
        PutStr(out, f.strName);
        for (uint8_t b : {f.btStyle, f.btSize, f.btFontInfo2, f.btFontInfo3}) Put8(out, b);
    }
    Put8(out, btTitlePageInfo);
    Put8(out, btStaffLabels);
    Put16(out, static_cast<uint16_t>(nStartPageNo));
    if (v >= V200 && bStaffCountFF) Put8(out, 0xFF);
    // Taken after the optional 0xFF, so it points at the count word itself in all versions.
    l.staffCount = out.size();
    // A count set by StaffCount changes only this word; the loop below still writes all staves
    // added.
    Put16(out, static_cast<uint16_t>(nStaffCount.value_or(static_cast<int16_t>(staves_.size()))));

    for (const Staff& staff : staves_) {
        l.staves.emplace_back();
        // The staff writes to the shared buffer, which makes its offsets count from the start of
        // the file.
        staff.Write(out, l.staves.back());
        const std::vector<size_t>& objs = l.staves.back().objects;
        l.objects.insert(l.objects.end(), objs.begin(), objs.end());
    }
    return out;
}

// ---- Files and containers ----

Bytes PlainHeader() {
    Bytes h;
    const std::string a = "[NoteWorthy ArtWare]", c = "[NoteWorthy Composer]";
    h.insert(h.end(), a.begin(), a.end());
    h.insert(h.end(), 3, 0);
    h.insert(h.end(), c.begin(), c.end());
    h.push_back(0);
    return h;
}

Bytes Zlib(const Bytes& plain) {
    // compressBound gives the largest possible result. compress2 reads size as the room available
    // and replaces it with the length used, which the later resize needs to cut off the unused
    // end.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes z(size);
    if (compress2(z.data(), &size, plain.data(), static_cast<uLong>(plain.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    z.resize(size);
    return z;
}

Bytes Container(const Bytes& zlib) {
    static const uint8_t kMagic[] = {'[', 'N', 'W', 'Z', ']', 0};
    // Sized up front: growing a six-byte vector by insert trips a false -Warray-bounds in GCC 12.
    Bytes out(sizeof kMagic + zlib.size());
    std::copy(std::begin(kMagic), std::end(kMagic), out.begin());
    std::copy(zlib.begin(), zlib.end(), out.begin() + sizeof kMagic);
    return out;
}

Bytes Compress(const Bytes& plain) {
    return Container(Zlib(plain));
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    // Binary mode keeps 0x0A bytes from being expanded to line endings on Windows; trunc discards
    // earlier content of the file.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

} // namespace sb
