// Feeds arbitrary bytes to the whole conversion, through the same driver the program uses: once
// as a plain file and once inside a compressed container. Besides the sanitizers, every run checks
// what a conversion must leave behind: no temporary file, no log or output after a failure, and a
// well-formed document after a success.

#include "app/ConvertFile.h"
#include "fuzz/FuzzFolder.h"
#include "fuzz/XmlCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using ff::CheckNoTemporaryFiles;
using ff::Fail;
using ff::g_strDir;

bool Exists(const std::string& strPath) {
    struct stat st;
    return lstat(strPath.c_str(), &st) == 0;
}

void WriteBytes(const std::string& strPath, const uint8_t* pData, size_t nSize) {
    const int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) Fail("cannot create " + strPath);
    while (nSize > 0) {
        const ssize_t n = write(fd, pData, nSize);
        if (n <= 0) Fail("cannot write " + strPath);
        pData += n;
        nSize -= static_cast<size_t>(n);
    }
    close(fd);
}

void ConvertOne(const std::string& strStem, const uint8_t* pData, size_t nSize) {
    const std::string strInput = g_strDir + "/" + strStem + ".nwc";
    const std::string strXml = g_strDir + "/" + strStem + ".xml";
    const std::string strLog = g_strDir + "/" + strStem + ".txt";
    WriteBytes(strInput, pData, nSize);

    ConversionSettings settings;
    settings.bWriteLog = true;
    const int nStatus = static_cast<int>(ConvertFile(strInput, settings));

    CheckNoTemporaryFiles();
    const bool bXml = Exists(strXml), bLog = Exists(strLog);
    if (nStatus != 0) {
        if (bXml)
            Fail(strStem + ": failed with status " + std::to_string(nStatus) +
                 " but left an output file");
        if (bLog)
            Fail(strStem + ": failed with status " + std::to_string(nStatus) + " but left its log");
    } else {
        if (!bXml) Fail(strStem + ": succeeded without an output file");
        if (!bLog) Fail(strStem + ": succeeded without its log");
        std::ifstream f(strXml, std::ios::binary);
        const std::string strDoc((std::istreambuf_iterator<char>(f)),
                                 std::istreambuf_iterator<char>());
        const std::string strError = xc::WellFormed(strDoc);
        if (!strError.empty()) Fail(strStem + ": output not well-formed: " + strError);
    }
    unlink(strXml.c_str());
    unlink(strLog.c_str());
    unlink(strInput.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ff::Setup("convert_fuzzer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    ConvertOne("plain", pData, nSize);

    // The same bytes behind the container header: the inflated copy is what the reader sees.
    uLongf nZipped = compressBound(static_cast<uLong>(nSize));
    std::vector<uint8_t> container(6 + nZipped);
    std::memcpy(container.data(), "[NWZ]\0", 6);
    if (compress2(container.data() + 6, &nZipped, pData, static_cast<uLong>(nSize),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        Fail("compress2 failed");
    container.resize(6 + nZipped);
    ConvertOne("zipped", container.data(), container.size());
    return 0;
}
