// Program entry: command line, text converter, the conversions of the ".nwc" inputs.

#include "app/Batch.h"
#include "app/Inputs.h"
#include "app/Options.h"
#include "output/Messages.h"
#include "output/TempFiles.h"
#include "reader/StringReader.h"

#include <wx/init.h>
#include <wx/strconv.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <memory>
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

} // namespace

int main(int argc, char** argv) {
    OpenClosedStandardStreams();
    std::setlocale(LC_ALL, "");
    // Past a file-size limit a write then fails like on a full disk and ends that one
    // conversion; the signal would end the whole run without an outcome line.
    std::signal(SIGXFSZ, SIG_IGN);
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk()) {
        std::fputs("Failed to initialize the wxWidgets library, aborting.", stderr);
        return -1;
    }

    wxConvFileName = &FileNameConv();
    std::vector<wxString> vecArgs;
    for (int i = 0; i < argc; ++i) vecArgs.push_back(ArgToString(argv[i]));
    std::vector<const wchar_t*> vecArgv;
    for (const wxString& str : vecArgs) vecArgv.push_back(str.wc_str());
    vecArgv.push_back(nullptr);

    g_pLyricConv = &wxConvLocal;
    Options opts;
    int nExit = 0;
    if (!ParseCommandLine(argc, vecArgv.data(), opts, nExit)) return nExit;

    // Kept until the program ends: every conversion copies it.
    std::unique_ptr<wxCSConv> pCharsetConv;
    if (opts.bCharset) {
        pCharsetConv = std::make_unique<wxCSConv>(opts.strCharset);
        if (pCharsetConv->IsOk()) {
            g_pLyricConv = pCharsetConv.get();
        } else {
            ErrPrintf("unknown charset=%s.\n", EscapedName(opts.strCharset).c_str());
            pCharsetConv.reset();
        }
    }

    const std::vector<BatchItem> vecItems = CollectInputs(opts);
    BatchSettings settings;
    settings.bWriteLog = opts.bWriteLog;
    settings.bMakeFolders = opts.bOutputDir;
    settings.nJobs = opts.nJobs > 0 ? static_cast<size_t>(opts.nJobs)
                                    : std::max(1u, std::thread::hardware_concurrency());
    settings.bProgress = vecItems.size() > 1 && isatty(STDERR_FILENO);
    RemoveTemporaryOutputsOnStop();
    // The library makes this converter when it is first asked for; asked here, before any job
    // starts, no two jobs make it at once.
    static_cast<void>(wxConvISO8859_1);
    const size_t nFailed = RunBatch(vecItems, settings);

    g_pLyricConv = &wxConvLocal;
    return opts.bStrict && nFailed > 0 ? 1 : 0;
}
