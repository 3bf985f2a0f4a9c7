// One staff: its strings, the header record in the layout of the file's version, the lyric
// blocks and the object list.

#include "reader/StaffReader.h"

#include "model/NWCFile.h"
#include "model/Staff.h"
#include "reader/InputStream.h"
#include "reader/LogFile.h"
#include "reader/MessageLines.h"
#include "reader/ModelBudget.h"
#include "reader/ObjectFactory.h"
#include "reader/StringReader.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr int kMaxLyricLines = 8;
// Files older than 2.00 do not store this byte; their staves behave as if it were 5.
constexpr uint8_t kDefaultInfo27 = 5;
// Some 1.55 files store this for a staff without lyrics.
constexpr int16_t kNoLyrics155 = static_cast<int16_t>(0xCDCD);

// The versions differ only in which header fields their record stores and where.
enum class RecordLayout { k130, k150, k155, k170, k175, k200 };

RecordLayout LayoutOf(int16_t nVersion) {
    if (nVersion >= kVersion200) return RecordLayout::k200;
    if (nVersion >= kVersion175) return RecordLayout::k175;
    if (nVersion >= kVersion170) return RecordLayout::k170;
    if (nVersion >= kVersion155) return RecordLayout::k155;
    if (nVersion >= kVersion150) return RecordLayout::k150;
    return RecordLayout::k130;
}

size_t RecordSize(RecordLayout layout) {
    switch (layout) {
    case RecordLayout::k130: return 28;
    case RecordLayout::k150: return 30;
    case RecordLayout::k155: return 31;
    case RecordLayout::k170: return 32;
    case RecordLayout::k175: return 33;
    case RecordLayout::k200: return 41;
    }
    return 41;
}
constexpr size_t kLargestRecord = 41;

// Walks a header record that has been read in full.
class RecordCursor {
public:
    explicit RecordCursor(const uint8_t* p) : m_p(p) {}
    void Byte(uint8_t& bt) { bt = *m_p++; }
    void Bytes(uint8_t* p, size_t n) {
        std::memcpy(p, m_p, n);
        m_p += n;
    }
    void Word(uint16_t& n) {
        n = static_cast<uint16_t>(m_p[0] | (m_p[1] << 8));
        m_p += 2;
    }
    void Words(std::initializer_list<uint16_t*> fields) {
        for (uint16_t* p : fields) Word(*p);
    }
    void Skip(size_t n) { m_p += n; }

private:
    const uint8_t* m_p;
};

void ClearHeader(CStaff& s) {
    s.btEndingBar = s.btInfo1 = s.btInfo2 = s.btChannel = 0;
    s.btInfo4 = s.btInfo5 = s.btInfo6 = s.btInfo7 = 0;
    std::memset(s.btInfo8, 0, sizeof s.btInfo8);
    s.btPatch = s.btInfo12 = 0;
    std::memset(s.btInfo13, 0, sizeof s.btInfo13);
    s.nInfo21 = s.nInfo23 = s.nInfo25 = 0;
    s.btInfo27 = 0;
    s.nInfo28 = s.nInfo30 = s.nInfo32 = s.nInfo34 = 0;
    s.btInfo36 = 0;
    s.nInfo37 = 0;
    s.nNumLyric = 0;
    s.nInfo41 = s.nInfo43 = 0;
    s.nLyricBlockSize = s.nLyricInfo1 = s.nLyricInfo2 = 0;
}

// From 1.50 on every record starts with the same twelve bytes.
void LeadingBytes(RecordCursor& c, CStaff& s) {
    for (uint8_t* p : {&s.btEndingBar, &s.btInfo1, &s.btInfo2, &s.btChannel, &s.btInfo4, &s.btInfo5,
                       &s.btInfo6, &s.btInfo7})
        c.Byte(*p);
    c.Bytes(s.btInfo8, sizeof s.btInfo8);
    c.Byte(s.btPatch);
}

// The record of the staff's version, in file order; fields it does not store stay as they are.
bool ReadHeaderRecord(CInputStream& in, CStaff& s) {
    const RecordLayout layout = LayoutOf(s.GetVersion());
    uint8_t abt[kLargestRecord];
    if (!in.ReadBytes(abt, RecordSize(layout))) return false;
    RecordCursor c(abt);
    uint16_t nNumLyric = 0;
    switch (layout) {
    case RecordLayout::k130:
        c.Byte(s.btEndingBar), c.Byte(s.btInfo1), c.Skip(1), c.Byte(s.btChannel), c.Skip(1);
        c.Byte(s.btInfo5), c.Skip(1), c.Byte(s.btInfo7), c.Skip(3), c.Byte(s.btPatch);
        c.Words({&s.nInfo21, &s.nInfo23, &s.nInfo25, &s.nInfo28, &s.nInfo32, &s.nInfo34});
        c.Skip(1), c.Byte(s.btInfo36);
        break;
    case RecordLayout::k150:
    case RecordLayout::k155:
        LeadingBytes(c, s);
        if (layout == RecordLayout::k155) c.Byte(s.btInfo12);
        c.Words(
            {&s.nInfo21, &s.nInfo23, &s.nInfo25, &s.nInfo28, &s.nInfo30, &s.nInfo32, &s.nInfo34});
        c.Skip(1), c.Byte(s.btInfo36);
        break;
    case RecordLayout::k170:
        LeadingBytes(c, s);
        c.Byte(s.btInfo12);
        c.Words(
            {&s.nInfo21, &s.nInfo23, &s.nInfo25, &s.nInfo28, &s.nInfo30, &s.nInfo32, &s.nInfo34});
        c.Byte(s.btInfo36), c.Skip(2);
        break;
    case RecordLayout::k175:
        LeadingBytes(c, s);
        c.Byte(s.btInfo12);
        c.Words({&s.nInfo21, &s.nInfo23, &s.nInfo25});
        c.Skip(1);
        c.Words({&s.nInfo28, &s.nInfo30, &s.nInfo32, &s.nInfo34});
        c.Byte(s.btInfo36), c.Word(s.nInfo37);
        break;
    case RecordLayout::k200:
        LeadingBytes(c, s);
        c.Byte(s.btInfo12), c.Bytes(s.btInfo13, sizeof s.btInfo13);
        c.Words({&s.nInfo21, &s.nInfo23, &s.nInfo25});
        c.Byte(s.btInfo27);
        c.Words({&s.nInfo28, &s.nInfo30, &s.nInfo32, &s.nInfo34});
        c.Byte(s.btInfo36), c.Word(s.nInfo37);
        break;
    }
    c.Word(nNumLyric);
    s.nNumLyric = static_cast<int16_t>(nNumLyric);
    if (layout != RecordLayout::k200) s.btInfo27 = kDefaultInfo27;
    return true;
}

bool EndedAt(CInputStream& in, int64_t nAt) {
    ReportUnexpectedEnd(in, nAt);
    return false;
}

// The words before the object list, at nAt, did not all come.
bool ObjectListMissing(CInputStream& in, int64_t nAt) {
    in.Messages().Printf("error in file, at file offset=%08x\n", Offset(nAt));
    return false;
}

// The data ended in a word of a lyric block that starts its text at nTextAt (or would): the object
// list after the lyrics is missing. Where it would begin, the stream stands once every line left
// (nLines, this one included) has moved on by the block size in force, which a word that comes
// up short does not change.
bool EndedInLyrics(CInputStream& in, int64_t nTextAt, uint16_t nBlockSize, int nLines) {
    return ObjectListMissing(in, nTextAt + int64_t{nBlockSize} * nLines);
}

} // namespace

bool CStaff::Load(CInputStream& in, CLogFile& log) {
    const int16_t nVersion = GetVersion();
    const int64_t nAt = in.Tell();
    strName = ReadString(in);
    log.Printf("name=%s\n", strName.c_str());
    if (nVersion >= kVersion200) {
        strLabel = ReadString(in);
        log.Printf("label=%s\n", strLabel.c_str());
        strInst = ReadString(in);
        log.Printf("inst=%s\n", strInst.c_str());
    }
    strGroup = ReadString(in);
    log.Printf("group=%s\n", strGroup.c_str());
    if (!ChargeStaff(in.Messages(), *this, in.Tell() - nAt, nAt)) return false;

    ClearHeader(*this);
    const int64_t nRecordAt = in.Tell();
    if (!ReadHeaderRecord(in, *this)) return EndedAt(in, nRecordAt);
    if (nVersion == kVersion155 && nNumLyric == kNoLyrics155) nNumLyric = 0;
    if (LayoutOf(nVersion) != RecordLayout::k130 && nNumLyric != 0) {
        for (uint16_t* pWord : {&nInfo41, &nInfo43}) {
            const int64_t nWordAt = in.Tell();
            if (!in.ReadU16(*pWord)) return EndedAt(in, nWordAt);
        }
    }
    if (!LoadLyrics(in, log)) return false;
    return LoadObjects(in, log);
}

bool CStaff::LoadLyrics(CInputStream& in, CLogFile& log) {
    const int64_t nAt = in.Tell();
    log.Printf("#lyric = %d\n", nNumLyric);
    if (nNumLyric < 0 || nNumLyric > kMaxLyricLines) {
        in.Messages().Printf("invalid nNumLyric=%d at file offset=%08x\n", nNumLyric, Offset(nAt));
        return false;
    }
    vecLyrics.assign(static_cast<size_t>(nNumLyric), std::string());
    vecSyllables.assign(static_cast<size_t>(nNumLyric), CSyllableLine());
    for (int i = 0; i < nNumLyric; ++i) {
        if (!in.ReadU16(nLyricBlockSize))
            return EndedInLyrics(in, in.Tell(), nLyricBlockSize, nNumLyric - i);
        nLyricInfo1 = 0;
        if (nLyricBlockSize != 0) {
            if (!in.ReadU16(nLyricInfo1))
                return EndedInLyrics(in, in.Tell(), nLyricBlockSize, nNumLyric - i);
            const int64_t nTextAt = in.Tell();
            if (!in.ReadU16(nLyricInfo2))
                return EndedInLyrics(in, nTextAt, nLyricBlockSize, nNumLyric - i);
            // A line ends at the end of its block even without its empty string, so that one
            // block cannot hold more syllables than it has bytes.
            while (in.Tell() < nTextAt + nLyricBlockSize) {
                const int64_t nSyllableAt = in.Tell();
                if (!ReadSyllable(in, vecSyllables[i])) break;
                if (!ChargeSyllable(in.Messages(), *this, in.Tell() - nSyllableAt, nSyllableAt))
                    return false;
            }
            // The block may hold more than its strings.
            in.SeekAhead(nTextAt, nLyricBlockSize);
            vecSyllables[i].ShrinkToFit();
            vecLyrics[i] = vecSyllables[i].Text();
        }
        if (!log.IsDiscarding()) log.Printf("lyric%d : %s\n", i, vecLyrics[i].c_str());
    }
    return true;
}

bool CStaff::LoadObjects(CInputStream& in, CLogFile& log) {
    const int64_t nAt = in.Tell();
    uint16_t nWord = 0;
    uint16_t nCount = 0;
    bool bRead = in.ReadU16(nWord);
    if (bRead && nNumLyric != 0) bRead = in.ReadU16(nWord);
    if (bRead) bRead = in.ReadU16(nCount);
    if (!bRead) return ObjectListMissing(in, nAt);
    // From 1.55 the stored count is two more than the records that follow.
    if (GetVersion() >= kVersion155) nCount = static_cast<uint16_t>(nCount - 2);
    const int16_t nObjs = static_cast<int16_t>(nCount);
    if (nObjs < 0) {
        in.Messages().Printf("invalid objcount=%d, at file offset=%08x\n", nObjs, Offset(nAt));
        return false;
    }
    // No reservation by the count: it comes from the file, the objects may not.
    for (int i = 0; i < nObjs; ++i) {
        ObjPtr pObj = ReadObject(in, log, this);
        if (!pObj) return false;
        vecObjs.push_back(std::move(pObj));
    }
    log.Printf("end of staff\n");
    return true;
}
