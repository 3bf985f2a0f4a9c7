// The compressed container: inflated scores read like plain ones, nesting, the size bound, damaged
// streams, and no temporary file left behind on any path.

#include "reader/Container.h"
#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "model/NWCFile.h"
#include "model/Staff.h"
#include "reader/CharsetDecoder.h"
#include "reader/InputStream.h"
#include "reader/Limits.h"
#include "reader/LogFile.h"
#include "reader/MessageLines.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using sb::Bytes;

using ts::EndsWith;
using ts::Loaded;

Bytes Nest(Bytes b, int nLevels) {
    for (int i = 0; i < nLevels; ++i) b = sb::Compress(b);
    return b;
}

// A score with a little of everything the header and staff readers log.
Bytes SampleScore(uint16_t nVersion, size_t nCommentSize = 300) {
    sb::Score score(nVersion);
    score.Title("Packed").Author("Someone").Comment(std::string(nCommentSize, 'c'));
    sb::Staff& staff = score.AddStaff("Voice");
    staff.Lyrics({"Al", "-le"}).Lyrics({"lu", "-ia"});
    score.AddStaff("Bass");
    return score.Build();
}

// The score followed by bytes up to nSize that the reader never reaches, repeating with a short
// period, so that the stream inflates to far more than eight times its size.
Bytes Padded(const Bytes& score, size_t nSize) {
    Bytes padded = score;
    padded.resize(std::max(nSize, score.size()));
    for (size_t i = score.size(); i < padded.size(); ++i) padded[i] = static_cast<uint8_t>(i % 251);
    return padded;
}

// A zlib stream of stored blocks only: nEmpty empty ones, then the bytes in blocks of the
// largest size. Built in place, as fast as memory is filled.
Bytes StoredStream(const Bytes& plain, size_t nEmpty) {
    constexpr size_t kBlock = 65535;
    const size_t nBlocks = std::max<size_t>(1, (plain.size() + kBlock - 1) / kBlock);
    Bytes z;
    z.reserve(2 + 5 * (nEmpty + nBlocks) + plain.size() + 4);
    z.insert(z.end(), {0x78, 0x01});
    for (size_t i = 0; i < nEmpty; ++i) z.insert(z.end(), {0x00, 0x00, 0x00, 0xff, 0xff});
    for (size_t nAt = 0, k = 0; k < nBlocks; ++k, nAt += kBlock) {
        const size_t n = std::min(kBlock, plain.size() - nAt);
        z.push_back(k + 1 == nBlocks ? 0x01 : 0x00);
        z.insert(z.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                           static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)});
        z.insert(z.end(), plain.begin() + static_cast<long>(nAt),
                 plain.begin() + static_cast<long>(nAt + n));
    }
    const uLong nAdler =
        adler32_z(adler32(0, nullptr, 0), plain.data(), static_cast<z_size_t>(plain.size()));
    for (int nShift = 24; nShift >= 0; nShift -= 8)
        z.push_back(static_cast<uint8_t>(nAdler >> nShift));
    return z;
}

// Every test runs with the temporary folder set to a fresh folder, and checks that the reader
// left no temporary file in it.
class Container : public testing::Test {
protected:
    void SetUp() override {
        const char* szOld = std::getenv("TMPDIR");
        m_bHadTmp = szOld != nullptr;
        if (szOld) m_strOldTmp = szOld;
        m_pWork = std::make_unique<ts::TempDir>();
        m_pTmp = std::make_unique<ts::TempDir>();
        setenv("TMPDIR", m_pTmp->Path().c_str(), 1);
    }
    void TearDown() override {
        EXPECT_EQ(ts::ListDir(m_pTmp->Path()), std::vector<std::string>());
        if (m_bHadTmp)
            setenv("TMPDIR", m_strOldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        m_pTmp.reset();
        m_pWork.reset();
    }

    // The input and the log live in a folder of their own, so that the temporary folder holds
    // nothing else of this test while the reader runs.
    Loaded Load(const Bytes& bytes, int64_t nMaxInflated = 0) {
        return ts::LoadDocument(bytes, m_pWork->Path(), {}, {}, "", nMaxInflated);
    }

    std::unique_ptr<ts::TempDir> m_pWork; // input and log
    std::unique_ptr<ts::TempDir> m_pTmp;  // TMPDIR
    std::string m_strOldTmp;
    bool m_bHadTmp = false;
};

TEST_F(Container, ReadsLikeThePlainScore) {
    // The last one inflates to many windows of the fast inflater.
    const struct {
        uint16_t nVersion;
        size_t nCommentSize;
    } cases[] = {{sb::V130, 0},
                 {sb::V170, 300},
                 {sb::V201, 300},
                 {sb::V200, 300000},
                 {sb::V201, size_t(2) << 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nVersion);
        const Bytes plain = SampleScore(c.nVersion, c.nCommentSize);
        const Loaded p = Load(plain);
        ASSERT_EQ(p.nStatus, 0) << p.strErr;
        for (int nLevels : {1, 2}) {
            SCOPED_TRACE(nLevels);
            const Loaded z = Load(Nest(plain, nLevels));
            EXPECT_EQ(z.nStatus, 0);
            EXPECT_EQ(z.strErr, "");
            EXPECT_TRUE(z.strLog == p.strLog);
            EXPECT_EQ(z.pDoc->strTitle, "Packed");
            // Past its limit a string is read to its end but not kept.
            EXPECT_EQ(z.pDoc->strComment.length(), std::min(c.nCommentSize, kMaxStringBytes));
            ASSERT_EQ(z.pDoc->vecStaves.size(), 2u);
            EXPECT_EQ(z.pDoc->vecStaves[0]->vecLyrics,
                      (std::vector<std::string>{"Al-le", "lu-ia"}));
            EXPECT_EQ(z.pDoc->nContainerDepth, 0);
        }
    }
}

// The copy is the inflated stream byte for byte, whether the stream fits the fast inflater's
// window of output (256 KiB), fills it exactly, or takes several; bytes after the stream are
// left alone.
TEST_F(Container, CopyIsTheInflatedStream) {
    const Bytes score = SampleScore(sb::V200);
    const size_t nWindow = size_t(256) << 10;
    const int64_t nLimit = 16 * nWindow;
    for (const size_t nInflated :
         {nWindow - 1, nWindow, nWindow + 1, 4 * nWindow, 13 * nWindow + 7}) {
        SCOPED_TRACE(nInflated);
        const Bytes inflated = Padded(score, nInflated);
        const Bytes z = sb::Zlib(inflated);
        EXPECT_LT(z.size() * 8, nInflated);
        Bytes trailing = z;
        trailing.insert(trailing.end(), {0x78, 0x9c, 0xde, 0xad, 0xbe, 0xef});
        for (const Bytes& stream : {z, trailing}) {
            std::string strCopy;
            CMessageLines messages;
            const int nStatus =
                static_cast<int>(Inflate(strCopy, stream.data(), stream.size(), nLimit, messages));
            EXPECT_EQ(messages.Text(), "");
            EXPECT_EQ(nStatus, 0);
            EXPECT_TRUE(strCopy == std::string(inflated.begin(), inflated.end()));
        }
    }
}

TEST_F(Container, WholeConversionOfACompressedScore) {
    const ts::Conversion plain = ts::Convert(SampleScore(sb::V200), true);
    const ts::Conversion packed = ts::Convert(sb::Compress(SampleScore(sb::V200)), true);
    EXPECT_EQ(packed.nStatus, 0);
    EXPECT_TRUE(packed.bXmlExists);
    EXPECT_EQ(packed.strLog, plain.strLog);
    EXPECT_EQ(packed.strXml, plain.strXml);
}

TEST_F(Container, NestingHasABound) {
    const Bytes plain = SampleScore(sb::V175);
    const Loaded deepest = Load(Nest(plain, kMaxContainerDepth));
    EXPECT_EQ(deepest.nStatus, 0);
    EXPECT_EQ(deepest.strErr, "");
    EXPECT_EQ(deepest.pDoc->vecStaves.size(), 2u);

    const Loaded tooDeep = Load(Nest(plain, kMaxContainerDepth + 1));
    EXPECT_EQ(tooDeep.nStatus, 13);
    EXPECT_EQ(tooDeep.strErr, "containers nested too deeply\n");
    EXPECT_EQ(tooDeep.strLog, "");
    EXPECT_EQ(tooDeep.pDoc->nContainerDepth, 0);
}

TEST_F(Container, RefusedContents) {
    const Bytes header = sb::Container({});
    const struct {
        const char* what;
        Bytes bytes;
        int nStatus;
        const char* szErrEnd; // the reader's own message, after any of the library's
        bool bLibraryMessage;
    } cases[] = {
        {"only the six header bytes", header, 13,
         "unexpected end of file, at file offset=00000006\n", false},
        // The inflater's reason alone: what it made of the data is no score.
        {"not a zlib stream", sb::Container({'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'}), 13,
         "damaged compressed data: incorrect header check\n", false},
        // A zlib header that asks for a preset dictionary, which zlib names by number only.
        {"a stream that needs a preset dictionary",
         sb::Container({0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00}), 13,
         "damaged compressed data: needs a preset dictionary\n", false},
        {"a zlib stream of something else", sb::Compress({'p', 'l', 'a', 'i', 'n'}), 13,
         "invalid szNWCHeader\n", false},
        {"a zlib stream of nothing", sb::Compress({}), 13, "invalid szNWCHeader\n", false},
        {"a container of only six bytes inside", sb::Compress(header), 13,
         "unexpected end of file, at file offset=00000006\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded r = Load(c.bytes);
        EXPECT_EQ(r.nStatus, c.nStatus);
        EXPECT_TRUE(EndsWith(r.strErr, c.szErrEnd)) << r.strErr;
        EXPECT_EQ(r.strErr.size() > strlen(c.szErrEnd), c.bLibraryMessage) << r.strErr;
        EXPECT_EQ(r.strLog, "");
        EXPECT_EQ(ts::ListDir(m_pTmp->Path()), std::vector<std::string>());
    }
}

// A stream that does not end properly yields nothing, however much of the score came out before
// the fault: the library says what is wrong, and that is the one reason given (the reader is not
// asked about the part that came out). The padded score has its faults beyond the first windows
// that the fast inflater wrote to the copy.
TEST_F(Container, DamagedStreamsYieldNothing) {
    const Bytes plain = SampleScore(sb::V200);
    for (const Bytes& score : {plain, Padded(plain, size_t(3) << 20)}) {
        SCOPED_TRACE(score.size());
        const Bytes z = sb::Zlib(score);
        Bytes noChecksum(z.begin(), z.end() - 4);
        Bytes half(z.begin(), z.begin() + static_cast<long>(z.size() / 2));
        Bytes badData = z;
        badData[badData.size() / 2] ^= 0xFF;
        Bytes badChecksum = z;
        badChecksum.back() ^= 0x01;
        // The library's message in the program's form; zlib's reason for damaged data depends
        // on where the byte falls.
        const std::string strDamaged = "damaged compressed data: ";
        const struct {
            const char* what;
            const Bytes& bytes;
            std::string strReason; // empty: any reason
        } cases[] = {
            {"without its checksum", noChecksum, "unexpected end of file"},
            {"cut in the middle", half, "unexpected end of file"},
            {"a damaged byte of deflate data", badData, ""},
            {"a wrong checksum", badChecksum, "incorrect data check"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const Loaded r = Load(sb::Container(c.bytes));
            EXPECT_EQ(r.nStatus, 13);
            const std::vector<std::string> vecLines = ts::Lines(r.strErr);
            ASSERT_EQ(vecLines.size(), 1u) << r.strErr;
            EXPECT_EQ(vecLines[0].compare(0, strDamaged.size(), strDamaged), 0) << r.strErr;
            if (!c.strReason.empty()) {
                EXPECT_EQ(vecLines[0], strDamaged + c.strReason);
            }
            EXPECT_EQ(r.strLog, "");
            EXPECT_TRUE(r.pDoc->vecStaves.empty());
        }

        // After a complete stream, whatever follows is not looked at.
        Bytes trailing = z;
        trailing.insert(trailing.end(), {0xde, 0xad, 0xbe, 0xef});
        const Loaded r = Load(sb::Container(trailing));
        EXPECT_EQ(r.nStatus, 0);
        EXPECT_EQ(r.strErr, "");
        EXPECT_EQ(r.pDoc->vecStaves.size(), 2u);
    }
}

TEST_F(Container, InflatedSizeHasABound) {
    const Bytes plain = SampleScore(sb::V201);
    const int64_t nSize = static_cast<int64_t>(plain.size());
    const struct {
        int64_t nLimit;
        int nStatus;
        const char* szErr;
    } cases[] = {
        {nSize, 0, ""},
        {nSize - 1, 13, "inflated data too large\n"},
        {1, 13, "inflated data too large\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nLimit);
        const Loaded once = Load(sb::Compress(plain), c.nLimit);
        const Loaded twice = Load(Nest(plain, 2), c.nLimit);
        EXPECT_EQ(once.nStatus, c.nStatus);
        EXPECT_EQ(once.strErr, c.szErr);
        EXPECT_EQ(twice.nStatus, c.nStatus);
        EXPECT_EQ(twice.strErr, c.szErr);
    }
}

// At the bounds in force, not lowered ones: a stored stream that inflates to exactly the bound,
// one byte more, and a short score behind more empty blocks than the bound has bytes (zlib takes
// it, however long the stream).
TEST_F(Container, StreamsAtTheBoundsInForce) {
    const Bytes plain = SampleScore(sb::V200);
    const auto nEmptyBlocks = static_cast<size_t>(kMaxInflatedSize / 5 + 100000);
    const struct {
        const char* what;
        Bytes z;
        int nStatus;
        const char* szErr;
    } cases[] = {
        {"inflating to the bound", StoredStream(Padded(plain, kMaxInflatedSize), 0), 0, ""},
        {"inflating one byte past the bound", StoredStream(Padded(plain, kMaxInflatedSize + 1), 0),
         13, "inflated data too large\n"},
        {"behind empty blocks", StoredStream(plain, nEmptyBlocks), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded r = Load(sb::Container(c.z));
        EXPECT_EQ(r.nStatus, c.nStatus);
        EXPECT_EQ(r.strErr, c.szErr);
        EXPECT_EQ(r.pDoc->vecStaves.size(), c.nStatus == 0 ? 2u : 0u);
    }
    EXPECT_GT(cases[2].z.size(), static_cast<size_t>(kMaxInflatedSize));

    // Longer than any container is read: refused before anything past the header is looked at
    // (the stream is told the length; it reads only the container's header).
    const Bytes packed = sb::Compress(plain);
    const CCharsetDecoder decoder("");
    CMessageLines messages;
    CInputStream in(packed.data(), static_cast<size_t>(kMaxCompressedSize) + 7, decoder, messages);
    CLogFile log;
    CNWCFile huge;
    EXPECT_EQ(static_cast<int>(huge.Load(in, log)), 13);
    EXPECT_EQ(messages.Text(), "compressed data too large\n");
}

// The container inflates in memory: with no file descriptor left, a compressed score still reads.
TEST_F(Container, InflatesWithoutAnyFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime opens files of its own";
#endif
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    auto fnNoMoreFiles = [&] {
        const int fdFree = open("/dev/null", O_RDONLY); // the lowest free descriptor
        close(fdFree);
        rlimit low = old;
        low.rlim_cur = static_cast<rlim_t>(fdFree);
        setrlimit(RLIMIT_NOFILE, &low);
    };
    auto fnRestore = [&] { setrlimit(RLIMIT_NOFILE, &old); };
    const Bytes plain = SampleScore(sb::V200);
    const Loaded r =
        ts::LoadDocument(sb::Compress(plain), m_pWork->Path(), fnNoMoreFiles, fnRestore);
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_EQ(r.strErr, "");
    EXPECT_EQ(r.strLog, ts::LoadDocument(plain, m_pWork->Path()).strLog);
}

} // namespace
