// The MusicXML's sink into its output file: an output larger than the writer's buffer is written
// by a thread of the sink while the writer goes on, a small one without a thread, both byte for
// byte as the writer made them; a failed write of the thread is reported once, on the thread
// that converts, where a batch job collects its messages.

#include "app/OutputFileSink.h"
#include "TestSupport.h"
#include "musicxml/XMLWriter.h"
#include "reader/LogFile.h"
#include "output/OutputFile.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>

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

// Threads of this process now.
size_t ThreadCount() {
    return ts::ListDir("/proc/self/task").size();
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
        const size_t nBefore = ThreadCount();
        {
            COutputFile out;
            ASSERT_TRUE(out.Create(wxString::FromUTF8(dir.File("out.xml").c_str())));
            OutputFileSink sink(out);
            XMLWriter w(sink);
            WriteElements(w, c.nElements);
            const size_t nWriting = ThreadCount();
            ASSERT_TRUE(w.Close());
            ASSERT_TRUE(sink.Finish());
            // Compared with the count after it: a sanitizer starts a thread of its own with the
            // first one the program starts.
            if (c.bThread)
                EXPECT_EQ(nWriting, ThreadCount() + 1);
            else
                EXPECT_EQ(nWriting, nBefore);
            ASSERT_TRUE(out.Finish());
            ASSERT_TRUE(out.Commit());
        }
        EXPECT_EQ(ts::ReadFile(dir.File("out.xml")), expected.str);
    }
}

// A file-size limit on this process for a while, with the signal for it ignored as the program
// ignores it: writes past the limit fail with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t nBytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        const rlimit lim = {nBytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

TEST(OutputFileSink, FailedWriteOfTheThreadIsReportedOnceWhereTheConversionReports) {
    const struct {
        const char* szWhat;
        bool bDestroyedEarly; // the conversion ends without waiting, as an exception ends it
    } cases[] = {
        {"waited for", false},
        {"destroyed before it was waited for", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        ts::TempDir dir;
        const std::string strPath = dir.File("out.xml");
        std::string strErr;
        {
            COutputFile out;
            ASSERT_TRUE(out.Create(wxString::FromUTF8(strPath.c_str())));
            FileSizeLimit limit(5 * kMiB / 2);
            SetErrBuffer(&strErr);
            {
                OutputFileSink sink(out);
                XMLWriter w(sink);
                WriteElements(w, 600000);
                if (!c.bDestroyedEarly) {
                    EXPECT_FALSE(w.Close());
                    EXPECT_FALSE(sink.Finish());
                }
            }
            SetErrBuffer(nullptr);
            EXPECT_FALSE(out.Finish());
            EXPECT_FALSE(out.Commit());
        }
        EXPECT_EQ(strErr, "can't write file '" + strPath + "' (error 27: File too large)\n");
        EXPECT_EQ(ts::ListDir(dir.Path()), std::vector<std::string>());
    }
}

} // namespace
