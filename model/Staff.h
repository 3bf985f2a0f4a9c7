#pragma once
// One staff: names, the staff header record (held in its 2.00 arrangement), lyrics and objects.

#include "model/NWCFile.h"
#include "model/Obj.h"
#include "model/SyllableLine.h"

#include <string>

#include <cstdint>
#include <memory>
#include <vector>

class CInputStream;
class CLogFile;
class CNWCFile;

class CStaff {
public:
    explicit CStaff(CNWCFile* pOwner = nullptr) : pFile(pOwner) {}
    virtual ~CStaff();
    CStaff(const CStaff&) = delete;
    CStaff& operator=(const CStaff&) = delete;

    bool Load(CInputStream& in, CLogFile& log);
    bool LoadLyrics(CInputStream& in, CLogFile& log);
    bool LoadObjects(CInputStream& in, CLogFile& log);

    // Inline: every object record asks for it, some more than once.
    int16_t GetVersion() const { return pFile ? pFile->nVersion : 0; }

    CNWCFile* pFile = nullptr;
    std::string strName;
    std::string strLabel;
    std::string strInst;
    std::string strGroup;

    // Staff header record, in the field order of the 2.00 record.
    uint8_t btEndingBar = 0;
    uint8_t btInfo1 = 0;
    uint8_t btInfo2 = 0;
    uint8_t btChannel = 0;
    uint8_t btInfo4 = 0;
    uint8_t btInfo5 = 0;
    uint8_t btInfo6 = 0;
    uint8_t btInfo7 = 0;
    uint8_t btInfo8[3] = {};
    uint8_t btPatch = 0;
    uint8_t btInfo12 = 0;
    uint8_t btInfo13[8] = {};
    uint16_t nInfo21 = 0;
    uint16_t nInfo23 = 0;
    uint16_t nInfo25 = 0;
    uint8_t btInfo27 = 0;
    uint16_t nInfo28 = 0;
    uint16_t nInfo30 = 0;
    uint16_t nInfo32 = 0;
    uint16_t nInfo34 = 0;
    uint8_t btInfo36 = 0;
    uint16_t nInfo37 = 0;
    int16_t nNumLyric = 0;
    uint16_t nInfo41 = 0;
    uint16_t nInfo43 = 0;

    // Scratch words of the lyric reader. The block size is unsigned so that the seek past a block
    // never goes backwards.
    uint16_t nLyricBlockSize = 0;
    uint16_t nLyricInfo1 = 0;
    uint16_t nLyricInfo2 = 0;

    ObjList vecObjs;
    std::vector<std::string> vecLyrics;
    std::vector<CSyllableLine> vecSyllables;
};
