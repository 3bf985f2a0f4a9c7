#include "reader/ZlibWalk.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kMaxCodeBits = 15;
constexpr unsigned kEndOfBlock = 256;
// Literal/length symbols 286 and 287 and distance symbols 30 and 31 have a code in the fixed
// block but stand for nothing: zlib refuses them when they come.
constexpr unsigned kLengthSymbols = 286;
constexpr unsigned kDistanceSymbols = 30;

constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of the code-length code.
constexpr uint8_t kCodeLengthOrder[] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// The stream's bits, least significant first. Past the end of the data they read as zero, and
// Overrun() tells that some of them were taken.
class BitReader {
public:
    BitReader(const uint8_t* p, size_t n) : pStart_(p), p_(p), pEnd_(p + n) {}

    // At least 56 bits in the buffer: enough for a length and a distance with their extra bits.
    void Refill() {
        if (pEnd_ - p_ >= 8) {
            uint64_t nWord;
            std::memcpy(&nWord, p_, 8);
            nBuf_ |= Little(nWord) << nBits_;
            p_ += (63 - nBits_) >> 3;
            nBits_ |= 56;
            return;
        }
        while (nBits_ <= 56) {
            if (p_ < pEnd_)
                nBuf_ |= uint64_t(*p_++) << nBits_;
            else
                nPast_ += 8;
            nBits_ += 8;
        }
    }
    uint32_t Peek(int n) const { return static_cast<uint32_t>(nBuf_ & ((uint64_t(1) << n) - 1)); }
    void Drop(int n) {
        nBuf_ >>= n;
        nBits_ -= n;
    }
    uint32_t Take(int n) {
        const uint32_t nValue = Peek(n);
        Drop(n);
        return nValue;
    }
    bool Overrun() const { return nPast_ > nBits_; }

    // Goes on to the next whole byte; returns its offset in the data.
    size_t AlignToByte() {
        Drop(nBits_ & 7);
        return static_cast<size_t>(p_ - pStart_) - static_cast<size_t>((nBits_ - nPast_) >> 3);
    }
    // Reads on from the byte at nOffset (at most the size of the data).
    void Seat(size_t nOffset) {
        p_ = pStart_ + nOffset;
        nBuf_ = 0;
        nBits_ = 0;
        nPast_ = 0;
    }
    size_t Size() const { return static_cast<size_t>(pEnd_ - pStart_); }
    const uint8_t* Data() const { return pStart_; }

private:
    static uint64_t Little(uint64_t n) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return __builtin_bswap64(n);
#else
        return n;
#endif
    }

    const uint8_t* pStart_;
    const uint8_t* p_;
    const uint8_t* pEnd_;
    uint64_t nBuf_ = 0;
    int nBits_ = 0;
    int nPast_ = 0; // zero bits put into the buffer past the end of the data
};

// A prefix code. Codes of up to kTableBits bits are found in one table indexed by the next bits
// of the stream: each entry holds the symbol whose code those bits begin with (shifted left by 4)
// and that code's length, or 0. Longer codes, rare by their nature, are found bit by bit.
constexpr int kTableBits = 10;
struct HuffmanCode {
    int nBits = 1;
    uint16_t aEntry[1 << kTableBits];
    uint16_t aCount[kMaxCodeBits + 1];
    uint16_t aSorted[288]; // the symbols by code length, then by value

    // 0 for bits that begin no code; otherwise the symbol (shifted left by 4), after taking its
    // code.
    uint32_t Decode(BitReader& bits) const {
        uint32_t nEntry = aEntry[bits.Peek(nBits)];
        if (nEntry == 0) nEntry = DecodeLong(bits.Peek(kMaxCodeBits));
        bits.Drop(static_cast<int>(nEntry & 15));
        return nEntry;
    }

private:
    // The entry of the code that the bits begin with, found length by length.
    uint32_t DecodeLong(uint32_t nPeek) const {
        int nCode = 0, nFirst = 0, nIndex = 0;
        for (int nLen = 1; nLen <= kMaxCodeBits; ++nLen) {
            nCode |= static_cast<int>((nPeek >> (nLen - 1)) & 1);
            const int nCount = aCount[nLen];
            if (nCode - nCount < nFirst)
                return uint32_t(aSorted[nIndex + nCode - nFirst]) << 4 |
                       static_cast<uint32_t>(nLen);
            nIndex += nCount;
            nFirst = (nFirst + nCount) << 1;
            nCode <<= 1;
        }
        return 0;
    }
};

// What zlib looks at in a set of code lengths: the code space left over (negative when the
// lengths over-subscribe it) and the longest length.
struct CodeSpace {
    int nLeft;
    int nMaxLength;
};

// The code of the given lengths (0: the symbol has none), built unless over-subscribed.
CodeSpace BuildCode(const uint8_t* pLengths, unsigned nSymbols, HuffmanCode& code) {
    std::fill_n(code.aCount, kMaxCodeBits + 1, uint16_t(0));
    for (unsigned n = 0; n < nSymbols; ++n) ++code.aCount[pLengths[n]];
    int nMax = kMaxCodeBits;
    while (nMax > 0 && code.aCount[nMax] == 0) --nMax;
    int nLeft = 1;
    for (int nLen = 1; nLen <= kMaxCodeBits; ++nLen) {
        nLeft = (nLeft << 1) - code.aCount[nLen];
        if (nLeft < 0) return {nLeft, nMax};
    }
    code.nBits = std::min(std::max(nMax, 1), kTableBits);
    std::fill_n(code.aEntry, size_t(1) << code.nBits, uint16_t(0));
    unsigned aNext[kMaxCodeBits + 1] = {};
    unsigned aOffset[kMaxCodeBits + 1] = {};
    unsigned nCode = 0;
    for (int nLen = 1; nLen <= kMaxCodeBits; ++nLen) {
        nCode = (nCode + (nLen == 1 ? 0u : code.aCount[nLen - 1])) << 1;
        aNext[nLen] = nCode;
        if (nLen < kMaxCodeBits) aOffset[nLen + 1] = aOffset[nLen] + code.aCount[nLen];
    }
    for (unsigned nSym = 0; nSym < nSymbols; ++nSym) {
        const int nLen = pLengths[nSym];
        if (nLen == 0) continue;
        code.aSorted[aOffset[nLen]++] = static_cast<uint16_t>(nSym);
        const unsigned nForward = aNext[nLen]++;
        if (nLen > code.nBits) continue;
        // Codes go into the stream from their top bit: the table is indexed by them reversed.
        unsigned nReversed = 0;
        for (int n = 0; n < nLen; ++n) nReversed |= ((nForward >> n) & 1) << (nLen - 1 - n);
        const auto nEntry = static_cast<uint16_t>(nSym << 4 | static_cast<unsigned>(nLen));
        for (unsigned n = nReversed; n < (1u << code.nBits); n += 1u << nLen)
            code.aEntry[n] = nEntry;
    }
    return {nLeft, nMax};
}

class Walker {
public:
    Walker(const uint8_t* p, size_t n, int64_t nLimit)
        : bits_(p, n), nLimit_(nLimit), nFull_(nLimit + 1), pLit_(std::make_unique<HuffmanCode>()),
          pDist_(std::make_unique<HuffmanCode>()) {}

    // The bytes the stream inflates to, as far as the walk went.
    int64_t Inflated() const { return nOut_; }

    ZlibWalk Run() {
        for (;;) {
            bits_.Refill();
            const bool bFinal = bits_.Take(1) != 0;
            const uint32_t nType = bits_.Take(2);
            Step step = Step::kDoubtful;
            if (nType == 0)
                step = Stored();
            else if (nType == 1)
                step = Coded(FixedCodes());
            else if (nType == 2)
                step = Coded(DynamicCodes());
            if (step == Step::kOverBound) return ZlibWalk::kOverBound;
            if (step == Step::kDoubtful || bits_.Overrun()) return ZlibWalk::kDoubtful;
            if (bFinal) return End();
        }
    }

private:
    enum class Step { kNext, kOverBound, kDoubtful };

    // After the last block: the check's four bytes must be there, within the bound.
    ZlibWalk End() {
        const size_t nOffset = bits_.AlignToByte();
        if (bits_.Overrun() || bits_.Size() - nOffset < 4 || nOut_ > nLimit_)
            return ZlibWalk::kDoubtful;
        return ZlibWalk::kSound;
    }

    Step Stored() {
        const size_t nOffset = bits_.AlignToByte();
        if (bits_.Overrun() || bits_.Size() - nOffset < 4) return Step::kDoubtful;
        const uint8_t* p = bits_.Data() + nOffset;
        const unsigned nLength = p[0] | unsigned(p[1]) << 8;
        if (nLength != (~(p[2] | unsigned(p[3]) << 8) & 0xffff)) return Step::kDoubtful;
        const int64_t nThere =
            std::min<int64_t>(nLength, static_cast<int64_t>(bits_.Size() - nOffset - 4));
        // zlib stops copying where its output is full; a block ending just there would have it
        // read the next header.
        if (nOut_ + nLength > nFull_ && nOut_ + nThere >= nFull_) return Step::kOverBound;
        if (nThere < nLength || nOut_ + nLength >= nFull_) return Step::kDoubtful;
        nOut_ += nLength;
        bits_.Seat(nOffset + 4 + nLength);
        return Step::kNext;
    }

    bool FixedCodes() {
        uint8_t aLengths[288 + 32];
        std::fill_n(aLengths, 144, uint8_t(8));
        std::fill_n(aLengths + 144, 112, uint8_t(9));
        std::fill_n(aLengths + 256, 24, uint8_t(7));
        std::fill_n(aLengths + 280, 8, uint8_t(8));
        std::fill_n(aLengths + 288, 32, uint8_t(5));
        BuildCode(aLengths, 288, *pLit_);
        BuildCode(aLengths + 288, 32, *pDist_);
        return true;
    }

    // Reads the codes of a dynamic block; false where zlib refuses them. zlib takes a
    // literal/length code or a distance code that leaves code space over only when its one code
    // is one bit long, and a distance code without any codes (refused only when a distance
    // comes); everything else must fill the code space exactly.
    bool DynamicCodes() {
        bits_.Refill();
        const unsigned nLit = bits_.Take(5) + 257;
        const unsigned nDist = bits_.Take(5) + 1;
        const unsigned nLengthCodes = bits_.Take(4) + 4;
        if (nLit > kLengthSymbols || nDist > kDistanceSymbols) return false;
        uint8_t aCodeLengths[19] = {};
        for (unsigned n = 0; n < nLengthCodes; ++n) {
            bits_.Refill();
            aCodeLengths[kCodeLengthOrder[n]] = static_cast<uint8_t>(bits_.Take(3));
        }
        HuffmanCode& lengthCode = *pDist_; // free until the distance code is built
        if (BuildCode(aCodeLengths, 19, lengthCode).nLeft != 0) return false;

        uint8_t aLengths[kLengthSymbols + kDistanceSymbols];
        unsigned nHave = 0;
        while (nHave < nLit + nDist) {
            bits_.Refill();
            if (bits_.Overrun()) return false;
            const uint32_t nSym = lengthCode.Decode(bits_) >> 4;
            if (nSym < 16) {
                aLengths[nHave++] = static_cast<uint8_t>(nSym);
                continue;
            }
            uint8_t nLength = 0;
            unsigned nRepeat;
            if (nSym == 16) {
                if (nHave == 0) return false;
                nLength = aLengths[nHave - 1];
                nRepeat = 3 + bits_.Take(2);
            } else if (nSym == 17) {
                nRepeat = 3 + bits_.Take(3);
            } else {
                nRepeat = 11 + bits_.Take(7);
            }
            if (nHave + nRepeat > nLit + nDist) return false;
            std::fill_n(aLengths + nHave, nRepeat, nLength);
            nHave += nRepeat;
        }
        if (bits_.Overrun() || aLengths[kEndOfBlock] == 0) return false;
        const CodeSpace lit = BuildCode(aLengths, nLit, *pLit_);
        if (lit.nLeft < 0 || (lit.nLeft > 0 && lit.nMaxLength != 1)) return false;
        const CodeSpace dist = BuildCode(aLengths + nLit, nDist, *pDist_);
        return dist.nLeft >= 0 && (dist.nLeft == 0 || dist.nMaxLength <= 1);
    }

    // Walks the codes of one block up to its end.
    Step Coded(bool bCodes) {
        if (!bCodes) return Step::kDoubtful;
        // A copy of the reader, which the compiler keeps in registers.
        BitReader bits = bits_;
        const Step step = CodedWith(bits);
        bits_ = bits;
        return step;
    }

    Step CodedWith(BitReader& bits) {
        const HuffmanCode& lit = *pLit_;
        const HuffmanCode& dist = *pDist_;
        int64_t nOut = nOut_;
        for (;;) {
            bits.Refill();
            if (bits.Overrun()) return Step::kDoubtful;
            if (nOut >= nFull_) {
                nOut_ = nOut;
                bits_ = bits;
                const Step step = AfterFullChunk();
                bits = bits_;
                return step;
            }
            const uint32_t nEntry = lit.Decode(bits);
            if (nEntry == 0) return Step::kDoubtful;
            uint32_t nSym = nEntry >> 4;
            if (nSym < kEndOfBlock) {
                ++nOut;
                continue;
            }
            if (nSym == kEndOfBlock) {
                nOut_ = nOut;
                return Step::kNext;
            }
            if (nSym >= kLengthSymbols) return Step::kDoubtful;
            nSym -= kEndOfBlock + 1;
            const unsigned nLength = kLengthBase[nSym] + bits.Take(kLengthExtra[nSym]);
            const uint32_t nDistEntry = dist.Decode(bits);
            const uint32_t nDistSym = nDistEntry >> 4;
            if (nDistEntry == 0 || nDistSym >= kDistanceSymbols) return Step::kDoubtful;
            const unsigned nDistance =
                kDistanceBase[nDistSym] + bits.Take(kDistanceExtra[nDistSym]);
            if (nDistance > static_cast<uint64_t>(nOut)) return Step::kDoubtful;
            nOut += nLength;
        }
    }

    // zlib's output is full one byte past the bound. zlib still decodes the next literal or
    // length and its distance code before it notices; an end of block would have it read on.
    Step AfterFullChunk() {
        const uint32_t nEntry = pLit_->Decode(bits_);
        uint32_t nSym = nEntry >> 4;
        if (nEntry == 0 || nSym == kEndOfBlock || nSym >= kLengthSymbols) return Step::kDoubtful;
        if (nSym > kEndOfBlock) {
            nSym -= kEndOfBlock + 1;
            bits_.Drop(kLengthExtra[nSym]);
            const uint32_t nDistEntry = pDist_->Decode(bits_);
            if (nDistEntry == 0 || nDistEntry >> 4 >= kDistanceSymbols) return Step::kDoubtful;
        }
        return bits_.Overrun() ? Step::kDoubtful : Step::kOverBound;
    }

    BitReader bits_;
    const int64_t nLimit_;
    const int64_t nFull_; // where zlib's output is full: one byte past the bound
    int64_t nOut_ = 0;
    std::unique_ptr<HuffmanCode> pLit_;
    std::unique_ptr<HuffmanCode> pDist_;
};

} // namespace

ZlibWalk WalkZlibStream(const uint8_t* pData, size_t nSize, int64_t nLimit, int64_t* pnInflated) {
    // zlib's header: deflate, a window of at most 32 KiB, the check bits, no preset dictionary.
    if (nSize < 2) return ZlibWalk::kDoubtful;
    const unsigned nMethod = pData[0], nFlags = pData[1];
    if ((nMethod & 0x0f) != 8 || (nMethod >> 4) > 7 || (nMethod << 8 | nFlags) % 31 != 0 ||
        (nFlags & 0x20) != 0)
        return ZlibWalk::kDoubtful;
    Walker walker(pData + 2, nSize - 2, nLimit);
    const ZlibWalk walk = walker.Run();
    if (pnInflated) *pnInflated = walker.Inflated();
    return walk;
}
