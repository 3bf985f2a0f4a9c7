#include "app/Batch.h"

#include "app/ConvertFile.h"
#include "app/Inputs.h"
#include "app/Progress.h"
#include "output/Messages.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Makes the folder of strBase and the folders above it; reports a failure.
bool MakeFoldersOf(const BatchItem& item) {
    const std::string& strBase = item.strBase;
    // Mostly the folder is there already; a mkdir would lock each folder above it, for every
    // input, which parallel jobs queue for.
    struct stat st;
    const size_t nLast = strBase.rfind('/');
    if (nLast == std::string::npos || nLast == 0 ||
        (stat(strBase.substr(0, nLast).c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return true;
    for (size_t nSlash = strBase.find('/', 1); nSlash != std::string::npos;
         nSlash = strBase.find('/', nSlash + 1)) {
        const std::string strFolder = strBase.substr(0, nSlash);
        if (mkdir(strFolder.c_str(), 0777) == 0 || errno == EEXIST) continue;
        const int nErr = errno;
        const std::string strShown = EscapedName(item.strInput);
        ErrPrintf("%s%s : conversion failed.\n",
                  NamedLines(strShown, "can't create folder '" + EscapedText(strFolder) + "' " +
                                           SystemErrorText(nErr))
                      .c_str(),
                  strShown.c_str());
        return false;
    }
    return true;
}

enum class ItemResult { kSaved, kFailed, kSkipped };

// One item and how it went; with pPending, a score that would be saved is added there to be put
// in place with others (kSaved). *pbWithNotes, when given: a saved score had notes.
ItemResult RunItem(const BatchItem& item, const BatchSettings& settings, bool* pbWithNotes,
                   std::vector<PendingScore>* pPending) {
    if (!item.strRefusal.empty()) {
        ErrPrintf("%s", item.strRefusal.c_str());
        return item.bSkipped ? ItemResult::kSkipped : ItemResult::kFailed;
    }
    if (settings.bMakeFolders && !MakeFoldersOf(item)) return ItemResult::kFailed;
    return ConvertFile(item.strInput, settings.conversion, item.strBase, pbWithNotes, pPending) ==
                   Status::kOk
               ? ItemResult::kSaved
               : ItemResult::kFailed;
}

// File descriptors that one conversion may hold at once (the input, the log and the MusicXML
// with their locks, an inflated copy, a folder being flushed), and one score waiting for its
// outputs to be put in place.
constexpr size_t kFilesPerConversion = 10;
constexpr size_t kFilesPerPendingScore = 4;
// Scores whose outputs are put in place together: their flushes to the disk share the cost.
constexpr size_t kMaxPendingScores = 16;

// File descriptors free for the run.
size_t FreeFileDescriptors() {
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return static_cast<size_t>(-1);
    size_t nOpen = 0;
    if (DIR* pDir = opendir("/proc/self/fd")) {
        while (const dirent* pEntry = readdir(pDir))
            if (pEntry->d_name[0] != '.') ++nOpen;
        closedir(pDir);
        --nOpen; // the folder's own
    } else {
        nOpen = 3;
    }
    const auto nLimit = static_cast<size_t>(lim.rlim_cur);
    return nLimit > nOpen ? nLimit - nOpen : 0;
}

struct Outcome {
    std::string strLines;
    // Its lines should memory run out: made before the run, so that they need none then.
    std::string strOutOfMemory;
    bool bDone = false;
};

class ParallelRun {
    static constexpr size_t kNone = static_cast<size_t>(-1);

public:
    ParallelRun(const std::vector<BatchItem>& vecItems, const BatchSettings& settings)
        : m_vecItems(vecItems), m_settings(settings), m_vecOutcomes(vecItems.size()),
          m_vecWaitFor(vecItems.size(), kNone) {
        // Inputs that write the same files (one input named twice, or names that differ in
        // letter case only, beside the inputs) take turns in input order, so that the last one
        // wins as in a run with one job.
        std::map<std::string, size_t> mapLast;
        for (size_t i = 0; i < vecItems.size(); ++i) {
            if (!vecItems[i].bSkipped) ++m_nTotal;
            const std::string strShown = EscapedName(vecItems[i].strInput);
            m_vecOutcomes[i].strOutOfMemory =
                NamedLines(strShown, "out of memory") + strShown + " : conversion failed.\n";
            if (!vecItems[i].strRefusal.empty()) continue;
            auto it = mapLast.emplace(vecItems[i].strBase, i);
            if (!it.second) {
                m_vecWaitFor[i] = it.first->second;
                it.first->second = i;
            }
        }
    }

    size_t Run() {
        // As many jobs as the file descriptors allow (a failed open would fail a score), and as
        // many scores waiting to be put in place as each job has descriptors left for (a group
        // being put in place, and the next one).
        const size_t nFree = FreeFileDescriptors();
        const size_t nJobs =
            std::max<size_t>(1, std::min(m_settings.nJobs, nFree / kFilesPerConversion));
        const size_t nPerJob = nFree / nJobs;
        m_nGroup =
            nPerJob > kFilesPerConversion
                ? std::clamp<size_t>((nPerJob - kFilesPerConversion) / (2 * kFilesPerPendingScore),
                                     1, kMaxPendingScores)
                : 1;
        std::vector<std::thread> vecThreads;
        const size_t nThreads = std::min(nJobs, m_vecItems.size());
        try {
            vecThreads.reserve(nThreads);
            for (size_t i = 0; i < nThreads; ++i) vecThreads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // fewer threads than asked for still finish the run
        } catch (const std::bad_alloc&) {
        }
        if (vecThreads.empty()) Work();
        Report();
        for (std::thread& t : vecThreads) t.join();
        return m_nFailed;
    }

private:
    void Work() {
        std::vector<PendingScore> vecPending;
        // The group being put in place, on a thread of its own while this job converts on.
        std::vector<PendingScore> vecCommitting;
        std::thread committer;
        auto CommitPending = [&] {
            if (committer.joinable()) committer.join();
            if (vecPending.empty()) return;
            vecCommitting.swap(vecPending);
            bool bStarted = false;
            try {
                committer = std::thread([&] { CommitGroup(vecCommitting); });
                bStarted = true;
            } catch (const std::system_error&) {
            } catch (const std::bad_alloc&) {
            }
            if (!bStarted) CommitGroup(vecCommitting);
        };
        for (size_t i = m_nNext++; i < m_vecItems.size(); i = m_nNext++) {
            // Items are taken in order, so the one waited for is running already or done.
            if (m_vecWaitFor[i] != kNone) {
                CommitPending(); // it may be among this job's own
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cvDone.wait(lock, [&] { return m_vecOutcomes[m_vecWaitFor[i]].bDone; });
            }
            std::string strLines;
            SetErrBuffer(&strLines);
            ItemResult result = ItemResult::kFailed;
            bool bWithNotes = false;
            const size_t nPendingBefore = vecPending.size();
            try {
                result = RunItem(m_vecItems[i], m_settings, &bWithNotes,
                                 m_nGroup > 1 ? &vecPending : nullptr);
            } catch (const std::bad_alloc&) {
                // Ends this input only; on a thread of its own it would end the program. Its
                // lines so far give way to lines that need no memory now.
                result = ItemResult::kFailed;
                strLines = std::move(m_vecOutcomes[i].strOutOfMemory);
            }
            SetErrBuffer(nullptr);
            if (vecPending.size() > nPendingBefore) {
                vecPending.back().strLines = std::move(strLines);
                vecPending.back().nItem = i;
                if (vecPending.size() >= m_nGroup) CommitPending();
                continue;
            }
            Done(i, std::move(strLines), result, bWithNotes);
        }
        CommitPending();
        if (committer.joinable()) committer.join();
    }

    // Puts the group's outputs in place; its scores are done then.
    void CommitGroup(std::vector<PendingScore>& vecGroup) {
        try {
            CommitPendingScores(vecGroup);
        } catch (const std::bad_alloc&) {
            // Whatever was not put in place is removed with its score below.
            for (PendingScore& score : vecGroup) {
                score.bSaved = false;
                score.strLines = std::move(m_vecOutcomes[score.nItem].strOutOfMemory);
            }
        }
        for (PendingScore& score : vecGroup)
            Done(score.nItem, std::move(score.strLines),
                 score.bSaved ? ItemResult::kSaved : ItemResult::kFailed, score.bWithNotes);
        vecGroup.clear();
    }

    // Item i is done: its lines are ready to be written.
    void Done(size_t i, std::string strLines, ItemResult result, bool bWithNotes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecOutcomes[i].strLines = std::move(strLines);
        m_vecOutcomes[i].bDone = true;
        if (result != ItemResult::kSkipped) ++m_nDone;
        if (result == ItemResult::kFailed) ++m_nFailed;
        if (result == ItemResult::kSaved && bWithNotes) ++m_nWithNotes;
        // The reporter waits only for the first input it has not printed; waking it for
        // any other would cost a switch of threads per input and print nothing.
        if (i == m_nPrinted) m_cv.notify_one();
        m_cvDone.notify_all();
    }

    // Writes the lines of each input once it and all before it are done, in input order.
    void Report() {
        // Memory running short costs the progress bar, never the lines: the jobs must be
        // joined after this.
        std::unique_ptr<Progress> pProgress;
        try {
            if (m_settings.bProgress) pProgress = std::make_unique<Progress>(m_nTotal, m_start);
        } catch (const std::bad_alloc&) {
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_nPrinted < m_vecItems.size()) {
            m_cv.wait_for(lock, std::chrono::milliseconds(250),
                          [&] { return m_vecOutcomes[m_nPrinted].bDone; });
            const size_t nFirst = m_nPrinted;
            while (m_nPrinted < m_vecItems.size() && m_vecOutcomes[m_nPrinted].bDone) ++m_nPrinted;
            const size_t nEnd = m_nPrinted, nDone = m_nDone, nFailed = m_nFailed;
            lock.unlock();
            // The lines of items that are done are no longer touched by their jobs.
            try {
                std::string strLines;
                for (size_t i = nFirst; i < nEnd; ++i) strLines += m_vecOutcomes[i].strLines;
                if (pProgress)
                    pProgress->Print(strLines, nDone, nFailed);
                else
                    std::fwrite(strLines.data(), 1, strLines.size(), stderr);
            } catch (const std::bad_alloc&) {
                // Each item's lines as they are, without the progress bar's room.
                for (size_t i = nFirst; i < nEnd; ++i)
                    std::fwrite(m_vecOutcomes[i].strLines.data(), 1,
                                m_vecOutcomes[i].strLines.size(), stderr);
            }
            for (size_t i = nFirst; i < nEnd; ++i) std::string().swap(m_vecOutcomes[i].strLines);
            lock.lock();
        }
        try {
            if (pProgress)
                pProgress->Finish(m_nTotal - m_nFailed, m_nFailed,
                                  m_settings.conversion.bNotes ? m_nWithNotes : Progress::kNoNotes);
        } catch (const std::bad_alloc&) {
            std::fputs("out of memory\n", stderr);
        }
    }

    const std::vector<BatchItem>& m_vecItems;
    const BatchSettings& m_settings;
    // The rate of the progress bar is over the whole run, from before the first job started.
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    size_t m_nTotal = 0; // the items that are conversions (not skipped)
    std::vector<Outcome> m_vecOutcomes;
    std::atomic<size_t> m_nNext{0};
    std::mutex m_mutex;
    std::condition_variable m_cv;     // the reporting thread: an item is done
    std::condition_variable m_cvDone; // workers waiting for an item writing their files
    std::vector<size_t> m_vecWaitFor; // per item: an earlier item with the same outputs, or kNone
    size_t m_nPrinted = 0;            // the first input whose lines are not printed yet
    size_t m_nDone = 0;
    size_t m_nFailed = 0;
    size_t m_nWithNotes = 0;
    size_t m_nGroup = 1; // scores of one job put in place together
};

} // namespace

size_t RunBatch(const std::vector<BatchItem>& vecItems, const BatchSettings& settings) {
    // Also for one job: its scores are put in place in groups, and their lines written after.
    return ParallelRun(vecItems, settings).Run();
}
