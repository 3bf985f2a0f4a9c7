// Feeds arbitrary bytes as the zlib stream of a compressed container. Both inflaters must give
// the same answer (result, messages and, when the copy is kept, every byte of it), at the bound
// on the inflated size and at a bound the stream may pass; then the container is converted
// through the driver the program uses, and must leave no temporary file. The whole-conversion
// fuzzer rarely gets this far: its compressed inputs are made by zlib, and neither inflater is
// instrumented, but the walk that decides between them is.

#include "app/ConvertFile.h"
#include "fuzz/FuzzFolder.h"
#include "reader/Container.h"
#include "reader/Limits.h"
#include "reader/MessageLines.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using ff::CheckNoTemporaryFiles;
using ff::Fail;
using ff::g_strDir;

struct Answer {
    Status status;
    std::string strErr;
    std::string strCopy;
};

Answer Inflate(Status (*pfnInflater)(std::string&, const uint8_t*, size_t, int64_t, CMessageLines&),
               const uint8_t* pData, size_t nSize, int64_t nLimit) {
    Answer answer;
    CMessageLines messages;
    answer.status = pfnInflater(answer.strCopy, pData, nSize, nLimit, messages);
    answer.strErr = messages.Text();
    return answer;
}

void CheckAgreement(const uint8_t* pData, size_t nSize, int64_t nLimit, const char* szBound) {
    const Answer fast = Inflate(::Inflate, pData, nSize, nLimit);
    const Answer library = Inflate(InflateWithLibrary, pData, nSize, nLimit);
    if (fast.status != library.status)
        Fail(std::string(szBound) + ": status " + std::to_string(static_cast<int>(fast.status)) +
             " against " + std::to_string(static_cast<int>(library.status)) +
             " of the library's stream");
    if (fast.strErr != library.strErr)
        Fail(std::string(szBound) + ": messages '" + fast.strErr + "' against '" + library.strErr +
             "' of the library's stream");
    // Past the bound the copy is dropped, whatever is in it.
    if (library.status == Status::kOk && fast.strCopy != library.strCopy)
        Fail(std::string(szBound) + ": copies of " + std::to_string(fast.strCopy.size()) + " and " +
             std::to_string(library.strCopy.size()) + " bytes differ");
}

void ConvertContainer(const uint8_t* pData, size_t nSize) {
    const std::string strInput = g_strDir + "/zipped.nwc";
    FILE* pFile = std::fopen(strInput.c_str(), "wb");
    if (!pFile || std::fwrite("[NWZ]\0", 1, 6, pFile) != 6 ||
        (nSize > 0 && std::fwrite(pData, 1, nSize, pFile) != nSize) || std::fclose(pFile) != 0)
        Fail("cannot write " + strInput);
    ConversionSettings settings;
    settings.bWriteLog = true;
    ConvertFile(strInput, settings);
    CheckNoTemporaryFiles();
    for (const char* szOut : {"/zipped.xml", "/zipped.txt", "/zipped.nwc"})
        unlink((g_strDir + szOut).c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ff::Setup("inflate_fuzzer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    CheckAgreement(pData, nSize, kMaxInflatedSize, "default bound");
    CheckAgreement(pData, nSize, 1000, "bound of 1000 bytes");
    ConvertContainer(pData, nSize);
    return 0;
}
