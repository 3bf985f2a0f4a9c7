#pragma once
// model/ holds one score as the reader found it, and nothing that touches a file: reader/ fills
// it, musicxml/ writes it. The document (this file) owns its staves (Staff.h), a staff its lyric
// lines (SyllableLine.h) and its objects: their base and type codes in Obj.h, one class per
// record in Objects.h, the packed note bytes named in NoteBits.h. The objects' memory is the
// document's arena (Arena.h). Status.h names how reading a score, and converting it, ended.
//
// The whole score read from one file: version, information texts, page settings, fonts, staves.

#include "model/Arena.h"
#include "model/Status.h"

#include <string>

#include <cstdint>
#include <memory>
#include <vector>

class CInputStream;
class CLogFile;
class CStaff;

// Accepted file format versions: major * 256 + minor (hundredths).
enum : int16_t {
    kVersion130 = 286,
    kVersion150 = 306,
    kVersion155 = 311,
    kVersion170 = 326,
    kVersion175 = 331,
    kVersion200 = 512,
    kVersion201 = 513,
};

class CFontInfo {
public:
    std::string strName;
    uint8_t btStyle = 0;
    uint8_t btSize = 0;
    uint8_t btFontInfo2 = 0;
    uint8_t btFontInfo3 = 0;

    bool Load(CInputStream& in);
    bool Dump(CLogFile& log, int nIndex) const;
};

class CNWCFile {
public:
    CNWCFile();
    ~CNWCFile();
    CNWCFile(const CNWCFile&) = delete;
    CNWCFile& operator=(const CNWCFile&) = delete;

    // Fills the document from the file: Status::kOk, or why not (not a score or cut short, an
    // unknown version, a staff failed, or a system error).
    Status Load(CInputStream& in, CLogFile& log);
    Status LoadCompressed(CInputStream& in, CLogFile& log);

    std::string strUser1;
    std::string strUser2;
    int16_t nVersion = 0;
    uint8_t btVersionInfo[4] = {};
    std::string strTitle;
    std::string strAuthor;
    std::string strLyricist;
    std::string strCopyright1;
    std::string strCopyright2;
    std::string strComment;
    uint8_t btExtendLastSystem = 0;
    uint8_t btIncreaseNoteSpacing = 0;
    uint8_t btSpacingInfo[5] = {};
    uint8_t btMeasureNumbers = 0;
    uint8_t btMeasureInfo = 0;
    int16_t nMeasureStart = 0;
    std::string strMargin[4];
    uint8_t btMirrorMargin = 0;
    uint8_t btMarginInfo[2] = {};
    uint8_t btGroupVisibility[32] = {};
    uint8_t btAllowLayering = 0;
    std::string strNotationTypeface;
    int16_t nStaffHeight = 0;
    std::vector<CFontInfo> vecFonts;
    uint8_t btTitlePageInfo = 0;
    uint8_t btStaffLabels = 0;
    int16_t nStartPageNo = 0;
    int16_t nStaffCount = 0;
    // The memory of the staves' objects; declared before them, so it outlives them.
    CArena arena;
    std::vector<std::unique_ptr<CStaff>> vecStaves;

    // Nesting depth of compressed containers around the file being read.
    int nContainerDepth = 0;
    // Memory the model holds, counted while it is read.
    int64_t nModelBytes = 0;
};
