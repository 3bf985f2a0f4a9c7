#include "app/ConvertFile.h"

#include "model/NWCFile.h"
#include "musicxml/XMLSaver.h"
#include "reader/InputStream.h"
#include "reader/LogFile.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cerrno>
#include <memory>

namespace {
constexpr int kLogOpenFailed = 31;
constexpr int kSaveFailed = 1;
constexpr int kMusicXmlVersion = 0x0100;
} // namespace

wxString BaseOfInput(const wxString& strInput) {
    return strInput.Left(strInput.length() - 3);
}

int ConvertFile(const wxString& strInput, bool bWriteLog) {
    return ConvertFile(strInput, bWriteLog, BaseOfInput(strInput));
}

int ConvertFile(const wxString& strInput, bool bWriteLog, const wxString& strBase) {
    CInputStream in;
    if (!in.Open(strInput)) return wxSysErrorCode() ? static_cast<int>(wxSysErrorCode()) : ENOENT;

    const wxString strLog = strBase + "txt";
    const std::string strInputUtf8 = Utf8(strInput);

    CLogFile log;
    if (!(bWriteLog ? log.Open(strLog) : log.OpenNull())) {
        ErrPrintf("%s : conversion failed.\n", strInputUtf8.c_str());
        return kLogOpenFailed;
    }

    auto pFile = std::make_unique<CNWCFile>();
    const int nStatus = pFile->Load(in, log);
    log.Close();
    in.Close();
    if (nStatus != 0) {
        ErrPrintf("%s : conversion failed.\n", strInputUtf8.c_str());
        if (bWriteLog) wxRemoveFile(strLog);
        return nStatus;
    }

    const wxString strOutput = strBase + "xml";
    XMLSaver saver;
    if (!saver.Save(strInput, strOutput, *pFile, kMusicXmlVersion)) {
        ErrPrintf("%s : conversion failed.\n", strInputUtf8.c_str());
        return kSaveFailed;
    }
    ErrPrintf("%s : conversion saved to %s.\n", strInputUtf8.c_str(), Utf8(strOutput).c_str());
    return 0;
}
