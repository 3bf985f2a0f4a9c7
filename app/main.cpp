// Program entry: command line, character set, the conversions of the ".nwc" inputs.

#include "app/Batch.h"
#include "app/Inputs.h"
#include "app/Options.h"
#include "core/Conversion.h"
#include "output/Messages.h"
#include "output/TempFiles.h"
#include "reader/CharsetDecoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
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
    const std::vector<std::string> vecArgs(argv, argv + argc);
    Options opts;
    int nExit = 0;
    if (!ParseCommandLine(vecArgs, opts, nExit)) return Finished(nExit);

    BatchSettings settings;
    if (opts.bCharset) {
        // An empty name has always read the bytes as ISO-8859-1, not in the system's set.
        if (opts.strCharset.empty())
            settings.conversion.strCharset = "ISO-8859-1";
        else if (IsKnownCharset(opts.strCharset))
            settings.conversion.strCharset = opts.strCharset;
        else
            ErrPrintf("unknown charset=%s.\n", EscapedName(opts.strCharset).c_str());
    }
    settings.conversion.charset = ProbeCharset(settings.conversion.strCharset);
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
