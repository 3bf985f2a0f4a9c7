#include "app/OutputFileSink.h"

#include "output/OutputFile.h"

#include <sched.h>

#include <new>
#include <system_error>

namespace {

// Where the program may use one CPU only, a thread would only take turns with the formatter.
bool SeveralCpus() {
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) > 1;
}

} // namespace

OutputFileSink::~OutputFileSink() {
    Stop();
    // Left over only when an exception ended the conversion: the failure still comes before the
    // reason it ended, as it would have without the thread.
    try {
        if (m_nError != 0) m_out.FailWrite(m_nError);
    } catch (...) {
    }
}

bool OutputFileSink::Created() {
    if (m_bToCreate) {
        m_bToCreate = false;
        m_bCreateFailed = !m_out.Create(m_strCreate, COutputFile::FolderCheck::kAtCommit);
    }
    return !m_bCreateFailed;
}

bool OutputFileSink::Write(const char* p, size_t n) {
    return Created() && Wait() && m_out.Write(p, n);
}

bool OutputFileSink::WriteFull(std::unique_ptr<char[]>& pBuf, size_t nUsed, size_t nSize) {
    if (!Created()) return false;
    if (!m_thread.joinable() && !Start(nSize)) return Write(pBuf.get(), nUsed);
    if (!Wait()) return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pBuf.swap(m_pHeld);
        m_nHeld = nUsed;
        m_bWriting = true;
    }
    m_cvGiven.notify_one();
    return true;
}

bool OutputFileSink::Finish() {
    const bool bOk = Wait() && !m_bCreateFailed && !m_out.Failed();
    Stop();
    return bOk;
}

bool OutputFileSink::Start(size_t nSize) {
    if (m_bNoThread || m_out.Failed()) return false;
    // Short of memory or of threads, the conversion goes on as without them.
    if (SeveralCpus()) m_pHeld.reset(new (std::nothrow) char[nSize]);
    if (m_pHeld) {
        try {
            m_thread = std::thread(&OutputFileSink::Run, this);
            ++m_nThreadsStarted;
            return true;
        } catch (const std::system_error&) {
            m_pHeld.reset();
        }
    }
    m_bNoThread = true;
    return false;
}

void OutputFileSink::Stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_cvGiven.notify_one();
    m_thread.join(); // after the write it is doing, if any
}

void OutputFileSink::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cvGiven.wait(lock, [this] { return m_bWriting || m_bStop; });
        if (!m_bWriting) return;
        const char* p = m_pHeld.get();
        const size_t n = m_nHeld;
        lock.unlock();
        const int nErr = m_out.WriteUnreported(p, n);
        lock.lock();
        m_nError = nErr;
        m_bWriting = false;
        m_cvDone.notify_one();
    }
}

bool OutputFileSink::Wait() {
    int nErr = 0;
    if (m_thread.joinable()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cvDone.wait(lock, [this] { return !m_bWriting; });
        nErr = m_nError;
    }
    if (nErr == 0) return true;
    m_out.FailWrite(nErr); // once: the file stays failed
    return false;
}
