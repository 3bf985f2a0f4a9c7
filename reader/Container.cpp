#include "reader/Container.h"

#include "model/NWCFile.h"
#include "reader/InputStream.h"
#include "reader/Limits.h"
#include "reader/LogFile.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zstream.h>

#include <cerrno>
#include <memory>
#include <new>

namespace {

constexpr int64_t kContainerHeaderSize = 6;
constexpr size_t kInflateChunk = 64 * 1024;

int64_t nMaxInflatedSize = kMaxInflatedSize;

int LastErrorCode(int nFallback) {
    const int nErr = static_cast<int>(wxSysErrorCode());
    return nErr ? nErr : nFallback;
}

// Removes the temporary file when the container reader returns, whichever way it returns.
class TempFileRemover {
public:
    TempFileRemover() = default;
    ~TempFileRemover() {
        if (!m_strPath.empty()) wxRemoveFile(m_strPath);
    }
    TempFileRemover(const TempFileRemover&) = delete;
    TempFileRemover& operator=(const TempFileRemover&) = delete;
    void Set(const wxString& strPath) { m_strPath = strPath; }

private:
    wxString m_strPath;
};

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
    wxFileOutputStream out(file);
    std::unique_ptr<char[]> pChunk(new char[kInflateChunk]);
    const int64_t nLimit = MaxInflatedSize();
    int64_t nTotal = 0;
    // A damaged or truncated stream ends the copy early (the library logs why); what came out
    // until then is read like any other file.
    for (;;) {
        zlibIn.Read(pChunk.get(), kInflateChunk);
        const size_t nGot = zlibIn.LastRead();
        if (nGot == 0) break;
        nTotal += static_cast<int64_t>(nGot);
        if (nTotal > nLimit) {
            ErrPrintf("inflated data too large\n");
            return kStatusNotScore;
        }
        out.Write(pChunk.get(), nGot);
        if (out.LastWrite() != nGot) break; // the file class has reported the write failure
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

    // Declared first so that it runs last, after every descriptor of the file is closed.
    TempFileRemover remover;
    wxFile tmpFile;
    // Created exclusively with owner-only permissions, and opened at once: nothing else can
    // have the name in between.
    const wxString strTemp = wxFileName::CreateTempFileName(
        wxFileName(wxFileName::GetTempDir(), "SVP").GetFullPath(), &tmpFile);
    if (strTemp.empty()) {
        const int nErr = LastErrorCode(EIO);
        in.Close();
        return nErr;
    }
    remover.Set(strTemp);

    const size_t nSize = static_cast<size_t>(nLength - kContainerHeaderSize);
    std::unique_ptr<uint8_t[]> pBuf(new (std::nothrow) uint8_t[nSize]());
    if (!pBuf) {
        in.Close();
        return ENOMEM;
    }
    in.Seek(kContainerHeaderSize);
    in.Read(pBuf.get(), nSize); // a short read leaves the rest of the buffer zero
    in.Close();

    int nStatus = InflateToFile(tmpFile, pBuf.get(), nSize);
    pBuf.reset();
    if (nStatus != 0) return nStatus;

    // Read back through the descriptor that wrote it, never by name: the name may have been
    // replaced in the meantime.
    CInputStream tmpIn;
    tmpIn.Attach(tmpFile.Detach());
    ++nContainerDepth;
    nStatus = Load(tmpIn, log);
    --nContainerDepth;
    tmpIn.Close();
    return nStatus;
}
