#include "reader/Container.h"

#include "model/NWCFile.h"
#include "output/OutputFile.h"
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

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

namespace {

constexpr int64_t kContainerHeaderSize = 6;
constexpr size_t kInflateChunk = 64 * 1024;
// The fast inflater's window of output, written to the copy at once.
constexpr size_t kFastInflateWindow = size_t(256) << 10;
// Compressed size from which the walk of a stream runs on a thread of its own: for shorter ones,
// starting the thread would cost more than it saves.
constexpr size_t kWalkBeside = size_t(128) << 10;

// Where the program may use one CPU only, the walk would only take turns with the inflater.
bool SeveralCpus() {
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) > 1;
}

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

void ReportWriteError(int nErr) {
    ErrPrintf("can't write the inflated score %s\n", SystemErrorText(nErr).c_str());
}

// Writes inflated bytes to the temporary file: 0, or the system's error after a message.
int WriteInflated(wxFile& file, const void* p, size_t n) {
    if (WriteAll(file.fd(), p, n)) return 0;
    const int nErr = errno;
    ReportWriteError(nErr);
    return nErr;
}

// Takes the file back to nStart: 0, or the system's error.
int Rewind(wxFile& file, off_t nStart) {
    if (ftruncate(file.fd(), nStart) != 0 || lseek(file.fd(), nStart, SEEK_SET) != nStart)
        return errno;
    return 0;
}

// The walk's verdict while it runs on a thread of its own.
constexpr int kWalking = -1;
using Verdict = std::atomic<int>;

bool WalkSaysSound(const Verdict& verdict) {
    const int nVerdict = verdict.load(std::memory_order_acquire);
    return nVerdict == kWalking || nVerdict == static_cast<int>(ZlibWalk::kSound);
}

// Inflates the stream window by window into the file with the fast inflater (about three times
// as fast as the library's stream), so that the inflated data is never held in memory as a
// whole. Trusted only with streams whose walk finds them sound, so that it takes what zlib takes;
// it stops as soon as the walk, on its thread, says otherwise. kDone when the stream was
// complete, its check held and all of it, within the bound, is in the file. kDeclined for
// anything else: the file is then as it was, for the library's stream to take the stream from
// the beginning and say what is wrong with it. Otherwise the system's error of a failed write,
// not yet reported: whether it counts depends on the walk.
constexpr int kDone = 0;
constexpr int kDeclined = -1;
int InflateFast(wxFile& file, const uint8_t* pData, size_t nSize, int64_t nLimit,
                const Verdict& verdict) {
    // About 35 KiB: on the heap, not the stack.
    const auto pState = std::make_unique<inflate_state>();
    inflate_state& st = *pState;
    isal_inflate_init(&st);
    st.crc_flag = ISAL_ZLIB;
    st.next_in = const_cast<uint8_t*>(pData);   // only read
    st.avail_in = static_cast<uint32_t>(nSize); // at most kMaxCompressedSize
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
        if (nResult != ISAL_DECOMP_OK || nTotal > nLimit || !WalkSaysSound(verdict)) break;
        if (nGot > 0 && !WriteAll(file.fd(), pWindow.get(), nGot)) return errno;
        // Finished only once the check at the end has held; bytes after it are not looked at.
        if (st.block_state == ISAL_BLOCK_FINISH) return kDone;
        if (nGot == 0 && st.avail_in == nInBefore) break; // cut short: nothing more comes
    }
    if (const int nErr = Rewind(file, nStart)) return nErr;
    return kDeclined;
}

// Inflates chunk by chunk through the library's stream, whatever the stream holds: the path of
// every stream that the fast inflater declines. It gives the messages, applies the
// bound and leaves damaged streams' copies empty.
Status InflateStreaming(wxFile& file, const uint8_t* pData, size_t nSize) {
    wxMemoryInputStream memIn(pData, nSize);
    wxZlibInputStream zlibIn(memIn, wxZLIB_ZLIB);
    std::unique_ptr<char[]> pChunk(new char[kInflateChunk]);
    const int64_t nLimit = MaxInflatedSize();
    int64_t nTotal = 0;
    for (;;) {
        zlibIn.Read(pChunk.get(), kInflateChunk);
        const size_t nGot = zlibIn.LastRead();
        if (nGot == 0) break;
        nTotal += static_cast<int64_t>(nGot);
        if (nTotal > nLimit) {
            ErrPrintf("inflated data too large\n");
            return Status::kNotScore;
        }
        if (const int nErr = WriteInflated(file, pChunk.get(), nGot)) return SystemError(nErr);
    }
    // A stream that is damaged, fails its check or is cut short gives nothing at all (the
    // library has said why), like data that is no zlib stream: the empty copy then fails the
    // header check. Bytes after the end of a complete stream are not looked at.
    if (zlibIn.GetLastError() != wxSTREAM_EOF) {
        if (ftruncate(file.fd(), 0) != 0) return SystemError(errno);
    }
    return Status::kOk;
}

} // namespace

Status InflateToFile(wxFile& file, const uint8_t* pData, size_t nSize) {
    // The fast inflater takes streams that zlib refuses. The walk, which decodes without writing
    // (as long as the fast inflater takes, and half as long as zlib), tells which streams zlib
    // takes whole, and where zlib would stop at the bound. A long stream's walk runs on a thread
    // beside the fast inflater, whose work is dropped if the walk finds the stream doubtful.
    const int64_t nLimit = MaxInflatedSize();
    Verdict verdict(kWalking);
    auto fnWalk = [&] {
        verdict.store(static_cast<int>(WalkZlibStream(pData, nSize, nLimit, kInflateChunk)),
                      std::memory_order_release);
    };
    std::thread walker;
    if (nSize >= kWalkBeside && SeveralCpus()) {
        try {
            walker = std::thread(fnWalk);
        } catch (const std::system_error&) {
        }
    }
    if (!walker.joinable()) fnWalk();
    const off_t nStart = lseek(file.fd(), 0, SEEK_CUR);
    int nFast = kDeclined;
    if (nStart >= 0 && WalkSaysSound(verdict))
        nFast = InflateFast(file, pData, nSize, nLimit, verdict);
    if (walker.joinable()) walker.join();

    switch (static_cast<ZlibWalk>(verdict.load())) {
    case ZlibWalk::kOverBound: ErrPrintf("inflated data too large\n"); return Status::kNotScore;
    case ZlibWalk::kSound:
        if (nFast == kDone) return Status::kOk;
        if (nFast == kDeclined) break;
        ReportWriteError(nFast);
        return SystemError(nFast);
    case ZlibWalk::kDoubtful:
        if (nFast == kDeclined) break;
        if (const int nErr = Rewind(file, nStart)) return SystemError(nErr);
        break;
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

    // Private, and unnamed right after it is made: it is used only through its descriptor, so
    // even a killed run leaves nothing behind.
    std::string strTemp;
    const std::string strTempDir = static_cast<const char*>(wxFileName::GetTempDir().fn_str());
    const int fd = CreateUniqueFile(strTempDir, "SVP", 0600, strTemp);
    if (fd < 0) {
        const int nErr = errno;
        ErrPrintf("can't create the inflated score in '%s' %s\n", EscapedName(strTempDir).c_str(),
                  SystemErrorText(nErr).c_str());
        in.Close();
        return SystemError(nErr);
    }
    unlink(strTemp.c_str());
    wxFile tmpFile(fd);

    // Whatever lies beyond is never needed by a stream within the inflation bound.
    const size_t nSize =
        static_cast<size_t>(std::min(nLength - kContainerHeaderSize, kMaxCompressedSize));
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
