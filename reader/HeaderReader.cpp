// The file header, score information, page settings and font table, then the staves.

#include "reader/HeaderReader.h"

#include "model/NWCFile.h"
#include "model/Staff.h"
#include "reader/InputStream.h"
#include "reader/LogFile.h"
#include "reader/MessageLines.h"
#include "reader/NameTables.h"
#include "reader/ObjectDump.h"
#include "reader/ObjectFactory.h"
#include "reader/StringReader.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr size_t kHeaderSize = 45;
// Both names and the zero bytes after each; the literal's own terminator is the 45th byte.
constexpr char kNWCHeader[] = "[NoteWorthy ArtWare]\0\0\0[NoteWorthy Composer]";
static_assert(sizeof kNWCHeader == kHeaderSize);
constexpr char kContainerHeader[] = "[NWZ]"; // with its terminator: the six container bytes
static_assert(sizeof kContainerHeader == 6);

// What the header holds besides the fields of every version, for each accepted version.
struct HeaderLayout {
    int16_t nVersion;
    bool bLyricist;         // the lyricist string
    bool bGroupVisibility;  // group visibility and allow layering
    bool bNotationTypeface; // the notation typeface string
    size_t nFonts;          // font records always present
    bool bTwoMoreFonts;     // two more when the byte after the last is neither 0x00 nor 0xFF
    bool bStaffCountMark;   // an optional 0xFF before the staff count
};

constexpr std::array<HeaderLayout, 7> kHeaderLayouts = {{
    // version    lyricist group  typeface fonts two more mark
    {kVersion130, false, false, false, 0, false, false},
    {kVersion150, false, true, false, 10, false, false},
    {kVersion155, false, true, false, 10, false, false},
    {kVersion170, false, true, false, 10, true, false},
    {kVersion175, false, true, false, 12, false, false},
    {kVersion200, true, true, false, 12, false, true},
    {kVersion201, true, true, true, 12, false, true},
}};

constexpr std::array<const char*, 4> kMeasureNumberNames = {"None", "Plain", "Circled", "Boxed"};
constexpr std::array<const char*, 4> kStaffLabelNames = {"None", "First Systems", "Top Systems",
                                                         "All Systems"};
constexpr std::array<const char*, 4> kFontStyleNames = {"Regular", "Bold", "Italic", "Bold Italic"};

// Null for a version that is not accepted.
const HeaderLayout* HeaderLayoutOf(int16_t nVersion) {
    for (const HeaderLayout& layout : kHeaderLayouts)
        if (layout.nVersion == nVersion) return &layout;
    return nullptr;
}

// A fixed-width field that keeps its former value unless every byte arrived.
template <size_t N> bool ReadField(CInputStream& in, uint8_t (&abt)[N]) {
    uint8_t abtRead[N];
    if (!in.ReadBytes(abtRead, N)) return false;
    std::memcpy(abt, abtRead, N);
    return true;
}

// A character code as the log shows it: the code point of that byte value, in UTF-8 (0 stays
// one 0 byte).
std::string CharText(uint8_t bt) {
    if (bt < 0x80) return std::string(1, static_cast<char>(bt));
    return {static_cast<char>(0xC0 | (bt >> 6)), static_cast<char>(0x80 | (bt & 0x3F))};
}

void LogCharLine(CLogFile& log, const char* szLabel, uint8_t bt) {
    if (log.IsDiscarding()) return;
    log.Write(std::string(szLabel) + ":'" + CharText(bt) + "'\n");
}

// In file order; false at the first short read.
bool ReadSpacingFields(CInputStream& in, CNWCFile& f) {
    return in.ReadU8(f.btExtendLastSystem) && in.ReadU8(f.btIncreaseNoteSpacing) &&
           ReadField(in, f.btSpacingInfo) && in.ReadU8(f.btMeasureNumbers) &&
           in.ReadU8(f.btMeasureInfo) && in.ReadI16(f.nMeasureStart);
}

void LogGroupVisibility(CLogFile& log, const CNWCFile& f) {
    log.Printf("group visibility:");
    DumpBytes(log, f.btGroupVisibility, sizeof f.btGroupVisibility, false);
    log.Printf("\nallowlayering:%d\n", f.btAllowLayering);
}

Status EndedAt(CInputStream& in, int64_t nAt) {
    ReportUnexpectedEnd(in, nAt);
    return Status::kNotScore;
}

// The data ended before the eight unknown bytes had all come, at nAt or before: they are taken
// as not zero, and the two bytes after them are missing.
Status EndedInUnknown2(CInputStream& in, int64_t nAt) {
    in.Messages().Printf("invalid btUnknown2 at 0x%08x\n", Offset(nAt));
    in.Messages().Printf("unexpected EOF while reading\n");
    return Status::kNotScore;
}

// The data ended before the staff count had come. The reads of single bytes on the way to it
// (the 1.70 font peek, the optional mark of 2.00 and later; bByteAhead: one is still to come)
// say where; without one, the staff count is missing.
Status EndedBeforeStaffCount(CInputStream& in, bool bByteAhead) {
    if (bByteAhead) return EndedAt(in, in.Tell());
    in.Messages().Printf("unexpected EOF while reading\n");
    return Status::kNotScore;
}

} // namespace

bool CFontInfo::Load(CInputStream& in) {
    strName = ReadString(in);
    return in.ReadU8(btStyle) && in.ReadU8(btSize) && in.ReadU8(btFontInfo2) &&
           in.ReadU8(btFontInfo3);
}

bool CFontInfo::Dump(CLogFile& log, int nIndex) const {
    log.Printf("font%d:%s, size=%d, style=%s\n", nIndex, strName.c_str(), btSize,
               kFontStyleNames[btStyle & 0x03]);
    return true;
}

Status CNWCFile::Load(CInputStream& in, CLogFile& log) {
    uint8_t abtHeader[kHeaderSize];
    const long nGot = in.Read(abtHeader, kHeaderSize);
    if (nGot != static_cast<long>(kHeaderSize) ||
        std::memcmp(abtHeader, kNWCHeader, kHeaderSize) != 0) {
        if (nGot >= static_cast<long>(sizeof kContainerHeader) &&
            std::memcmp(abtHeader, kContainerHeader, sizeof kContainerHeader) == 0)
            return LoadCompressed(in, log);
        in.Messages().Printf("invalid szNWCHeader\n");
        return Status::kNotScore;
    }

    if (!in.ReadI16(nVersion)) {
        in.Messages().Printf("unexpected EOF while reading version\n");
        return Status::kNotScore;
    }
    const HeaderLayout* pLayout = HeaderLayoutOf(nVersion);
    if (!pLayout) {
        in.Messages().Printf("unknown version number\n");
        return Status::kUnknownVersion;
    }
    const HeaderLayout& layout = *pLayout;
    log.Printf("version:%d.%d\n", nVersion >> 8, nVersion & 0xFF);

    // Cut here, the user texts come back empty and the unknown bytes are cut where the data ends.
    if (!ReadField(in, btVersionInfo)) return EndedInUnknown2(in, in.Tell());
    strUser1 = ReadString(in);
    strUser2 = ReadString(in);
    log.Printf("user:'%s', '%s'\n", strUser1.c_str(), strUser2.c_str());

    // Eight bytes that are 0 in every known file; anything else is worth a warning only.
    const int64_t nUnknown2At = in.Tell();
    uint8_t abtUnknown2[8];
    if (!in.ReadBytes(abtUnknown2, sizeof abtUnknown2)) return EndedInUnknown2(in, nUnknown2At);
    bool bUnknown2Zero = true;
    for (uint8_t bt : abtUnknown2)
        if (bt != 0) bUnknown2Zero = false;
    if (!bUnknown2Zero) in.Messages().Printf("invalid btUnknown2 at 0x%08x\n", Offset(nUnknown2At));

    uint8_t abtSkip[2];
    if (!in.ReadBytes(abtSkip, sizeof abtSkip)) {
        in.Messages().Printf("unexpected EOF while reading\n");
        return Status::kNotScore;
    }

    strTitle = ReadString(in);
    strAuthor = ReadString(in);
    if (layout.bLyricist) strLyricist = ReadString(in);
    strCopyright1 = ReadString(in);
    strCopyright2 = ReadString(in);
    strComment = ReadString(in);
    log.Printf("title:'%s'\n", strTitle.c_str());
    log.Printf("author:'%s'\n", strAuthor.c_str());
    if (layout.bLyricist) log.Printf("lyricist:'%s'\n", strLyricist.c_str());
    log.Printf("copyright1:'%s'\n", strCopyright1.c_str());
    log.Printf("copyright2:'%s'\n", strCopyright2.c_str());
    log.Printf("comment:'%s'\n", strComment.c_str());

    // Cut in the spacing fields or the margins, the margin info is cut where the data ends.
    if (!ReadSpacingFields(in, *this)) return EndedAt(in, in.Tell());
    LogCharLine(log, "extend last system", btExtendLastSystem);
    LogCharLine(log, "increase note spacing", btIncreaseNoteSpacing);
    log.Printf("measurenumbers:'%s'\n", NameOf(kMeasureNumberNames, btMeasureNumbers));
    log.Printf("measurestart:%d\n", nMeasureStart);

    for (std::string& strWord : strMargin) strWord = ReadWord(in);
    log.Printf("margin:%s %s %s %s\n", strMargin[0].c_str(), strMargin[1].c_str(),
               strMargin[2].c_str(), strMargin[3].c_str());

    if (!in.ReadU8(btMirrorMargin)) return EndedAt(in, in.Tell());
    log.Printf("mirrormargin:%d\n", btMirrorMargin);
    const int64_t nMarginInfoAt = in.Tell();
    if (!ReadField(in, btMarginInfo)) return EndedAt(in, nMarginInfoAt);

    // From here on the data may end anywhere before the staff count.
    bool bByteAhead = layout.bTwoMoreFonts || layout.bStaffCountMark;
    if (layout.bGroupVisibility) {
        if (!ReadField(in, btGroupVisibility) || !in.ReadU8(btAllowLayering))
            return EndedBeforeStaffCount(in, bByteAhead);
        LogGroupVisibility(log, *this);
    }
    if (layout.bNotationTypeface) {
        strNotationTypeface = ReadString(in);
        log.Printf("notationtypeface:%s\n", strNotationTypeface.c_str());
    }
    if (!in.ReadI16(nStaffHeight)) return EndedBeforeStaffCount(in, bByteAhead);
    log.Printf("staffheight=%d\n", nStaffHeight);

    size_t nFonts = layout.nFonts;
    vecFonts.assign(nFonts, CFontInfo());
    for (CFontInfo& font : vecFonts)
        if (!font.Load(in)) return EndedBeforeStaffCount(in, bByteAhead);
    if (layout.bTwoMoreFonts) {
        // Only some 1.70 files carry the two; the byte after the tenth record tells which.
        uint8_t btPeek;
        if (!in.PeekByte(btPeek)) return EndedAt(in, in.Tell());
        bByteAhead = layout.bStaffCountMark;
        if (btPeek != 0x00 && btPeek != 0xFF) {
            nFonts += 2;
            vecFonts.resize(nFonts);
            if (!vecFonts[nFonts - 2].Load(in) || !vecFonts[nFonts - 1].Load(in))
                return EndedBeforeStaffCount(in, bByteAhead);
        }
    }
    log.Printf("#font=%d\n", static_cast<int>(nFonts));
    for (size_t i = 0; i < vecFonts.size(); ++i) vecFonts[i].Dump(log, static_cast<int>(i));

    if (!in.ReadU8(btTitlePageInfo) || !in.ReadU8(btStaffLabels) || !in.ReadI16(nStartPageNo))
        return EndedBeforeStaffCount(in, bByteAhead);
    if (layout.bStaffCountMark) {
        // An optional 0xFF; any other byte already belongs to the staff count.
        uint8_t btMark;
        if (!in.PeekByte(btMark)) return EndedAt(in, in.Tell());
        if (btMark == 0xFF) in.SkipPeekedByte();
    }
    if (!in.ReadI16(nStaffCount)) return EndedBeforeStaffCount(in, false);
    log.Printf("titlepageinfo=%d\n", btTitlePageInfo);
    log.Printf("stafflabels=%s\n", NameOf(kStaffLabelNames, btStaffLabels));
    log.Printf("startpageno=%d\n", nStartPageNo);
    log.Printf("staffcount=%d\n", nStaffCount);

    // Staves are added as they are read: the count comes from the file and proves nothing.
    for (int i = 0; i < nStaffCount; ++i) {
        auto pStaff = std::make_unique<CStaff>(this);
        log.Printf("\nstaff%d\n", i);
        if (!pStaff->Load(in, log)) return Status::kStaffFailed;
        vecStaves.push_back(std::move(pStaff));
    }
    return Status::kOk;
}
