#include "reader/Container.h"

#include "model/NWCFile.h"
#include "reader/InputStream.h"
#include "reader/Limits.h"
#include "reader/LogFile.h"
#include "reader/OutputFile.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zstream.h>

#include <libdeflate.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr int64_t kContainerHeaderSize = 6;
constexpr size_t kInflateChunk = 64 * 1024;
// The whole-buffer inflation's first buffer at the least.
constexpr size_t kFirstWholeInflate = size_t(1) << 20;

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

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* p) const { libdeflate_free_decompressor(p); }
};

// Inflates a complete zlib stream whose check holds into one buffer, in one call of the library
// when the first guess at the size suffices. The buffer grows to a quarter of the bound nLimit
// at most (16 MiB, far above real scores), so that a stream inflating without end costs that,
// not the whole bound. False for anything else, also for a buffer that can't be had: the
// streaming path then takes the stream and says what is wrong with it, if anything.
bool InflateWhole(const uint8_t* pData, size_t nSize, int64_t nLimit,
                  std::unique_ptr<uint8_t[]>& pOut, size_t& nOut) {
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> pDecompressor(
        libdeflate_alloc_decompressor());
    if (!pDecompressor) return false;
    const size_t nCap = static_cast<size_t>(nLimit / 4);
    // The inflated size is not in the stream; scores compress about six to one.
    size_t nAvail = std::min(std::max(nSize * 8, kFirstWholeInflate), nCap);
    for (;;) {
        pOut.reset(); // the previous attempt's buffer goes before the next one comes
        pOut.reset(new (std::nothrow) uint8_t[nAvail]);
        if (!pOut) return false;
        size_t nUsed = 0; // bytes after the end of the stream are not looked at
        const libdeflate_result result = libdeflate_zlib_decompress_ex(
            pDecompressor.get(), pData, nSize, pOut.get(), nAvail, &nUsed, &nOut);
        if (result == LIBDEFLATE_SUCCESS) return true;
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || nAvail >= nCap) break;
        nAvail = std::min(nAvail * 4, nCap);
    }
    pOut.reset();
    return false;
}

// Inflates chunk by chunk through the library's stream, whatever the stream holds: the path of
// every stream that the whole-buffer inflation declines. It gives the messages, applies the
// bound and leaves damaged streams' copies empty.
int InflateStreaming(wxFile& file, const uint8_t* pData, size_t nSize) {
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
            return kStatusNotScore;
        }
        if (const int nErr = WriteInflated(file, pChunk.get(), nGot)) return nErr;
    }
    // A stream that is damaged, fails its check or is cut short gives nothing at all (the
    // library has said why), like data that is no zlib stream: the empty copy then fails the
    // header check. Bytes after the end of a complete stream are not looked at.
    if (zlibIn.GetLastError() != wxSTREAM_EOF) {
        if (ftruncate(file.fd(), 0) != 0) return errno;
    }
    return 0;
}

} // namespace

int InflateToFile(wxFile& file, const uint8_t* pData, size_t nSize) {
    std::unique_ptr<uint8_t[]> pWhole;
    size_t nWhole = 0;
    if (!InflateWhole(pData, nSize, MaxInflatedSize(), pWhole, nWhole))
        return InflateStreaming(file, pData, nSize);
    return WriteInflated(file, pWhole.get(), nWhole);
}

int CNWCFile::LoadCompressed(CInputStream& in, CLogFile& log) {
    if (nContainerDepth >= kMaxContainerDepth) {
        in.Close();
        ErrPrintf("containers nested too deeply\n");
        return kStatusNotScore;
    }
    const int64_t nLength = in.Length();
    if (nLength <= kContainerHeaderSize) {
        in.Close();
        return kStatusNotScore;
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
        return nErr;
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

    int nStatus = InflateToFile(tmpFile, pBuf.get(), nSize);
    pBuf.reset();
    if (nStatus != 0) return nStatus;

    CInputStream tmpIn;
    tmpIn.Attach(tmpFile.Detach());
    ++nContainerDepth;
    nStatus = Load(tmpIn, log);
    --nContainerDepth;
    tmpIn.Close();
    return nStatus;
}
