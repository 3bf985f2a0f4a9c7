#include "app/Batch.h"

#include "app/ConvertFile.h"
#include "app/Inputs.h"
#include "app/Progress.h"
#include "output/Messages.h"

#include <sys/stat.h>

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

// One item and how it went. *pbWithNotes, when given: a saved score had notes.
ItemResult RunItem(const BatchItem& item, const BatchSettings& settings,
                   bool* pbWithNotes = nullptr) {
    if (!item.strRefusal.empty()) {
        ErrPrintf("%s", item.strRefusal.c_str());
        return item.bSkipped ? ItemResult::kSkipped : ItemResult::kFailed;
    }
    if (settings.bMakeFolders && !MakeFoldersOf(item)) return ItemResult::kFailed;
    return ConvertFile(item.strInput, settings.conversion, item.strBase, pbWithNotes) == Status::kOk
               ? ItemResult::kSaved
               : ItemResult::kFailed;
}

struct Outcome {
    std::string strLines;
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
            if (!vecItems[i].strRefusal.empty()) continue;
            auto it = mapLast.emplace(vecItems[i].strBase, i);
            if (!it.second) {
                m_vecWaitFor[i] = it.first->second;
                it.first->second = i;
            }
        }
    }

    size_t Run() {
        std::vector<std::thread> vecThreads;
        const size_t nThreads = std::min(m_settings.nJobs, m_vecItems.size());
        for (size_t i = 0; i < nThreads; ++i) {
            try {
                vecThreads.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break; // fewer threads than asked for still finish the run
            }
        }
        if (vecThreads.empty()) Work();
        Report();
        for (std::thread& t : vecThreads) t.join();
        return m_nFailed;
    }

private:
    void Work() {
        for (size_t i = m_nNext++; i < m_vecItems.size(); i = m_nNext++) {
            // Items are taken in order, so the one waited for is running already or done.
            if (m_vecWaitFor[i] != kNone) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cvDone.wait(lock, [&] { return m_vecOutcomes[m_vecWaitFor[i]].bDone; });
            }
            std::string strLines;
            SetErrBuffer(&strLines);
            ItemResult result = ItemResult::kFailed;
            bool bWithNotes = false;
            try {
                result = RunItem(m_vecItems[i], m_settings, &bWithNotes);
            } catch (const std::bad_alloc&) {
                // Ends this input only; on a thread of its own it would end the program.
                const std::string strShown = EscapedName(m_vecItems[i].strInput);
                strLines +=
                    NamedLines(strShown, "out of memory") + strShown + " : conversion failed.\n";
            }
            SetErrBuffer(nullptr);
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
    }

    // Writes the lines of each input once it and all before it are done, in input order.
    void Report() {
        std::unique_ptr<Progress> pProgress;
        if (m_settings.bProgress) pProgress = std::make_unique<Progress>(m_nTotal, m_start);
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_nPrinted < m_vecItems.size()) {
            m_cv.wait_for(lock, std::chrono::milliseconds(250),
                          [&] { return m_vecOutcomes[m_nPrinted].bDone; });
            std::string strLines;
            while (m_nPrinted < m_vecItems.size() && m_vecOutcomes[m_nPrinted].bDone)
                strLines += std::move(m_vecOutcomes[m_nPrinted++].strLines);
            const size_t nDone = m_nDone, nFailed = m_nFailed;
            lock.unlock();
            if (pProgress)
                pProgress->Print(strLines, nDone, nFailed);
            else
                std::fwrite(strLines.data(), 1, strLines.size(), stderr);
            lock.lock();
        }
        if (pProgress)
            pProgress->Finish(m_nTotal - m_nFailed, m_nFailed,
                              m_settings.conversion.bNotes ? m_nWithNotes : Progress::kNoNotes);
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
};

} // namespace

size_t RunBatch(const std::vector<BatchItem>& vecItems, const BatchSettings& settings) {
    if (settings.nJobs > 1 || settings.bProgress) return ParallelRun(vecItems, settings).Run();
    // One after another, every line written as it comes.
    size_t nFailed = 0;
    for (const BatchItem& item : vecItems) {
        if (RunItem(item, settings) == ItemResult::kFailed) ++nFailed;
    }
    return nFailed;
}
