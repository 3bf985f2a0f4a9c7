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
// Scores of all jobs waiting to be put in place or being put in place: their flushes to the
// disk share the cost.
constexpr size_t kMaxPendingScores = 512;
// Scores put in place together per job: each group costs a flush of its folders, and a flush
// of the journal that makes the creation of new files wait.
constexpr size_t kGroupPerJob = 16;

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
        // many scores waiting to be put in place as the descriptors left over allow.
        const size_t nFree = FreeFileDescriptors();
        m_nJobs = std::max<size_t>(1, std::min(m_settings.nJobs, nFree / kFilesPerConversion));
        const size_t nLeft = nFree - std::min(nFree, m_nJobs * kFilesPerConversion);
        m_nMaxPending = std::min(nLeft / kFilesPerPendingScore, kMaxPendingScores);
        // Room for the next group while one is put in place.
        m_nGroup = std::max<size_t>(1, std::min(kGroupPerJob * m_nJobs, m_nMaxPending / 2));
        std::thread committer;
        if (m_nMaxPending > 1) {
            try {
                // The two groups swap their room: queuing a score never allocates.
                m_vecQueued.reserve(m_nMaxPending);
                m_vecGroup.reserve(m_nMaxPending);
                committer = std::thread([this] { CommitQueued(); });
            } catch (const std::system_error&) {
                m_nMaxPending = 0; // each job puts its scores in place itself
            } catch (const std::bad_alloc&) {
                m_nMaxPending = 0;
            }
        }
        std::vector<std::thread> vecThreads;
        const size_t nThreads = std::min(m_nJobs, m_vecItems.size());
        try {
            vecThreads.reserve(nThreads);
            for (size_t i = 0; i < nThreads; ++i) vecThreads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // fewer threads than asked for still finish the run
        } catch (const std::bad_alloc&) {
        }
        {
            // Known only now: until then no job's end is the last one's.
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            m_nJobsStarted = std::max<size_t>(1, vecThreads.size());
            if (m_nJobsEnded == m_nJobsStarted) m_cvQueued.notify_one();
        }
        if (vecThreads.empty()) Work();
        Report();
        for (std::thread& t : vecThreads) t.join();
        if (committer.joinable()) committer.join();
        return m_nFailed;
    }

private:
    void Work() {
        std::vector<PendingScore> vecPending;
        const bool bQueue = m_nMaxPending > 1;
        for (size_t i = m_nNext++; i < m_vecItems.size(); i = m_nNext++) {
            // Items are taken in order, so the one waited for is running already or done (or
            // queued, and the committer takes it without waiting for more).
            if (m_vecWaitFor[i] != kNone) {
                Hurry(+1); // it may be queued, in a group not yet full
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cvDone.wait(lock, [&] { return m_vecOutcomes[m_vecWaitFor[i]].bDone; });
                lock.unlock();
                Hurry(-1);
            }
            std::string strLines;
            SetErrBuffer(&strLines);
            ItemResult result = ItemResult::kFailed;
            bool bWithNotes = false;
            try {
                result =
                    RunItem(m_vecItems[i], m_settings, &bWithNotes, bQueue ? &vecPending : nullptr);
            } catch (const std::bad_alloc&) {
                // Ends this input only; on a thread of its own it would end the program. Its
                // lines so far give way to lines that need no memory now.
                result = ItemResult::kFailed;
                strLines = std::move(m_vecOutcomes[i].strOutOfMemory);
            }
            SetErrBuffer(nullptr);
            if (!vecPending.empty()) {
                vecPending.back().strLines = std::move(strLines);
                vecPending.back().nItem = i;
                Queue(vecPending.back());
                vecPending.clear();
                continue;
            }
            Done(i, std::move(strLines), result, bWithNotes);
        }
        // The last job to end lets the committer end once it has put the rest in place.
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        if (++m_nJobsEnded == m_nJobsStarted) m_cvQueued.notify_one();
    }

    // A job waits for a score that may be queued (+1), or no longer (-1): the committer does not
    // wait for a full group meanwhile.
    void Hurry(int nWaiting) {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        m_nWaiting += static_cast<size_t>(nWaiting);
        m_cvQueued.notify_one();
    }

    // Hands a score to the committer, once there is room for it (its descriptors).
    void Queue(PendingScore& score) {
        std::unique_lock<std::mutex> lock(m_mutexQueue);
        m_cvRoom.wait(lock, [&] { return m_nPending < m_nMaxPending; });
        ++m_nPending;
        // Within the capacity reserved at the start: no allocation.
        m_vecQueued.push_back(std::move(score));
        if (m_vecQueued.size() >= m_nGroup || m_nWaiting > 0) m_cvQueued.notify_one();
    }

    // The committer: puts the queued scores of all jobs in place, each time all that came
    // while it put the group before in place, so that the slower the disk, the larger the groups
    // and the fewer flushes of their folders.
    void CommitQueued() {
        std::vector<PendingScore>& vecGroup = m_vecGroup;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutexQueue);
                // A full group, or whatever there is when no more will come soon.
                m_cvQueued.wait(lock, [&] {
                    return m_vecQueued.size() >= m_nGroup ||
                           (!m_vecQueued.empty() && m_nWaiting > 0) ||
                           m_nJobsEnded == m_nJobsStarted;
                });
                if (m_vecQueued.empty()) return;
                vecGroup.swap(m_vecQueued);
            }
            const size_t nGroup = vecGroup.size();
            CommitGroup(vecGroup);
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            m_nPending -= nGroup;
            m_cvRoom.notify_all();
        }
    }

    // Puts the group's outputs in place; its scores are done then.
    void CommitGroup(std::vector<PendingScore>& vecGroup) {
        try {
            // As many files flushed at once as there are jobs.
            CommitPendingScores(vecGroup, m_nJobs);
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
    size_t m_nJobs = 1;
    // Scores waiting for the committer, and how many of them at most (0 or 1: no committer,
    // each job puts its scores in place itself).
    size_t m_nMaxPending = 0;
    std::mutex m_mutexQueue;
    std::condition_variable m_cvQueued; // the committer: a score is queued, or the jobs ended
    std::condition_variable m_cvRoom;   // jobs waiting for room in the queue
    std::vector<PendingScore> m_vecQueued;
    std::vector<PendingScore> m_vecGroup; // the committer's, being put in place
    size_t m_nPending = 0;                // queued or being put in place
    size_t m_nGroup = 1;                  // queued scores that the committer waits for
    size_t m_nWaiting = 0;                // jobs waiting for a score that may be queued
    size_t m_nJobsStarted = kNone;        // known once every job has started
    size_t m_nJobsEnded = 0;
};

} // namespace

size_t RunBatch(const std::vector<BatchItem>& vecItems, const BatchSettings& settings) {
    // Also for one job: its scores are put in place in groups, and their lines written after.
    return ParallelRun(vecItems, settings).Run();
}
