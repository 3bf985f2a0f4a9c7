#pragma once
// The MusicXML's way into its output file. An output that fits into the writer's buffer is
// written at its end, as it comes. Once the buffer fills up, a thread of this sink writes each
// full buffer while the writer fills a second one, so that copying the bytes into the page cache
// overlaps the formatting (where the program may use more than one CPU); the two buffers change
// hands, the bytes are never copied. A failed write of the thread is reported on the converting
// thread (where this conversion's messages go, in their order), at the next hand-over or at the
// end, and nothing is written after it.

#include "musicxml/XMLWriter.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class COutputFile;

class OutputFileSink : public XMLSink {
public:
    explicit OutputFileSink(COutputFile& out) : m_out(out) {}
    // The same for a file that the sink creates (COutputFile::Create, its folder checked at the
    // commit) before its first write, so that a conversion that writes nothing creates nothing.
    OutputFileSink(COutputFile& out, const std::string& strCreate)
        : m_out(out), m_strCreate(strCreate), m_bToCreate(true) {}
    // Waits for the thread's write, so that neither the buffer nor the file goes while it runs.
    ~OutputFileSink() override;
    OutputFileSink(const OutputFileSink&) = delete;
    OutputFileSink& operator=(const OutputFileSink&) = delete;

    // Writes at once, after what the thread was given.
    bool Write(const char* p, size_t n) override;
    // Hands the full buffer to the thread (started by the first one) and gives back the one it
    // has written. Where no thread can be had, the bytes are written at once.
    bool WriteFull(std::unique_ptr<char[]>& pBuf, size_t nUsed, size_t nSize) override;
    // Waits for the last write and ends the thread: false when any write failed.
    bool Finish();

    // Whether the thread is there (started and not yet joined), and how many were started.
    bool HasThread() const { return m_thread.joinable(); }
    int ThreadsStarted() const { return m_nThreadsStarted; }

private:
    // Creates the file if it is still to be created: false (reported) when that fails.
    bool Created();
    bool Start(size_t nSize);
    void Stop();
    void Run();
    // Waits until the thread has written what it was given; false (reported) when it failed.
    bool Wait();

    COutputFile& m_out;
    std::string m_strCreate;
    bool m_bToCreate = false;
    bool m_bCreateFailed = false;
    std::thread m_thread;
    bool m_bNoThread = false; // starting one failed: everything is written at once
    int m_nThreadsStarted = 0;
    std::mutex m_mutex;
    std::condition_variable m_cvGiven; // the thread: a buffer to write, or the end
    std::condition_variable m_cvDone;  // the converting thread: the buffer is written
    // Guarded by m_mutex while the thread runs:
    std::unique_ptr<char[]> m_pHeld; // the buffer being written, or written and waiting to go back
    size_t m_nHeld = 0;              // its bytes to write
    bool m_bWriting = false;
    bool m_bStop = false;
    int m_nError = 0; // of the thread's failed write
};
