#include "reader/Container.h"

#include "model/NWCFile.h"
#include "output/OutputFile.h"
#include "output/TempFiles.h"
#include "reader/InputStream.h"
#include "reader/Limits.h"
#include "reader/LogFile.h"
#include "reader/ZlibWalk.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zstream.h>

#include <isa-l/igzip_lib.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr int64_t kContainerHeaderSize = 6;
constexpr size_t kInflateChunk = 64 * 1024;
// The fast inflater's window of output, written to the copy at once.
constexpr size_t kFastInflateWindow = size_t(256) << 10;

int64_t nMaxInflatedSize = kMaxInflatedSize;

} // namespace

int64_t MaxInflatedSize() {
    return nMaxInflatedSize;
}

int64_t SetMaxInflatedSize(int64_t nBytes) {
    const int64_t nOld = nMaxInflatedSize;
    nMaxInflatedSize = nBytes;
    return nOld;
}

namespace {

// Writes inflated bytes to the temporary file: 0, or the system's error after a message.
int WriteInflated(wxFile& file, const void* p, size_t n) {
    if (WriteAll(file.fd(), p, n)) return 0;
    const int nErr = errno;
    ErrPrintf("can't write the inflated score %s\n", SystemErrorText(nErr).c_str());
    return nErr;
}

// Inflates the stream window by window into the file with the fast inflater (about three times
// as fast as the library's stream), so that the inflated data is never held in memory as a
// whole. Given only streams whose walk found them sound, so that it takes what zlib takes. kDone
// when the stream was complete, its check held and all of it, within the bound, is in the file.
// kDeclined for anything else: the file is then as it was, for the library's stream to take the
// stream from the beginning and say what is wrong with it. Otherwise the system's error of a
// failed write, after its message.
constexpr int kDone = 0;
constexpr int kDeclined = -1;
int InflateFast(wxFile& file, const uint8_t* pData, size_t nSize, int64_t nLimit) {
    // About 35 KiB: on the heap, not the stack.
    const auto pState = std::make_unique<inflate_state>();
    inflate_state& st = *pState;
    isal_inflate_init(&st);
    st.crc_flag = ISAL_ZLIB;
    st.next_in = const_cast<uint8_t*>(pData);   // only read
    st.avail_in = static_cast<uint32_t>(nSize); // at most kMaxCompressedSize, 1 GiB
    std::unique_ptr<uint8_t[]> pWindow(new uint8_t[kFastInflateWindow]);
    const off_t nStart = lseek(file.fd(), 0, SEEK_CUR);
    if (nStart < 0) return kDeclined;
    int64_t nTotal = 0;
    for (;;) {
        st.next_out = pWindow.get();
        st.avail_out = static_cast<uint32_t>(kFastInflateWindow);
        const uint32_t nInBefore = st.avail_in;
        const int nResult = isal_inflate(&st);
        const size_t nGot = kFastInflateWindow - st.avail_out;
        nTotal += static_cast<int64_t>(nGot);
        if (nResult != ISAL_DECOMP_OK || nTotal > nLimit) break;
        if (nGot > 0) {
            if (const int nErr = WriteInflated(file, pWindow.get(), nGot)) return nErr;
        }
        // Finished only once the check at the end has held; bytes after it are not looked at.
        if (st.block_state == ISAL_BLOCK_FINISH) return kDone;
        if (nGot == 0 && st.avail_in == nInBefore) break; // cut short: nothing more comes
    }
    if (ftruncate(file.fd(), nStart) != 0 || lseek(file.fd(), nStart, SEEK_SET) != nStart)
        return errno;
    return kDeclined;
}

// Inflates chunk by chunk through the library's stream, whatever the stream holds: the path of
// every stream that the fast inflater declines. It gives the messages and applies the bound.
Status InflateStreaming(wxFile& file, const uint8_t* pData, size_t nSize) {
    wxMemoryInputStream memIn(pData, nSize);
    wxZlibInputStream zlibIn(memIn, wxZLIB_ZLIB);
    std::unique_ptr<char[]> pChunk(new char[kInflateChunk]);
    const int64_t nLimit = MaxInflatedSize();
    int64_t nTotal = 0;
    for (;;) {
        // Never more than one byte past the bound: a stream that passes it is refused there,
        // however long it goes on.
        zlibIn.Read(pChunk.get(),
                    static_cast<size_t>(std::min<int64_t>(kInflateChunk, nLimit + 1 - nTotal)));
        const size_t nGot = zlibIn.LastRead();
        if (nGot == 0) break;
        nTotal += static_cast<int64_t>(nGot);
        if (nTotal > nLimit) {
            ErrPrintf("inflated data too large\n");
            return Status::kNotScore;
        }
        if (const int nErr = WriteInflated(file, pChunk.get(), nGot)) return SystemError(nErr);
    }
    // A stream that is damaged, fails its check or is cut short (or is no zlib stream at all)
    // ends the conversion with the library's reason alone: what it inflated so far is no score,
    // and the reader's complaint about it would only mislead. Bytes after the end of a complete
    // stream are not looked at.
    return zlibIn.GetLastError() == wxSTREAM_EOF ? Status::kOk : Status::kNotScore;
}

} // namespace

Status InflateToFile(wxFile& file, const uint8_t* pData, size_t nSize) {
    // The fast inflater takes streams that zlib refuses. The walk, which decodes without writing
    // (about as long as the fast inflater takes, and half as long as zlib), tells which streams
    // zlib takes whole, and where zlib would stop at the bound. On a thread of its own beside the
    // fast inflater it made the program slower still: see BENCHMARKS.md.
    switch (WalkZlibStream(pData, nSize, MaxInflatedSize())) {
    case ZlibWalk::kOverBound: ErrPrintf("inflated data too large\n"); return Status::kNotScore;
    case ZlibWalk::kSound:
        if (const int nFast = InflateFast(file, pData, nSize, MaxInflatedSize());
            nFast != kDeclined)
            return nFast == kDone ? Status::kOk : SystemError(nFast);
        break;
    case ZlibWalk::kDoubtful: break;
    }
    return InflateStreaming(file, pData, nSize);
}

Status InflateWithLibrary(wxFile& file, const uint8_t* pData, size_t nSize) {
    return InflateStreaming(file, pData, nSize);
}

Status CNWCFile::LoadCompressed(CInputStream& in, CLogFile& log) {
    if (nContainerDepth >= kMaxContainerDepth) {
        in.Close();
        ErrPrintf("containers nested too deeply\n");
        return Status::kNotScore;
    }
    const int64_t nLength = in.Length();
    if (nLength <= kContainerHeaderSize) {
        in.Close();
        ReportUnexpectedEnd(kContainerHeaderSize);
        return Status::kNotScore;
    }
    if (nLength - kContainerHeaderSize > kMaxCompressedSize) {
        in.Close();
        ErrPrintf("compressed data too large\n");
        return Status::kNotScore;
    }

    // Private and without a name: it is used only through its descriptor, so even a killed run
    // leaves nothing behind.
    const std::string strTempDir = static_cast<const char*>(wxFileName::GetTempDir().fn_str());
    const int fd = CreateScratchFile(strTempDir, "SVP");
    if (fd < 0) {
        const int nErr = errno;
        ErrPrintf("can't create the inflated score in '%s' %s\n", EscapedName(strTempDir).c_str(),
                  SystemErrorText(nErr).c_str());
        in.Close();
        return SystemError(nErr);
    }
    wxFile tmpFile(fd);

    const auto nSize = static_cast<size_t>(nLength - kContainerHeaderSize);
    std::unique_ptr<uint8_t[]> pBuf(new uint8_t[nSize]());
    in.Seek(kContainerHeaderSize);
    in.Read(pBuf.get(), nSize); // a short read leaves the rest of the buffer zero
    in.Close();

    Status status = InflateToFile(tmpFile, pBuf.get(), nSize);
    pBuf.reset();
    if (status != Status::kOk) return status;

    CInputStream tmpIn(in.Decoder());
    tmpIn.Attach(tmpFile.Detach());
    ++nContainerDepth;
    status = Load(tmpIn, log);
    --nContainerDepth;
    tmpIn.Close();
    return status;
}
