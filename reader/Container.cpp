#include "reader/Container.h"

#include "model/NWCFile.h"
#include "reader/InputStream.h"
#include "reader/Limits.h"
#include "reader/LogFile.h"
#include "reader/MessageLines.h"
#include "reader/ZlibWalk.h"

#ifdef STAVEPORT_ISAL
#include <isa-l/igzip_lib.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int64_t kContainerHeaderSize = 6;
constexpr size_t kInflateChunk = 64 * 1024;

// Room for n more bytes: the copy grows by half again, never much past the bound, so that the
// inflated score takes little more memory than its size.
void Grow(std::string& str, size_t n, int64_t nLimit) {
    const size_t nNeed = str.size() + n;
    if (nNeed <= str.capacity()) return;
    const size_t nCap = std::max(nNeed, str.capacity() + str.capacity() / 2);
    // A fresh string takes the room asked for; a reserve of the string itself may double it.
    std::string strNew;
    strNew.reserve(std::min(nCap, std::max(nNeed, static_cast<size_t>(nLimit) + n)));
    strNew.append(str);
    str.swap(strNew);
}

// The fast inflater's window of output (the copy keeps room for one also without it).
constexpr size_t kFastInflateWindow = size_t(256) << 10;

#ifdef STAVEPORT_ISAL

// Inflates the stream window by window with the fast inflater (about three times as fast as
// zlib). Given only streams whose walk found them sound, so that it takes what zlib takes: true
// when the stream was complete, its check held and all of it, within the bound, is in strOut.
// False for anything else: strOut is then empty again, for zlib to take the stream from the
// beginning and say what is wrong with it.
bool InflateFast(std::string& strOut, const uint8_t* pData, size_t nSize, int64_t nLimit) {
    // About 35 KiB: on the heap, not the stack.
    const auto pState = std::make_unique<inflate_state>();
    inflate_state& st = *pState;
    isal_inflate_init(&st);
    st.crc_flag = ISAL_ZLIB;
    st.next_in = const_cast<uint8_t*>(pData);   // only read
    st.avail_in = static_cast<uint32_t>(nSize); // at most kMaxCompressedSize, 1 GiB
    for (;;) {
        const size_t nOld = strOut.size();
        Grow(strOut, kFastInflateWindow, nLimit);
        // All the room there is: with the size the walk found, one call inflates the stream.
        const size_t nWindow = std::max(kFastInflateWindow, strOut.capacity() - nOld);
        strOut.resize(nOld + nWindow);
        st.next_out = reinterpret_cast<uint8_t*>(&strOut[nOld]);
        st.avail_out = static_cast<uint32_t>(nWindow);
        const uint32_t nInBefore = st.avail_in;
        const int nResult = isal_inflate(&st);
        const size_t nGot = nWindow - st.avail_out;
        strOut.resize(nOld + nGot);
        if (nResult != ISAL_DECOMP_OK || static_cast<int64_t>(strOut.size()) > nLimit) break;
        // Finished only once the check at the end has held; bytes after it are not looked at.
        if (st.block_state == ISAL_BLOCK_FINISH) return true;
        if (nGot == 0 && st.avail_in == nInBefore) break; // cut short: nothing more comes
    }
    strOut.clear();
    return false;
}
#endif

// Inflates up to the room of strOut after nUsed bytes, going on where the last call stopped,
// as zlib's stream has always been read here: a chunk at a time, each filled until it is full or
// the stream ends or fails. The bytes it gave, and after a failure its reason in messages.
size_t InflateChunk(z_stream& z, char* pOut, size_t nRoom, bool& bEnd, bool& bFailed,
                    CMessageLines& messages) {
    z.next_out = reinterpret_cast<Bytef*>(pOut);
    z.avail_out = static_cast<uInt>(nRoom);
    int nErr = Z_OK;
    while (nErr == Z_OK && z.avail_out > 0) nErr = inflate(&z, Z_SYNC_FLUSH);
    switch (nErr) {
    case Z_OK: break;
    case Z_STREAM_END:
        if (z.avail_out) bEnd = true;
        break;
    case Z_BUF_ERROR:
        // zlib wants more than there is.
        messages.Printf("damaged compressed data: unexpected end of file\n");
        bFailed = true;
        break;
    // zlib names two of its faults by number only: a score's stream never asks for a preset
    // dictionary, and inflating can only fail for want of memory.
    case Z_NEED_DICT:
        messages.Printf(z.msg ? "damaged compressed data: %s\n" : "%s\n",
                        z.msg ? z.msg : "damaged compressed data: needs a preset dictionary");
        bFailed = true;
        break;
    case Z_MEM_ERROR:
        messages.Printf(z.msg ? "damaged compressed data: %s\n" : "%s\n",
                        z.msg ? z.msg : "out of memory");
        bFailed = true;
        break;
    default:
        if (z.msg)
            messages.Printf("damaged compressed data: %s\n", z.msg);
        else
            messages.Printf("damaged compressed data: zlib error %d\n", nErr);
        bFailed = true;
    }
    return nRoom - z.avail_out;
}

} // namespace

Status InflateWithLibrary(std::string& strOut, const uint8_t* pData, size_t nSize, int64_t nLimit,
                          CMessageLines& messages) {
    strOut.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        // It can only fail to start for want of memory.
        messages.Printf("out of memory\n");
        return Status::kNotScore;
    }
    std::unique_ptr<z_stream, int (*)(z_streamp)> pEnd(&z, inflateEnd);
    z.next_in = const_cast<Bytef*>(pData); // only read
    z.avail_in = static_cast<uInt>(nSize); // at most kMaxCompressedSize, 1 GiB
    bool bEnd = false, bFailed = false;
    while (!bEnd && !bFailed) {
        // Never more than one byte past the bound: a stream that passes it is refused there,
        // however long it goes on.
        const auto nChunk = static_cast<size_t>(
            std::min<int64_t>(kInflateChunk, nLimit + 1 - static_cast<int64_t>(strOut.size())));
        const size_t nOld = strOut.size();
        Grow(strOut, nChunk, nLimit);
        strOut.resize(nOld + nChunk);
        const size_t nGot = InflateChunk(z, &strOut[nOld], nChunk, bEnd, bFailed, messages);
        strOut.resize(nOld + nGot);
        if (nGot == 0) break;
        if (static_cast<int64_t>(strOut.size()) > nLimit) {
            messages.Printf("inflated data too large\n");
            strOut.clear();
            return Status::kNotScore;
        }
    }
    // A stream that is damaged, fails its check or is cut short (or is no zlib stream at all)
    // ends the conversion with zlib's reason alone: what it inflated so far is no score, and the
    // reader's complaint about it would only mislead. Bytes after the end of a complete stream
    // are not looked at.
    if (!bEnd) {
        strOut.clear();
        return Status::kNotScore;
    }
    return Status::kOk;
}

Status Inflate(std::string& strOut, const uint8_t* pData, size_t nSize, int64_t nLimit,
               CMessageLines& messages) {
    // The walk, which decodes without writing (about as long as the fast inflater takes, and half
    // as long as zlib), tells which streams zlib takes whole, and where zlib would stop at the
    // bound. On a thread of its own beside the fast inflater it made the program slower still:
    // see BENCHMARKS.md.
    int64_t nInflated = 0;
    switch (WalkZlibStream(pData, nSize, nLimit, &nInflated)) {
    case ZlibWalk::kOverBound:
        messages.Printf("inflated data too large\n");
        return Status::kNotScore;
    case ZlibWalk::kSound:
        // The copy's room at once, with a window to spare for the inflater's last call.
        strOut.reserve(static_cast<size_t>(nInflated) + kInflateChunk + kFastInflateWindow);
#ifdef STAVEPORT_ISAL
        // The fast inflater takes streams that zlib refuses: only sound ones are given to it.
        if (InflateFast(strOut, pData, nSize, nLimit)) return Status::kOk;
#endif
        break;
    case ZlibWalk::kDoubtful: break;
    }
    return InflateWithLibrary(strOut, pData, nSize, nLimit, messages);
}

Status CNWCFile::LoadCompressed(CInputStream& in, CLogFile& log) {
    if (nContainerDepth >= kMaxContainerDepth) {
        in.Messages().Printf("containers nested too deeply\n");
        return Status::kNotScore;
    }
    const int64_t nLength = in.Length();
    if (nLength <= kContainerHeaderSize) {
        ReportUnexpectedEnd(in, kContainerHeaderSize);
        return Status::kNotScore;
    }
    if (nLength - kContainerHeaderSize > kMaxCompressedSize) {
        in.Messages().Printf("compressed data too large\n");
        return Status::kNotScore;
    }

    const auto nSize = static_cast<size_t>(nLength - kContainerHeaderSize);
    std::string strScore;
    const Status statusInflated = Inflate(strScore, in.Bytes() + kContainerHeaderSize, nSize,
                                          in.MaxInflatedSize(), in.Messages());
    if (statusInflated != Status::kOk) return statusInflated;

    CInputStream inner(reinterpret_cast<const uint8_t*>(strScore.data()), strScore.size(),
                       in.Decoder(), in.Messages());
    inner.SetMaxInflatedSize(in.MaxInflatedSize());
    ++nContainerDepth;
    const Status status = Load(inner, log);
    --nContainerDepth;
    return status;
}
