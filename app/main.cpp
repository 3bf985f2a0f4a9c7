// Program entry: command line, text converter, the conversions of the ".nwc" inputs.

#include "app/Batch.h"
#include "app/Inputs.h"
#include "app/MessageLog.h"
#include "app/Options.h"
#include "output/Messages.h"
#include "output/TempFiles.h"
#include "reader/CharsetDecoder.h"

#include <wx/init.h>
#include <wx/log.h>
#include <wx/strconv.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

// A standard stream that was closed at the start would lend its number to the next file opened:
// an output file would then receive the messages meant for standard error.
void OpenClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int fdNull = open("/dev/null", O_RDWR);
        if (fdNull >= 0 && fdNull != fd) close(fdNull);
    }
}

// The exit status once everything is written: a write to standard output or standard error
// that failed (a full disk, a closed terminal) makes it 255, as a failed run, after the work
// that could be done; what was already put in place stays.
int Finished(int nStatus) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int nErr = errno;
        ErrPrintf("staveport: can't write standard output %s\n", SystemErrorText(nErr).c_str());
        nStatus = 255;
    }
    if (std::fflush(stderr) != 0 || std::ferror(stderr)) nStatus = 255;
    return nStatus;
}

// The inputs of the command line, converted.
int RunAll(const Options& opts, BatchSettings& settings) {
    const std::vector<BatchItem> vecItems = CollectInputs(opts);
    settings.bMakeFolders = opts.bOutputDir;
    settings.nJobs = opts.nJobs > 0 ? static_cast<size_t>(opts.nJobs)
                                    : std::max(1u, std::thread::hardware_concurrency());
    // A bar for more than one conversion: skipped arguments are none.
    const auto nConversions = std::count_if(vecItems.begin(), vecItems.end(),
                                            [](const BatchItem& item) { return !item.bSkipped; });
    settings.bProgress = nConversions > 1 && isatty(STDERR_FILENO);
    settings.conversion.bNotes = opts.bNotes;
    RemoveTemporaryOutputsOnStop();
    const size_t nFailed = RunBatch(vecItems, settings);
    return opts.bStrict && nFailed > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    OpenClosedStandardStreams();
    std::setlocale(LC_ALL, "");
    // Past a file-size limit a write then fails like on a full disk and ends that one
    // conversion; the signal would end the whole run without an outcome line.
    std::signal(SIGXFSZ, SIG_IGN);
    // The library would warn that a name which is not text in the locale is ignored; the
    // program takes every argument's bytes itself (ArgToString), so nothing is.
    wxLog::EnableLogging(false);
    wxInitializer initializer(argc, argv);
    wxLog::EnableLogging(true);
    if (!initializer.IsOk()) {
        std::fputs("Failed to initialize the wxWidgets library, aborting.", stderr);
        return -1;
    }

    // Made now, before any job or message: the library would make its own target when first
    // asked for one, with time stamps and level prefixes. The library deletes it at its end.
    delete wxLog::SetActiveTarget(new MessageLog);
    MakeLibraryObjects();

    wxConvFileName = &FileNameConv();
    std::vector<wxString> vecArgs;
    for (int i = 0; i < argc; ++i) vecArgs.push_back(ArgToString(argv[i]));
    std::vector<const wchar_t*> vecArgv;
    for (const wxString& str : vecArgs) vecArgv.push_back(str.wc_str());
    vecArgv.push_back(nullptr);

    Options opts;
    int nExit = 0;
    if (!ParseCommandLine(argc, vecArgv.data(), opts, nExit)) return Finished(nExit);

    BatchSettings settings;
    // Both kept until the program ends: every conversion copies the decoder.
    std::unique_ptr<wxCSConv> pCharsetConv;
    std::unique_ptr<CCharsetDecoder> pCharset;
    if (opts.bCharset) {
        pCharsetConv = std::make_unique<wxCSConv>(opts.strCharset);
        if (pCharsetConv->IsOk()) {
            pCharset = std::make_unique<CCharsetDecoder>(*pCharsetConv);
            settings.conversion.pCharset = pCharset.get();
        } else {
            ErrPrintf("unknown charset=%s.\n", EscapedName(opts.strCharset).c_str());
            pCharsetConv.reset();
        }
    }
    settings.conversion.bWriteLog = opts.bWriteLog;

    // Each conversion copes with memory running short by itself; what comes before and after
    // them, too, ends with a message rather than a signal.
    int nStatus = 1;
    try {
        nStatus = RunAll(opts, settings);
    } catch (const std::bad_alloc&) {
        std::fputs("out of memory\n", stderr);
    }
    return Finished(nStatus);
}
