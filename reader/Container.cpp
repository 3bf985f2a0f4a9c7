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

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr int64_t kContainerHeaderSize = 6;
constexpr size_t kInflateChunk = 64 * 1024;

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

int InflateToFile(wxFile& file, const uint8_t* pData, size_t nSize) {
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
        if (!WriteAll(file.fd(), pChunk.get(), nGot)) {
            const int nErr = errno;
            ErrPrintf("can't write the inflated score %s\n", SystemErrorText(nErr).c_str());
            return nErr;
        }
    }
    // A stream that is damaged, fails its check or is cut short gives nothing at all (the
    // library has said why), like data that is no zlib stream: the empty copy then fails the
    // header check. Bytes after the end of a complete stream are not looked at.
    if (zlibIn.GetLastError() != wxSTREAM_EOF) {
        if (ftruncate(file.fd(), 0) != 0) return errno;
    }
    return 0;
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
