// The MusicXML's sink into its output file: an output larger than the writer's buffer is written
// by a thread of the sink while the writer goes on, a small one without a thread, both byte for
// byte as the writer made them; a failed write of the thread is reported once, on the thread
// that converts, where a batch job collects its messages, also when the writes after it would
// succeed.

#include "app/OutputFileSink.h"
#include "TestSupport.h"
#include "musicxml/XMLWriter.h"
#include "output/Messages.h"
#include "output/OutputFile.h"
#include "reader/LogFile.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include <optional>
#include <string>

namespace {

class StringSink : public XMLSink {
public:
    bool Write(const char* p, size_t n) override {
        str.append(p, n);
        return true;
    }
    std::string str;
};

// A document of about 16 bytes per element, in one writer.
void WriteElements(XMLWriter& w, int nElements) {
    w.StartElement("score");
    for (int i = 0; i < nElements; ++i) w.IntElement("n", i);
    w.EndElement();
}

constexpr size_t kMiB = size_t{1} << 20;

// Lets this thread, and the threads it starts, run on one CPU only for a while.
class OneCpu {
public:
    OneCpu() {
        sched_getaffinity(0, sizeof m_old, &m_old);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int i = 0; i < CPU_SETSIZE; ++i) {
            if (!CPU_ISSET(i, &m_old)) continue;
            CPU_SET(i, &one);
            break;
        }
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneCpu() { sched_setaffinity(0, sizeof m_old, &m_old); }
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;

private:
    cpu_set_t m_old;
};

bool SeveralCpus() {
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
}

TEST(OutputFileSink, LargeOutputsGoThroughAThreadSmallOnesWithout) {
    if (!SeveralCpus()) GTEST_SKIP() << "a thread is started only where there are two CPUs";
    const struct {
        const char* szWhat;
        int nElements;
        bool bOneCpu;
        bool bThread;
    } cases[] = {
        {"half a buffer", 30000, false, false},
        {"a little less than one buffer", 81400, false, false},
        {"a little more than one buffer", 81600, false, true},
        {"many buffers", 600000, false, true},
        // where it could only take turns with the formatter
        {"many buffers, one CPU", 600000, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        StringSink expected;
        {
            XMLWriter w(expected);
            WriteElements(w, c.nElements);
            ASSERT_TRUE(w.Close());
        }
        ASSERT_EQ(expected.str.size() > kMiB, c.nElements > 81400) << expected.str.size();

        std::optional<OneCpu> oneCpu;
        if (c.bOneCpu) oneCpu.emplace();
        ts::TempDir dir;
        {
            COutputFile out;
            ASSERT_TRUE(out.Create(std::string(dir.File("out.xml").c_str())));
            OutputFileSink sink(out);
            XMLWriter w(sink);
            WriteElements(w, c.nElements);
            EXPECT_EQ(sink.HasThread(), c.bThread);
            ASSERT_TRUE(w.Close());
            ASSERT_TRUE(sink.Finish());
            // One writer thread at most, joined when the sink is finished.
            EXPECT_EQ(sink.ThreadsStarted(), c.bThread ? 1 : 0);
            EXPECT_FALSE(sink.HasThread());
            ASSERT_TRUE(out.Finish());
            ASSERT_TRUE(out.Commit());
        }
        EXPECT_EQ(ts::ReadFile(dir.File("out.xml")), expected.str);
    }
}

// A file-size limit on this process for a while: writes past the limit fail with EFBIG. The
// signal for it is ignored as the program ignores it, or caught to tell that such a write came.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t nBytes, bool bCatch = false) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        struct sigaction act {};
        act.sa_handler = bCatch ? [](int) { s_nExceeded = 1; } : SIG_IGN;
        s_nExceeded = 0;
        sigaction(SIGXFSZ, &act, &m_oldAction);
        const rlimit lim = {nBytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        sigaction(SIGXFSZ, &m_oldAction, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // With the signal caught: waits until a write has failed for the limit, at most 10 s.
    bool WaitForFailedWrite() const {
        for (int i = 0; i < 10000 && !s_nExceeded; ++i) usleep(1000);
        return s_nExceeded != 0;
    }

private:
    static inline volatile sig_atomic_t s_nExceeded = 0;
    rlimit m_old{};
    struct sigaction m_oldAction {};
};

// A large document written under a limit that its thread's writes pass.
void WriteUnderALimit(COutputFile& out, bool bDestroyedEarly) {
    FileSizeLimit limit(5 * kMiB / 2);
    OutputFileSink sink(out);
    XMLWriter w(sink);
    WriteElements(w, 600000);
    if (!bDestroyedEarly) {
        EXPECT_FALSE(w.Close());
        EXPECT_FALSE(sink.Finish());
    }
}

// The thread's write fails, and the writes after it would succeed.
void WriteAfterAFailedWriteOfTheThread(COutputFile& out) {
    OutputFileSink sink(out);
    std::unique_ptr<char[]> pBuf(new char[kMiB]);
    std::memset(pBuf.get(), 'x', kMiB);
    {
        FileSizeLimit limit(kMiB / 2, true);
        ASSERT_TRUE(sink.WriteFull(pBuf, kMiB, kMiB));
        ASSERT_TRUE(sink.HasThread());
        ASSERT_TRUE(limit.WaitForFailedWrite());
    }
    EXPECT_FALSE(sink.Write("<end/>", 6));
    EXPECT_FALSE(sink.Finish());
}

TEST(OutputFileSink, FailedWriteOfTheThreadIsReportedOnceWhereTheConversionReports) {
    enum class Then { kWait, kDestroy, kWriteWithoutLimit };
    const struct {
        const char* szWhat;
        Then then;
    } cases[] = {
        {"waited for", Then::kWait},
        // the conversion ends without waiting, as an exception ends it
        {"destroyed before it was waited for", Then::kDestroy},
        {"followed by writes that would succeed", Then::kWriteWithoutLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        if (c.then == Then::kWriteWithoutLimit && !SeveralCpus()) continue; // no thread there
        ts::TempDir dir;
        const std::string strPath = dir.File("out.xml");
        std::string strErr;
        {
            COutputFile out;
            ASSERT_TRUE(out.Create(strPath));
            SetErrBuffer(&strErr);
            if (c.then == Then::kWriteWithoutLimit)
                WriteAfterAFailedWriteOfTheThread(out);
            else
                WriteUnderALimit(out, c.then == Then::kDestroy);
            SetErrBuffer(nullptr);
            EXPECT_FALSE(out.Finish());
            EXPECT_FALSE(out.Commit());
        }
        EXPECT_EQ(strErr, "can't write file '" + strPath + "' (error 27: File too large)\n");
        EXPECT_EQ(ts::ListDir(dir.Path()), std::vector<std::string>());
    }
}

} // namespace
