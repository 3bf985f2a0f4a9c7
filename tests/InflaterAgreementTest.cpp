// Both inflaters give every zlib stream the same answer: the fast one, trusted with the streams
// whose walk finds them sound, and the library's stream alone. Crafted streams of every kind zlib
// refuses, streams at the bound on the inflated size, and the fuzzer's corpus of raw streams.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "reader/Container.h"
#include "reader/Limits.h"
#include "reader/MessageLines.h"
#include "reader/ZlibWalk.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using sb::Bytes;

constexpr int64_t kChunk = 64 * 1024; // what the library's stream is asked for at a time

// Deflate data as it goes into the stream: values least significant bit first, prefix codes most
// significant bit first.
class DeflateBits {
public:
    DeflateBits& Bits(uint32_t nValue, int nCount) {
        for (int i = 0; i < nCount; ++i) Bit((nValue >> i) & 1);
        return *this;
    }
    DeflateBits& Code(uint32_t nCode, int nLength) {
        for (int i = nLength - 1; i >= 0; --i) Bit((nCode >> i) & 1);
        return *this;
    }
    DeflateBits& Align() {
        while (m_nUsed != 0) Bit(0);
        return *this;
    }
    DeflateBits& Byte(uint8_t n) { return Align().Bits(n, 8); }
    const Bytes& Data() const { return m_bytes; }

private:
    void Bit(uint32_t n) {
        if (m_nUsed == 0) m_bytes.push_back(0);
        m_bytes.back() = static_cast<uint8_t>(m_bytes.back() | n << m_nUsed);
        m_nUsed = (m_nUsed + 1) & 7;
    }
    Bytes m_bytes;
    int m_nUsed = 0;
};

struct Code {
    uint32_t nCode;
    int nLength;
};
// The canonical codes of the lengths (the codes of over-subscribed lengths are what they are).
std::vector<Code> Canonical(const std::vector<int>& vecLengths) {
    std::vector<Code> codes(vecLengths.size());
    uint32_t nCode = 0;
    for (int nLength = 1; nLength <= 15; ++nLength) {
        for (size_t nSym = 0; nSym < vecLengths.size(); ++nSym)
            if (vecLengths[nSym] == nLength) codes[nSym] = {nCode++, nLength};
        nCode <<= 1;
    }
    return codes;
}

// Symbols the block bodies below use.
constexpr int kA = 'a', kB = 'b', kEnd = 256, kLength3 = 257;

// Lengths of the symbols 0 to n-1, all 0 but the given ones.
std::vector<int> Lengths(size_t n, std::initializer_list<std::pair<int, int>> symbolLengths) {
    std::vector<int> vec(n, 0);
    for (const auto& [nSym, nLength] : symbolLengths) vec[static_cast<size_t>(nSym)] = nLength;
    return vec;
}

// A dynamic block: its codes, the code-length code that sends them (by default every length
// 0 to 15 a four-bit code), and its body as literal/length symbols, each length symbol followed
// by the distance symbol given after it.
struct Dynamic {
    std::vector<int> vecLit = Lengths(258, {{kA, 2}, {kB, 2}, {kEnd, 2}, {kLength3, 2}});
    std::vector<int> vecDist = {1, 1};
    std::vector<int> vecCodeLengths = Lengths(19, {{0, 4},
                                                   {1, 4},
                                                   {2, 4},
                                                   {3, 4},
                                                   {4, 4},
                                                   {5, 4},
                                                   {6, 4},
                                                   {7, 4},
                                                   {8, 4},
                                                   {9, 4},
                                                   {10, 4},
                                                   {11, 4},
                                                   {12, 4},
                                                   {13, 4},
                                                   {14, 4},
                                                   {15, 4}});
    std::vector<int> vecSent; // code-length symbols sent instead of the lengths
    std::vector<int> vecBody = {kA, kB, kLength3, 0, kEnd}; // "abbbb"
    int nLitCount = -1;                                     // HLIT + 257 when not that of vecLit
};

void PutDynamic(DeflateBits& bits, bool bFinal, const Dynamic& d) {
    constexpr int kOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int nLit = d.nLitCount >= 0 ? d.nLitCount : static_cast<int>(d.vecLit.size());
    bits.Bits(bFinal, 1).Bits(2, 2).Bits(static_cast<uint32_t>(nLit - 257), 5);
    bits.Bits(static_cast<uint32_t>(d.vecDist.size() - 1), 5).Bits(19 - 4, 4);
    for (const int nSym : kOrder) bits.Bits(static_cast<uint32_t>(d.vecCodeLengths[nSym]), 3);
    const std::vector<Code> clen = Canonical(d.vecCodeLengths);
    std::vector<int> vecSent = d.vecSent;
    if (vecSent.empty()) {
        vecSent = d.vecLit;
        vecSent.insert(vecSent.end(), d.vecDist.begin(), d.vecDist.end());
    }
    for (const int n : vecSent) {
        // 100 + n: the seven extra bits of an 18 (a run of 11 + n zeros).
        if (n >= 100) {
            bits.Bits(static_cast<uint32_t>(n - 100), 7);
            continue;
        }
        bits.Code(clen[static_cast<size_t>(n)].nCode, clen[static_cast<size_t>(n)].nLength);
        if (n == 16) bits.Bits(0, 2);
    }
    const std::vector<Code> lit = Canonical(d.vecLit);
    const std::vector<Code> dist = Canonical(d.vecDist);
    for (size_t i = 0; i < d.vecBody.size(); ++i) {
        const auto nSym = static_cast<size_t>(d.vecBody[i]);
        bits.Code(nSym < lit.size() ? lit[nSym].nCode : 0,
                  nSym < lit.size() ? lit[nSym].nLength : 1);
        if (nSym > kEnd) {
            const auto nDist = static_cast<size_t>(d.vecBody[++i]);
            if (nDist < dist.size() && dist[nDist].nLength > 0)
                bits.Code(dist[nDist].nCode, dist[nDist].nLength);
            else
                bits.Bits(1, 1); // the bit that no one-bit code begins with
        }
    }
}

// Fixed codes: a literal/length symbol, or the five bits of a distance symbol.
void PutFixed(DeflateBits& bits, int nSym) {
    if (nSym < 144)
        bits.Code(0x30 + static_cast<uint32_t>(nSym), 8);
    else if (nSym < 256)
        bits.Code(0x190 + static_cast<uint32_t>(nSym - 144), 9);
    else if (nSym < 280)
        bits.Code(static_cast<uint32_t>(nSym - 256), 7);
    else
        bits.Code(0xc0 + static_cast<uint32_t>(nSym - 280), 8);
}
void PutFixedDistance(DeflateBits& bits, int nSym) {
    bits.Code(static_cast<uint32_t>(nSym), 5);
}

// A zlib stream around the deflate data: the usual header, and the Adler-32 of what zlib
// inflates the data to (of nothing where zlib refuses it).
Bytes Wrap(const Bytes& deflate, uint8_t nCmf = 0x78, int nFlgBase = 0x80) {
    int nFlg = nFlgBase;
    while ((nCmf * 256 + nFlg) % 31 != 0) ++nFlg;
    Bytes z(2 + deflate.size());
    z[0] = nCmf;
    z[1] = static_cast<uint8_t>(nFlg);
    std::copy(deflate.begin(), deflate.end(), z.begin() + 2);
    // Inflate raw to learn the check.
    z_stream s{};
    inflateInit2(&s, -15);
    Bytes out(1 << 20);
    s.next_in = const_cast<uint8_t*>(deflate.data());
    s.avail_in = static_cast<uInt>(deflate.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    inflate(&s, Z_FINISH);
    const uLong nAdler =
        adler32(adler32(0, nullptr, 0), out.data(), static_cast<uInt>(s.total_out));
    inflateEnd(&s);
    for (int nShift = 24; nShift >= 0; nShift -= 8)
        z.push_back(static_cast<uint8_t>(nAdler >> nShift));
    return z;
}

Bytes DynamicStream(const Dynamic& d) {
    DeflateBits bits;
    PutDynamic(bits, true, d);
    return Wrap(bits.Data());
}

// What zlib itself says of the stream: "" when it inflates it to its end, otherwise its
// message ("cut short" when the stream ends early).
std::string ZlibVerdict(const Bytes& z) {
    z_stream s{};
    inflateInit(&s);
    s.next_in = const_cast<uint8_t*>(z.data());
    s.avail_in = static_cast<uInt>(z.size());
    Bytes out(1 << 20);
    int nResult = Z_OK;
    while (nResult == Z_OK) {
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        nResult = inflate(&s, Z_NO_FLUSH);
    }
    const std::string strVerdict = nResult == Z_STREAM_END  ? ""
                                   : nResult == Z_BUF_ERROR ? "cut short"
                                   : s.msg                  ? s.msg
                                           : "zlib error " + std::to_string(nResult);
    inflateEnd(&s);
    return strVerdict;
}
bool ZlibTakes(const Bytes& z) {
    return ZlibVerdict(z).empty();
}

struct Answer {
    int nStatus;
    std::string strErr;
    std::string strCopy;
};

class InflaterAgreement : public testing::Test {
protected:
    Answer Inflate(const std::function<Status(std::string&, const uint8_t*, size_t, int64_t,
                                              CMessageLines&)>& fnInflater,
                   const Bytes& z, int64_t nLimit) {
        Answer answer;
        CMessageLines messages;
        answer.nStatus =
            static_cast<int>(fnInflater(answer.strCopy, z.data(), z.size(), nLimit, messages));
        answer.strErr = messages.Text();
        return answer;
    }

    // Both inflaters' answers to the stream at the bound.
    void ExpectAgreement(const Bytes& z, int64_t nLimit = kMaxInflatedSize) {
        const Answer fast = Inflate(::Inflate, z, nLimit);
        const Answer library = Inflate(InflateWithLibrary, z, nLimit);
        EXPECT_EQ(fast.nStatus, library.nStatus);
        EXPECT_EQ(fast.strErr, library.strErr);
        // Past the bound the copy is dropped: what the library's stream left in it is no answer.
        if (library.nStatus == 0) {
            EXPECT_EQ(fast.strCopy.size(), library.strCopy.size());
            EXPECT_TRUE(fast.strCopy == library.strCopy);
        }
    }

    // Agreement at the default bound and at a bound that the stream may pass, and the walk's
    // verdict (before any bound) against zlib's own, but for the check the walk leaves to the
    // fast inflater.
    void Check(const Bytes& z) {
        const std::string strVerdict = ZlibVerdict(z);
        EXPECT_EQ(WalkZlibStream(z.data(), z.size(), kMaxWalkLimit) == ZlibWalk::kSound,
                  strVerdict.empty() || strVerdict == "incorrect data check")
            << strVerdict;
        ExpectAgreement(z);
        ExpectAgreement(z, 100);
    }

    static constexpr int64_t kMaxWalkLimit = int64_t(1) << 40;
    ts::TempDir m_work;
};

TEST_F(InflaterAgreement, CraftedStreams) {
    const Bytes score = sb::Zlib(ts::Seq(0, 3000));

    // Headers: the window field, the check bits, the method, a preset dictionary.
    DeflateBits fixedAbc;
    fixedAbc.Bits(1, 1).Bits(1, 2);
    for (const int nSym : {kA, kB, int('c'), kEnd}) PutFixed(fixedAbc, nSym);
    const Bytes abc = fixedAbc.Data();
    // zlib keeps a window of 32 KiB whatever the field says: a distance past a small window.
    DeflateBits fixedFar;
    fixedFar.Bits(1, 1).Bits(1, 2);
    for (int i = 0; i < 300; ++i) PutFixed(fixedFar, i % 256);
    PutFixed(fixedFar, kLength3);
    PutFixedDistance(fixedFar, 16); // distances 257 to 384
    fixedFar.Bits(300 - 257, 7);
    PutFixed(fixedFar, kEnd);
    Bytes badCheck = Wrap(abc);
    badCheck[1] ^= 1;
    Bytes dictionary = Wrap(abc, 0x78, 0xa0);
    dictionary.insert(dictionary.begin() + 2, {0, 0, 0, 1});

    // Huffman codes of dynamic blocks, complete or not.
    const Dynamic complete;
    Dynamic clenIncomplete;
    clenIncomplete.vecCodeLengths[15] = 0;
    Dynamic clenOver;
    clenOver.vecCodeLengths[16] = 4;
    Dynamic litIncomplete;
    litIncomplete.vecLit[kLength3] = 0;
    litIncomplete.vecBody = {kA, kB, kEnd};
    Dynamic litOver;
    litOver.vecLit[kA] = 1;
    Dynamic litOnlyEnd; // one code of one bit: the end of the block
    litOnlyEnd.vecLit = Lengths(258, {{kEnd, 1}});
    litOnlyEnd.vecBody = {kEnd};
    Dynamic litOnlyEndTwoBits = litOnlyEnd;
    litOnlyEndTwoBits.vecLit[kEnd] = 2;
    Dynamic distIncomplete;
    distIncomplete.vecDist = {1, 2};
    Dynamic distOne;
    distOne.vecDist = {1};
    Dynamic distOneHole = distOne; // the distance bit that begins no code
    distOneHole.vecBody = {kA, kLength3, 5, kEnd};
    Dynamic distOneTwoBits;
    distOneTwoBits.vecDist = {2};
    Dynamic distNone;
    distNone.vecDist = {0};
    distNone.vecBody = {kA, kB, kEnd};
    Dynamic distNoneUsed = distNone;
    distNoneUsed.vecBody = {kA, kLength3, 0, kEnd};
    Dynamic distOver;
    distOver.vecDist = {1, 1, 1};
    Dynamic noEnd;
    noEnd.vecLit = Lengths(258, {{kA, 1}, {kB, 2}, {kLength3, 2}});
    noEnd.vecBody = {kA};
    Dynamic repeatFirst; // a repeat of the previous length before any length
    repeatFirst.vecCodeLengths[15] = 0;
    repeatFirst.vecCodeLengths[16] = 4;
    repeatFirst.vecSent = {16};
    Dynamic repeatPast; // 138 zeros where fewer lengths are left
    repeatPast.vecCodeLengths[15] = 0;
    repeatPast.vecCodeLengths[18] = 4;
    repeatPast.vecSent = {18, 100 + 127, 18, 100 + 127, 18, 100 + 127};
    Dynamic tooManyLit;
    tooManyLit.nLitCount = 287;
    Dynamic tooManyDist;
    tooManyDist.vecDist = std::vector<int>(31, 5);

    // Other faults of the deflate data.
    DeflateBits fixed286;
    fixed286.Bits(1, 1).Bits(1, 2);
    PutFixed(fixed286, kA);
    PutFixed(fixed286, 286);
    DeflateBits fixedDist30;
    fixedDist30.Bits(1, 1).Bits(1, 2);
    PutFixed(fixedDist30, kA);
    PutFixed(fixedDist30, kLength3);
    PutFixedDistance(fixedDist30, 30);
    DeflateBits tooFarBack;
    tooFarBack.Bits(1, 1).Bits(1, 2);
    PutFixed(tooFarBack, kA);
    PutFixed(tooFarBack, kLength3);
    PutFixedDistance(tooFarBack, 1); // a distance of 2 after one byte
    PutFixed(tooFarBack, kEnd);
    DeflateBits type3;
    type3.Bits(1, 1).Bits(3, 2).Bits(0, 5);
    const auto Stored = [](uint16_t nLength, uint16_t nComplement) {
        DeflateBits bits;
        bits.Bits(1, 1).Bits(0, 2);
        for (const uint16_t n : {nLength, nComplement}) bits.Byte(n & 0xff).Byte(n >> 8);
        for (int i = 0; i < nLength; ++i) bits.Byte('s');
        return bits.Data();
    };
    Bytes badAdler = score;
    badAdler.back() ^= 1;
    Bytes trailing = score;
    trailing.insert(trailing.end(), {0x78, 0x9c, 0xde, 0xad});

    const struct {
        const char* what;
        Bytes z;
        bool bZlibTakes;
    } cases[] = {
        {"window field 0", Wrap(abc, 0x08), true},
        {"window field 7", Wrap(abc, 0x78), true},
        {"window field 0, a distance of 300", Wrap(fixedFar.Data(), 0x08), true},
        {"window field 8", Wrap(abc, 0x88), false},
        {"window field 15", Wrap(abc, 0xf8), false},
        {"wrong check bits", badCheck, false},
        {"method 7", Wrap(abc, 0x77), false},
        {"preset dictionary", dictionary, false},
        {"complete codes", DynamicStream(complete), true},
        {"code-length code incomplete", DynamicStream(clenIncomplete), false},
        {"code-length code over-subscribed", DynamicStream(clenOver), false},
        {"literal/length code incomplete", DynamicStream(litIncomplete), false},
        {"literal/length code over-subscribed", DynamicStream(litOver), false},
        {"literal/length code of one one-bit code", DynamicStream(litOnlyEnd), true},
        {"literal/length code of one two-bit code", DynamicStream(litOnlyEndTwoBits), false},
        {"distance code incomplete", DynamicStream(distIncomplete), false},
        {"distance code of one one-bit code", DynamicStream(distOne), true},
        {"distance code of one one-bit code, the other bit sent", DynamicStream(distOneHole),
         false},
        {"distance code of one two-bit code", DynamicStream(distOneTwoBits), false},
        {"no distance code, none needed", DynamicStream(distNone), true},
        {"no distance code, one needed", DynamicStream(distNoneUsed), false},
        {"distance code over-subscribed", DynamicStream(distOver), false},
        {"no end-of-block code", DynamicStream(noEnd), false},
        {"repeat before the first length", DynamicStream(repeatFirst), false},
        {"repeat past the last length", DynamicStream(repeatPast), false},
        {"287 literal/length codes", DynamicStream(tooManyLit), false},
        {"31 distance codes", DynamicStream(tooManyDist), false},
        {"fixed literal/length symbol 286", Wrap(fixed286.Data()), false},
        {"fixed distance symbol 30", Wrap(fixedDist30.Data()), false},
        {"distance too far back", Wrap(tooFarBack.Data()), false},
        {"block type 3", Wrap(type3.Data()), false},
        {"stored block", Wrap(Stored(5, 0xfffa)), true},
        {"stored block length mismatch", Wrap(Stored(5, 0xfffb)), false},
        {"a whole score", score, true},
        {"nothing", {}, false},
        {"the header alone", Bytes(score.begin(), score.begin() + 2), false},
        {"cut in the deflate data", Bytes(score.begin(), score.begin() + 40), false},
        {"cut in the check", Bytes(score.begin(), score.end() - 2), false},
        {"without the check", Bytes(score.begin(), score.end() - 4), false},
        {"wrong check", badAdler, false},
        {"garbage after the stream", trailing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZlibTakes(c.z), c.bZlibTakes); // the case is what it says
        Check(c.z);
    }
}

// Streams around the bound, which they reach inside the library's chunk of 64 KiB, at its end or
// long before the end of the stream, with the stream's faults before and after.
TEST_F(InflaterAgreement, StreamsAtTheBound) {
    const int64_t nLimit = 3 * kChunk + 100;
    const int64_t nFull = 4 * kChunk; // the end of the chunk in which the bound lies
    const auto Zeros = [](int64_t n, int nLevel) {
        const Bytes plain(static_cast<size_t>(n), 0);
        uLongf nSize = compressBound(static_cast<uLong>(n));
        Bytes z(nSize);
        compress2(z.data(), &nSize, plain.data(), static_cast<uLong>(n), nLevel);
        z.resize(nSize);
        return z;
    };
    std::vector<std::pair<std::string, Bytes>> streams;
    for (const int nLevel : {0, 6}) {
        for (const int64_t n :
             {nLimit, nLimit + 1, nFull - 1, nFull, nFull + 1, nFull + 258, 3 * nFull}) {
            const std::string strName =
                std::to_string(n) + " bytes at level " + std::to_string(nLevel);
            const Bytes z = Zeros(n, nLevel);
            streams.push_back({strName, z});
            Bytes badAdler = z;
            badAdler.back() ^= 1;
            streams.push_back({strName + ", wrong check", badAdler});
            streams.push_back({strName + ", cut short", Bytes(z.begin(), z.end() - 6)});
            Bytes damaged = z;
            damaged[damaged.size() * 9 / 10] ^= 0x55;
            streams.push_back({strName + ", damaged near its end", damaged});
        }
    }
    for (const auto& [strName, z] : streams) {
        SCOPED_TRACE(strName);
        ExpectAgreement(z, nLimit);
    }

    // A stream far past the bound is not inflated to the bound: the walk alone says so.
    // Nor is one that ends soon after the bound, within the chunk where the library's stream
    // passes it.
    for (const int64_t n : {nLimit + 1000, nFull - 1, 16 * nFull}) {
        SCOPED_TRACE(n);
        for (const int nLevel : {0, 9}) {
            const Bytes z = Zeros(n, nLevel);
            EXPECT_EQ(WalkZlibStream(z.data(), z.size(), nLimit), ZlibWalk::kOverBound);
        }
    }
}

// Long streams, whose walk runs beside the fast inflater: a fault that the walk finds at once, or
// only at the end, after the fast inflater has written much of the copy.
TEST_F(InflaterAgreement, LongStreams) {
    Bytes plain(300000);
    uint32_t nSeed = 7;
    for (uint8_t& n : plain) n = static_cast<uint8_t>((nSeed = nSeed * 1103515245 + 12345) >> 16);
    // Deflate data of it that ends at a whole byte without a final block.
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes open(deflateBound(&s, static_cast<uLong>(plain.size())) + 64);
    s.next_in = plain.data();
    s.avail_in = static_cast<uInt>(plain.size());
    s.next_out = open.data();
    s.avail_out = static_cast<uInt>(open.size());
    deflate(&s, Z_SYNC_FLUSH);
    open.resize(s.total_out);
    deflateEnd(&s);
    ASSERT_GT(open.size(), size_t(128) << 10);

    const auto Closed = [&](const Dynamic& last) {
        DeflateBits bits;
        PutDynamic(bits, true, last);
        Bytes deflate = open;
        deflate.insert(deflate.end(), bits.Data().begin(), bits.Data().end());
        return Wrap(deflate);
    };
    Dynamic onlyEnd;
    onlyEnd.vecLit = Lengths(258, {{kEnd, 1}});
    onlyEnd.vecBody = {kEnd};
    Dynamic onlyEndTwoBits = onlyEnd;
    onlyEndTwoBits.vecLit[kEnd] = 2;
    const Bytes sound = Closed(onlyEnd);
    Bytes window8 = sound;
    window8[0] = 0x88;
    window8[1] = 0;
    while ((window8[0] * 256 + window8[1]) % 31 != 0) ++window8[1];
    const struct {
        const char* what;
        Bytes z;
        bool bZlibTakes;
    } cases[] = {
        {"sound", sound, true},
        {"window field 8", window8, false},
        {"last block's code incomplete", Closed(onlyEndTwoBits), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZlibTakes(c.z), c.bZlibTakes);
        Check(c.z);
    }
}

// The fuzzer's corpus of raw zlib streams.
TEST_F(InflaterAgreement, FuzzerCorpus) {
    std::string strDir = __FILE__;
    strDir = strDir.substr(0, strDir.rfind('/')) + "/../fuzz/inflate-corpus";
    int nFiles = 0;
    for (const std::string& strName : ts::ListDir(strDir)) {
        SCOPED_TRACE(strName);
        const std::string strBytes = ts::ReadFile(strDir + "/" + strName);
        Check(Bytes(strBytes.begin(), strBytes.end()));
        ++nFiles;
    }
    EXPECT_GE(nFiles, 20);
}

} // namespace
