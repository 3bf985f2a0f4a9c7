// Damaged, truncated and hostile inputs: every conversion ends cleanly (a failure that leaves
// nothing behind, or a well-formed document), leaks no temporary file, stays within small memory
// and time bounds, and a failed write neither leaves a partial file nor stops the next input.

#include "DemoScore.h"
#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "app/ConvertFile.h"
#include "core/EscapedName.h"
#include "fuzz/SeedScores.h"
#include "fuzz/XmlCheck.h"
#include "reader/Limits.h"
#include "reader/LogFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using sb::Bytes;
using ts::EndsWith;
using Clock = std::chrono::steady_clock;

// Under a sanitizer the program runs several times slower: signals meant for the middle of a run
// come that much later. Time bounds allow for far more: a sweep in-process takes 8 times as long
// there, a hostile case's run of the program up to 27 times (15 CPUs), and a machine of two CPUs
// that runs the other tests beside may take twice that again.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kSlowdown = 3;
constexpr double kTimeBoundScale = 60;
#else
constexpr double kSlowdown = 1;
constexpr double kTimeBoundScale = 1;
#endif

double SecondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string Hex(uint32_t n) {
    char sz[16];
    std::snprintf(sz, sizeof sz, "0x%x", n);
    return sz;
}

// One zlib stream of the prefix, nRepeats copies of the pattern and the suffix, made without
// holding the repeated part: it may inflate to hundreds of megabytes.
Bytes ZlibOfRun(const Bytes& prefix, const Bytes& pattern, int64_t nRepeats,
                const Bytes& suffix = {}) {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) throw std::runtime_error("deflateInit failed");
    Bytes out, run;
    const int64_t nPerRun = std::max<int64_t>(1, (1 << 20) / static_cast<int64_t>(pattern.size()));
    for (int64_t i = 0; i < std::min(nPerRun, nRepeats); ++i)
        run.insert(run.end(), pattern.begin(), pattern.end());
    std::vector<uint8_t> chunk(1 << 16);
    auto Pump = [&](const uint8_t* p, size_t n, int nFlush) {
        z.next_in = const_cast<uint8_t*>(p);
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            deflate(&z, nFlush);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        } while (z.avail_out == 0);
    };
    Pump(prefix.data(), prefix.size(), Z_NO_FLUSH);
    for (int64_t nLeft = nRepeats; nLeft > 0; nLeft -= nPerRun)
        Pump(run.data(), static_cast<size_t>(std::min(nLeft, nPerRun)) * pattern.size(),
             Z_NO_FLUSH);
    Pump(suffix.data(), suffix.size(), Z_FINISH);
    deflateEnd(&z);
    return out;
}

// The score followed by nZeros zero bytes, which the reader never reaches.
Bytes ZlibWithZeros(const Bytes& score, int64_t nZeros) {
    return ZlibOfRun(score, {0}, nZeros);
}

// A score with one long run of notes: its output is large, its input small.
Bytes LongScore(int nNotes, int nStaves = 1) {
    sb::Score score(sb::V200);
    for (int k = 0; k < nStaves; ++k) {
        sb::Staff& staff = score.AddStaff("Long");
        staff.Clef(0).Time(4, 2);
        for (int i = 0; i < nNotes; ++i) {
            staff.Note(sb::Note::Quarter(static_cast<int8_t>(i % 9 - 4)));
            if (i % 4 == 3) staff.Bar();
        }
    }
    return score.Build();
}

// Names of the program's temporary files in a folder.
std::vector<std::string> TemporaryFilesIn(const std::string& strDir) {
    std::vector<std::string> vec;
    for (const std::string& strName : ts::ListDir(strDir))
        if (strName.compare(0, 3, "SVP") == 0) vec.push_back(strName);
    return vec;
}

// Shared by all tests here: the program's temporary files go to a folder of this suite, so any
// file left behind shows up there.
class Robustness : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* szOld = std::getenv("TMPDIR");
        s_bHadTmp = szOld != nullptr;
        if (szOld) s_strOldTmp = szOld;
        // In memory where the machine has such a folder: the sweeps convert thousands of
        // scores, and on a disk every saved output waits for its flush.
        s_pTmp =
            access("/dev/shm", W_OK | X_OK) == 0 ? new ts::TempDir("/dev/shm") : new ts::TempDir;
        setenv("TMPDIR", s_pTmp->Path().c_str(), 1);
    }
    static void TearDownTestSuite() {
        if (s_bHadTmp)
            setenv("TMPDIR", s_strOldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        delete s_pTmp;
        s_pTmp = nullptr;
    }

    static std::vector<std::string> TemporaryFiles() { return TemporaryFilesIn(s_pTmp->Path()); }

    static ts::TempDir* s_pTmp;
    static std::string s_strOldTmp;
    static bool s_bHadTmp;
};
ts::TempDir* Robustness::s_pTmp = nullptr;
std::string Robustness::s_strOldTmp;
bool Robustness::s_bHadTmp = false;

// In-process conversions with the log switch, like ts::Convert, but through one folder and one
// capture file for all of them: a sweep runs thousands, and a fresh folder for each costs more
// than the conversion.
class QuickConverter {
public:
    QuickConverter()
        : m_strInput(m_dir.File("score.nwc")), m_strXml(m_dir.File("score.xml")),
          m_strLog(m_dir.File("score.txt")) {
        m_fdErr = open(m_dir.File("stderr.capture").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (m_fdErr < 0) throw std::runtime_error("cannot create the capture file");
    }
    ~QuickConverter() { close(m_fdErr); }
    QuickConverter(const QuickConverter&) = delete;
    QuickConverter& operator=(const QuickConverter&) = delete;

    ts::Conversion operator()(const Bytes& bytes) {
        // A new file each time: rewriting a truncated one makes the file system flush it.
        unlink(m_strInput.c_str());
        ts::WriteFile(m_strInput, bytes);
        // The capture only grows; this conversion's messages start at its current end.
        const off_t nErrStart = lseek(m_fdErr, 0, SEEK_END);
        std::fflush(stderr);
        const int fdSaved = dup(2);
        dup2(m_fdErr, 2);
        ts::Conversion c;
        {
            ConversionSettings settings;
            settings.bWriteLog = true;
            c.nStatus = static_cast<int>(ConvertFile(m_strInput, settings));
        }
        std::fflush(stderr);
        dup2(fdSaved, 2);
        close(fdSaved);

        char buf[4096];
        ssize_t n;
        for (off_t nAt = nErrStart; (n = pread(m_fdErr, buf, sizeof buf, nAt)) > 0; nAt += n)
            c.strErr.append(buf, static_cast<size_t>(n));
        c.bXmlExists = ts::FileExists(m_strXml);
        c.bLogExists = ts::FileExists(m_strLog);
        if (c.bXmlExists) c.strXml = ts::ReadFile(m_strXml);
        unlink(m_strXml.c_str());
        unlink(m_strLog.c_str());
        return c;
    }

private:
    ts::TempDir m_dir;
    std::string m_strInput, m_strXml, m_strLog;
    int m_fdErr = -1;
};

// Judges the outcome of in-process conversions with the log switch: either a clean failure or a
// well-formed document, and never a temporary file left behind.
class Judge {
public:
    using Converter = std::function<ts::Conversion(const Bytes&)>;
    Judge(std::function<std::vector<std::string>()> fnTemporaryFiles, Converter fnConvert,
          int nMaxDtd = 0)
        : m_fnTemporaryFiles(std::move(fnTemporaryFiles)), m_fnConvert(std::move(fnConvert)),
          m_nMaxDtd(nMaxDtd) {}

    // Returns the status; a problem is recorded under the case's name. bDtd asks for a validity
    // check of a document with parts (a score without staves has an empty part list, which the
    // DTD does not allow).
    int Check(const std::string& strCase, const Bytes& bytes, bool bDtd = false) {
        const ts::Conversion c = m_fnConvert(bytes);
        std::string strProblem = Problem(c, bDtd);
        const std::vector<std::string> vecLeft = m_fnTemporaryFiles();
        if (!vecLeft.empty()) {
            strProblem += " temporary file left: " + vecLeft.front() + ";";
            for (const std::string& strName : vecLeft) unlink((TmpDir() + "/" + strName).c_str());
        }
        if (!strProblem.empty()) {
            ++m_nProblems;
            if (m_vecProblems.size() < 12) m_vecProblems.push_back(strCase + ":" + strProblem);
        }
        (c.nStatus == 0 ? m_nSaved : m_nFailed)++;
        return c.nStatus;
    }

    std::string Report() const {
        std::string str;
        for (const std::string& strProblem : m_vecProblems) str += "  " + strProblem + "\n";
        if (m_nProblems > static_cast<int>(m_vecProblems.size()))
            str += "  ... " + std::to_string(m_nProblems - m_vecProblems.size()) + " more\n";
        return str;
    }

    int nFailed() const { return m_nFailed; }
    int nSaved() const { return m_nSaved; }
    int nProblems() const { return m_nProblems; }
    int nDtd() const { return m_nDtd; }

private:
    static std::string TmpDir() { return std::getenv("TMPDIR"); }

    std::string Problem(const ts::Conversion& c, bool bDtd) {
        std::string str;
        if (c.nStatus != 0) {
            if (!EndsWith(c.strErr, " : conversion failed.\n"))
                str +=
                    " failed (status " + std::to_string(c.nStatus) + ") without the failure line;";
            if (c.bXmlExists) str += " failed but left an output file;";
            if (c.bLogExists) str += " failed but left its log;";
            return str;
        }
        if (c.strErr.find(" : conversion saved to ") == std::string::npos ||
            !EndsWith(c.strErr, ".xml.\n"))
            str += " saved without the saved line;";
        if (!c.bXmlExists) return str + " saved without an output file;";
        if (!c.bLogExists) str += " saved without its log;";
        const std::string strMalformed = xc::WellFormed(c.strXml);
        if (!strMalformed.empty()) str += " output not well-formed: " + strMalformed + ";";
        if (bDtd && m_nDtd < m_nMaxDtd && c.strXml.find("<part id=") != std::string::npos) {
            ++m_nDtd;
            const std::string strInvalid = ts::ValidateMusicXmlText(c.strXml);
            if (!strInvalid.empty()) str += " output not valid: " + strInvalid.substr(0, 300) + ";";
        }
        return str;
    }

    std::function<std::vector<std::string>()> m_fnTemporaryFiles;
    Converter m_fnConvert;
    int m_nMaxDtd;
    int m_nFailed = 0, m_nSaved = 0, m_nProblems = 0, m_nDtd = 0;
    std::vector<std::string> m_vecProblems;
};

// The sweeps and the fuzzer trust this check to call a broken document broken.
TEST(XmlCheck, AcceptsWellFormedAndRejectsBrokenDocuments) {
    const std::string strHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='no'?>\n"
                                "<!DOCTYPE a PUBLIC \"-//x//EN\" \"x.dtd\">\n";
    struct Case {
        const char* szWhat;
        std::string strBody;
        bool bWellFormed;
    };
    const Case cases[] = {
        {"elements, attributes, references, UTF-8",
         "<a k=\"v\">\n<b>x &amp; &lt;y&gt; caf\xc3\xa9</b>\n<c/>\n</a>\n", true},
        {"end tag of another element", "<a><b></a></b>", false},
        {"element left open", "<a><b></b>", false},
        {"two roots", "<a/><b/>", false},
        {"bare ampersand", "<a>x & y</a>", false},
        {"unknown entity", "<a>&nbsp;</a>", false},
        {"quote inside a value", "<a k=\"x\"y\"/>", false},
        {"attribute twice", "<a k=\"1\" k=\"2\"/>", false},
        {"control character", "<a>\x01</a>", false},
        {"U+FFFE", "<a>\xef\xbf\xbe</a>", false},
        {"broken UTF-8", "<a>\xc3(</a>", false},
        {"cut inside a tag", "<a><b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xc::WellFormed(strHead + c.strBody).empty(), c.bWellFormed) << c.szWhat;
    EXPECT_FALSE(xc::WellFormed("<a/>").empty()) << "no declaration";
}

// One damaged copy of a score, chosen by the generator; describes what it did.
Bytes Mutate(const Bytes& in, std::mt19937& rng, std::string& strWhat) {
    static const uint16_t kWords[] = {0x0000, 0xFFFF, 0x7FFF, 0x8000, 0x8001,
                                      0x0001, 0x00FF, 0x0013, 0xCDCD, 0x0012};
    Bytes out = in;
    const size_t nAt = rng() % in.size();
    switch (rng() % 6) {
    case 0: {
        const uint8_t bt = static_cast<uint8_t>(rng());
        out[nAt] = bt;
        strWhat = "byte " + std::to_string(nAt) + " set to " + Hex(bt);
        break;
    }
    case 1: {
        const int nBit = static_cast<int>(rng() % 8);
        out[nAt] ^= static_cast<uint8_t>(1 << nBit);
        strWhat = "bit " + std::to_string(nBit) + " of byte " + std::to_string(nAt) + " flipped";
        break;
    }
    case 2: {
        const uint16_t n = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        out[nAt] = static_cast<uint8_t>(n);
        if (nAt + 1 < out.size()) out[nAt + 1] = static_cast<uint8_t>(n >> 8);
        strWhat = "word at " + std::to_string(nAt) + " set to " + Hex(n);
        break;
    }
    case 3: {
        const size_t nLen = std::min<size_t>(2 + rng() % 7, out.size() - nAt);
        for (size_t i = 0; i < nLen; ++i) out[nAt + i] = static_cast<uint8_t>(rng());
        strWhat = std::to_string(nLen) + " random bytes at " + std::to_string(nAt);
        break;
    }
    case 4: {
        const uint8_t bt = static_cast<uint8_t>(rng());
        out.insert(out.begin() + static_cast<long>(nAt), bt);
        strWhat = "byte " + Hex(bt) + " inserted at " + std::to_string(nAt);
        break;
    }
    default:
        out.erase(out.begin() + static_cast<long>(nAt));
        strWhat = "byte " + std::to_string(nAt) + " deleted";
        break;
    }
    return out;
}

// Realistic starting points: the song in every version, with many lyric lines, and compressed.
struct SweepScore {
    std::string strName;
    Bytes plain;     // the score itself
    int nContainers; // how often it is wrapped in a container
};

std::vector<SweepScore> SweepScores() {
    std::vector<SweepScore> vec;
    for (uint16_t nVersion : sb::kVersions)
        vec.push_back({"song-" + seeds::VersionName(nVersion), seeds::Song(nVersion).Build(), 0});
    vec.push_back({"song-1.50-lyrics8", seeds::Song(sb::V150, 8).Build(), 0});
    vec.push_back({"song-2.0-compressed", seeds::Song(sb::V200).Build(), 1});
    vec.push_back({"song-1.55-nested", seeds::Song(sb::V155).Build(), 2});
    return vec;
}

Bytes Wrap(Bytes bytes, int nContainers) {
    for (int i = 0; i < nContainers; ++i) bytes = sb::Compress(bytes);
    return bytes;
}

TEST_F(Robustness, DamagedScoresFailCleanlyOrGiveWellFormedDocuments) {
    constexpr int kMutationsPerScore = 300;
    const auto tStart = Clock::now();
    QuickConverter convert;
    Judge judge(TemporaryFiles, std::ref(convert), 12);
    int nTruncations = 0, nMutations = 0;
    unsigned nSeed = 20240611;
    for (const SweepScore& score : SweepScores()) {
        const Bytes file = Wrap(score.plain, score.nContainers);
        // The undamaged score must convert: otherwise every damaged copy would pass vacuously.
        ASSERT_EQ(judge.Check(score.strName + " as built", file, true), 0) << score.strName << "\n"
                                                                           << judge.Report();

        // Every prefix; whatever converts from a prefix has every field in range, so it must
        // also be valid MusicXML.
        for (size_t n = 0; n < file.size(); ++n, ++nTruncations)
            judge.Check(score.strName + " cut to " + std::to_string(n) + " bytes",
                        Bytes(file.begin(), file.begin() + static_cast<long>(n)), true);

        // Seeded mutations of the file itself and, for containers, of the score inside.
        std::mt19937 rng(nSeed++);
        for (int i = 0; i < kMutationsPerScore; ++i, ++nMutations) {
            std::string strWhat;
            const bool bInside = score.nContainers > 0 && i % 2 == 1;
            const Bytes damaged = bInside
                                      ? Wrap(Mutate(score.plain, rng, strWhat), score.nContainers)
                                      : Mutate(file, rng, strWhat);
            judge.Check(score.strName + " mutation " + std::to_string(i) +
                            (bInside ? " inside: " : ": ") + strWhat,
                        damaged);
        }
    }
    const double dSeconds = SecondsSince(tStart);
    EXPECT_EQ(judge.nProblems(), 0) << judge.Report();
    std::printf("[  sweep   ] %d truncations, %d mutations: %d failed cleanly, %d converted, "
                "%d DTD checks, %.2f s\n",
                nTruncations, nMutations, judge.nFailed(), judge.nSaved(), judge.nDtd(), dSeconds);
    EXPECT_GT(judge.nFailed(), nTruncations / 2); // the damage did reach the reader
    EXPECT_LT(dSeconds, 30.0 * kTimeBoundScale);
}

// Starting points that do not convert as they are: a compressed score with one damaged byte of
// deflate data, and a flood of texts past the memory budget. Their damaged copies, too, must fail
// cleanly or give well-formed documents. Only some prefixes are tried (those of the song before
// its damage are the undamaged song's, swept above), and the flood is not converted whole here
// (MemoryBoundedUnderAddressSpaceLimits does that).
TEST_F(Robustness, DamagedContainersAndFloodsFailCleanly) {
    const auto tStart = Clock::now();
    QuickConverter convert;
    Judge judge(TemporaryFiles, std::ref(convert), 12);
    const seeds::Flood flood = seeds::TextFlood(64);
    const struct {
        std::string strName;
        Bytes file;
        size_t nStep;   // between the lengths it is cut to
        int nMutations; // of the file itself
        bool bWhole;    // converted as it is, and mutated anywhere
    } scores[] = {
        {"damaged compressed song", seeds::DamagedCompressedSong(), 7, 100, true},
        {"text flood", sb::Compress(flood.Plain()), 997, 12, false},
    };
    // The flood is mutated in its first half only: there, damage can't leave the stream whole
    // (as a flipped padding bit at its end can), so no mutation converts the whole flood, unless
    // it changes nothing.
    int nCases = 0;
    std::mt19937 rng(20251218);
    for (const auto& score : scores) {
        if (score.bWhole) {
            EXPECT_NE(judge.Check(score.strName + " as built", score.file), 0) << score.strName;
        }
        for (size_t n = 0; n < score.file.size(); n += score.nStep, ++nCases)
            judge.Check(score.strName + " cut to " + std::to_string(n) + " bytes",
                        Bytes(score.file.begin(), score.file.begin() + static_cast<long>(n)));
        for (int i = 0; i < score.nMutations; ++i, ++nCases) {
            std::string strWhat;
            const size_t nMutable = score.bWhole ? score.file.size() : score.file.size() / 2;
            Bytes damaged =
                Mutate(Bytes(score.file.begin(), score.file.begin() + static_cast<long>(nMutable)),
                       rng, strWhat);
            damaged.insert(damaged.end(), score.file.begin() + static_cast<long>(nMutable),
                           score.file.end());
            if (!score.bWhole && damaged == score.file) continue; // a byte set to what it was
            judge.Check(score.strName + " mutation " + std::to_string(i) + ": " + strWhat, damaged);
        }
    }
    const double dSeconds = SecondsSince(tStart);
    EXPECT_EQ(judge.nProblems(), 0) << judge.Report();
    std::printf("[  sweep   ] %d damaged containers and floods: %d failed cleanly, %d converted, "
                "%.2f s\n",
                nCases, judge.nFailed(), judge.nSaved(), dSeconds);
    EXPECT_LT(dSeconds, 30.0 * kTimeBoundScale);
}

// The hostile scores, a sample of the fuzzing corpus and every input that ever crashed the fuzzer,
// plain and behind the container header as the fuzzer ran it.
TEST_F(Robustness, FuzzerRegressionsConvertCleanly) {
    std::string strDir = __FILE__;
    strDir = strDir.substr(0, strDir.rfind('/')) + "/../fuzz/regressions";
    Judge judge(TemporaryFiles, [](const Bytes& b) { return ts::Convert(b, true); });
    int nFiles = 0;
    for (const std::string& strName : ts::ListDir(strDir)) {
        if (strName[0] == '.' || strName == "README.md") continue;
        const std::string strFile = ts::ReadFile(strDir + "/" + strName);
        const Bytes bytes(strFile.begin(), strFile.end());
        judge.Check(strName, bytes);
        judge.Check(strName + " in a container", sb::Container(sb::Zlib(bytes)));
        ++nFiles;
    }
    EXPECT_EQ(judge.nProblems(), 0) << judge.Report();
    EXPECT_GT(nFiles, 0) << "no input in " << strDir;
    std::printf("[ regress  ] %d files from %s\n", nFiles, strDir.c_str());
}

// The container reader on its own: each path removes its temporary file.
TEST_F(Robustness, ContainerPathsLeaveNoTemporaryFile) {
    const Bytes song = seeds::Song(sb::V200).Build();
    const Bytes zlib = sb::Zlib(song);
    Bytes badAdler = sb::Container(zlib);
    badAdler.back() ^= 0x55;
    enum Expect { kSaved, kFails, kEither };
    struct Case {
        const char* szWhat;
        Bytes bytes;
        Expect expect;
    };
    const Case cases[] = {
        {"valid container", sb::Container(zlib), kSaved},
        {"header only", sb::Container({}), kFails},
        {"header and one byte", sb::Container({0x78}), kFails},
        {"data that is not zlib", sb::Container(song), kFails},
        {"zlib stream cut in half",
         sb::Container(Bytes(zlib.begin(), zlib.begin() + static_cast<long>(zlib.size() / 2))),
         kFails},
        {"check sum damaged", badAdler, kEither},
        {"inflates to nothing", sb::Compress({}), kFails},
        {"inflates to a container header only", sb::Compress(sb::Container({})), kFails},
        {"inflates to a plain header only", sb::Compress(sb::PlainHeader()), kFails},
        {"two containers deep", Wrap(song, 2), kSaved},
        {"containers nested as deep as allowed", Wrap(song, kMaxContainerDepth), kSaved},
        {"one container more than allowed", Wrap(song, kMaxContainerDepth + 1), kFails},
        {"ten containers deep", Wrap(song, 10), kFails},
    };
    Judge judge(TemporaryFiles, [](const Bytes& b) { return ts::Convert(b, true); });
    for (const Case& c : cases) {
        const int nStatus = judge.Check(c.szWhat, c.bytes);
        if (c.expect == kSaved) {
            EXPECT_EQ(nStatus, 0) << c.szWhat;
        } else if (c.expect == kFails) {
            EXPECT_NE(nStatus, 0) << c.szWhat;
        }
    }
    EXPECT_EQ(judge.nProblems(), 0) << judge.Report();
}

// Runs the program in a child of its own: time, peak memory, optional limits of file size (with
// the signal for it as a shell leaves it: the program itself must keep it from ending the run) and
// address space, an optional umask of 0, and a hook called repeatedly while the child runs.
struct Measured {
    int nStatus = -1;
    std::string strErr;
    long nPeakKb = 0; // resident set high-water mark of the program itself
    double dSeconds = 0;
};

// VmHWM of a process that still has its memory, in KiB; 0 when unknown.
long HighWaterKb(pid_t pid) {
    const std::string strStatus = ts::ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t nAt = strStatus.find("VmHWM:");
    return nAt == std::string::npos ? 0 : std::atol(strStatus.c_str() + nAt + 6);
}

struct RunOptions {
    rlim_t nFileLimit = RLIM_INFINITY;
    rlim_t nAddressLimit = RLIM_INFINITY;
    rlim_t nOpenFileLimit = RLIM_INFINITY;
    bool bOpenUmask = false;
    std::function<void(pid_t)> fnWhileRunning; // given the child's process id
};

Measured RunMeasured(const std::vector<std::string>& vecArgs, const std::string& strCwd,
                     const RunOptions& opt = {}) {
    const rlim_t nFileLimit = opt.nFileLimit;
    const auto& fnWhileRunning = opt.fnWhileRunning;
    ts::TempDir errDir;
    const std::string strErrFile = errDir.File("stderr");
    const auto tStart = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int fd = open(strErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        const int fdNull = open("/dev/null", O_RDWR);
        dup2(fdNull, 0);
        dup2(fdNull, 1);
        if (chdir(strCwd.c_str()) != 0) _exit(126);
        if (nFileLimit != RLIM_INFINITY) {
            signal(SIGXFSZ, SIG_DFL);
            const rlimit lim = {nFileLimit, nFileLimit};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        if (opt.nAddressLimit != RLIM_INFINITY) {
            const rlimit lim = {opt.nAddressLimit, opt.nAddressLimit};
            setrlimit(RLIMIT_AS, &lim);
        }
        if (opt.nOpenFileLimit != RLIM_INFINITY) {
            const rlimit lim = {opt.nOpenFileLimit, opt.nOpenFileLimit};
            setrlimit(RLIMIT_NOFILE, &lim);
        }
        if (opt.bOpenUmask) umask(0);
        // Traced so that the parent can read the peak at the exit stop: the rusage of a forked
        // child also counts the image of this test at the time of the exec.
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        // The leak checker of a sanitizer build cannot work under a tracer.
        const char* szAsan = std::getenv("ASAN_OPTIONS");
        const std::string strAsan =
            std::string(szAsan && *szAsan ? std::string(szAsan) + ":" : "") + "detect_leaks=0";
        setenv("ASAN_OPTIONS", strAsan.c_str(), 1);
        ts::ExecProgram(vecArgs);
    }
    Measured m;
    int nWait = 0;
    rusage usage{};
    bool bFirstStop = true;
    for (;;) {
        const pid_t nDone = wait4(pid, &nWait, fnWhileRunning ? WNOHANG : 0, &usage);
        if (nDone < 0) throw std::runtime_error("wait4 failed");
        if (nDone == 0) {
            fnWhileRunning(pid);
            continue;
        }
        if (!WIFSTOPPED(nWait)) break;
        int nSignal = WSTOPSIG(nWait);
        if (bFirstStop && nSignal == SIGTRAP) { // the stop after the exec
            bFirstStop = false;
            ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
            nSignal = 0;
        } else if (nWait >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            m.nPeakKb = HighWaterKb(pid);
            nSignal = 0;
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(nSignal)));
    }
    m.dSeconds = SecondsSince(tStart);
    if (m.nPeakKb == 0) m.nPeakKb = usage.ru_maxrss; // not traced: an upper bound
    m.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : 128 + WTERMSIG(nWait);
    m.strErr = ts::ReadFile(strErrFile);
    return m;
}

struct HostileCase {
    std::string strWhat;
    Bytes bytes;
};

// Each case is converted by the program with the log switch and must fail within 2 s (in a
// plain build) and 64 MiB above the peak of converting a small score.
void ExpectFailsFastInLittleMemory(const std::vector<HostileCase>& cases) {
    const Bytes song = seeds::Song(sb::V200).Build();
    ts::TempDir dir;
    ts::WriteFile(dir.File("small.nwc"), song);
    const Measured base = RunMeasured({"small.nwc"}, dir.Path());
    ASSERT_EQ(base.nStatus, 0) << base.strErr;
    ASSERT_NE(base.strErr.find("small.nwc : conversion saved to small.xml.\n"), std::string::npos)
        << base.strErr;
    std::printf("[ measure  ] baseline (%zu bytes): %.0f ms, peak %ld KiB\n", song.size(),
                base.dSeconds * 1000, base.nPeakKb);

    for (const HostileCase& c : cases) {
        ts::WriteFile(dir.File("hostile.nwc"), c.bytes);
        const Measured m = RunMeasured({"--log", "hostile.nwc"}, dir.Path());
        std::printf("[ measure  ] %s (%zu bytes): %.0f ms, peak %ld KiB (%+ld)\n",
                    c.strWhat.c_str(), c.bytes.size(), m.dSeconds * 1000, m.nPeakKb,
                    m.nPeakKb - base.nPeakKb);
        EXPECT_EQ(m.nStatus, 0) << c.strWhat;
        EXPECT_TRUE(EndsWith(m.strErr, "hostile.nwc : conversion failed.\n"))
            << c.strWhat << "\n"
            << m.strErr.substr(0, 2000);
        EXPECT_LT(m.dSeconds, 2.0 * kTimeBoundScale) << c.strWhat;
        // A container's inflated score is held in memory, up to the bound on its size.
        EXPECT_LT(m.nPeakKb - base.nPeakKb, 64 * 1024 + kMaxInflatedSize / 1024) << c.strWhat;
        EXPECT_EQ(ts::ListDir(dir.Path()),
                  (std::vector<std::string>{"hostile.nwc", "small.nwc", "small.xml"}))
            << c.strWhat;
        EXPECT_EQ(TemporaryFilesIn(std::getenv("TMPDIR")), std::vector<std::string>()) << c.strWhat;
    }
}

// Files that announce the largest counts, nest chords and containers, or inflate without end:
// each fails fast, in little memory, whatever it announces.
TEST_F(Robustness, HostileCountsAndNestingFailFastInLittleMemory) {
    using sb::Note;
    auto StaffWith = [](uint16_t nVersion, const std::function<void(sb::Staff&)>& fnFill) {
        sb::Score score(nVersion);
        fnFill(score.AddStaff("S"));
        return score.Build();
    };
    // One chord record of one member, repeated: each chord's member is the next chord.
    auto NestedChords = [](int nDepth) {
        const Bytes one = sb::Objs(sb::V200).Chord(Note::Quarter(), sb::Objs(sb::V200), 1).Data();
        Bytes chain;
        for (int i = 0; i < nDepth; ++i) chain.insert(chain.end(), one.begin(), one.end());
        sb::Score score(sb::V200);
        score.AddStaff("S").Raw(chain);
        return score.Build();
    };
    auto EightLongLyricLines = [](sb::Staff& s) {
        sb::LyricLine line;
        line.syllables = {"la"};
        line.size = 0xFFFF;
        for (int i = 0; i < 8; ++i) s.Lyrics(line);
        s.Note(Note::Quarter());
    };
    sb::Score manyStaves(sb::V200);
    manyStaves.StaffCount(32767);
    const Bytes song = seeds::Song(sb::V200).Build();
    // Past the inflation limit; wrapped once more so that the file itself stays small.
    const Bytes endless = sb::Compress(sb::Container(ZlibWithZeros(song, kMaxInflatedSize)));

    const std::vector<HostileCase> cases = {
        {"staff count 32767", manyStaves.Build()},
        {"object count 65535 (2.00)",
         StaffWith(sb::V200, [](sb::Staff& s) { s.ObjCount(65535).Note(Note::Quarter()); })},
        {"object count 32769 (2.00)",
         StaffWith(sb::V200, [](sb::Staff& s) { s.ObjCount(32769).Note(Note::Quarter()); })},
        {"object count 65535 (1.50)",
         StaffWith(sb::V150, [](sb::Staff& s) { s.ObjCount(65535).Note(Note::Quarter()); })},
        {"8 lyric lines of 65535 bytes", StaffWith(sb::V200, EightLongLyricLines)},
        {"lyric count 32767",
         StaffWith(sb::V200, [](sb::Staff& s) { s.Lyrics({"la"}).LyricCount(32767); })},
        {"chord of 32767 members",
         StaffWith(sb::V200,
                   [](sb::Staff& s) { s.Chord(Note::Quarter(), {Note::Quarter(1)}, 32767); })},
        {"chord of -1 members",
         StaffWith(sb::V175,
                   [](sb::Staff& s) { s.Chord(Note::Quarter(), {Note::Quarter(1)}, -1); })},
        {"rest chord of 32767 members",
         StaffWith(sb::V130,
                   [](sb::Staff& s) { s.RestChord(Note::Quarter(), {Note::Quarter(1)}, 32767); })},
        {"chords nested 1000 deep", NestedChords(1000)},
        {"chords nested 1000000 deep, compressed", sb::Compress(NestedChords(1000000))},
        {"containers nested 10 deep", Wrap(song, 10)},
        {"containers nested 1000 deep", Wrap(song, 1000)},
        {"container inflating past the limit", endless},
    };

    ExpectFailsFastInLittleMemory(cases);

    // Under the limit, the same construction converts: the limit, not the construction, failed it.
    ts::TempDir dir;
    ts::WriteFile(dir.File("padded.nwc"),
                  sb::Compress(sb::Container(ZlibWithZeros(song, 1 << 20))));
    const Measured m = RunMeasured({"padded.nwc"}, dir.Path());
    EXPECT_NE(m.strErr.find("padded.nwc : conversion saved to padded.xml.\n"), std::string::npos)
        << m.strErr;
}

// Real content instead of announced counts: a few hundred bytes that inflate to one endless
// string, or to one lyric line of millions of syllables, must not take memory in proportion.
TEST_F(Robustness, InflatedContentStaysWithinBounds) {
    Bytes header = sb::PlainHeader();
    header.insert(header.end(), {0x00, 0x02, 0, 0, 0, 0}); // version 2.00 and its four bytes

    // One lyric block holding the syllables "a" over and over; the run goes where its first
    // syllable stands.
    sb::Score sung(sb::V200);
    sb::LyricLine line;
    line.syllables = {"a"};
    line.size = 0xFFFF;
    sung.AddStaff("S").Lyrics(line).Note(sb::Note::Quarter());
    sb::Layout layout;
    const Bytes sungBytes = sung.Build(&layout);
    const size_t nSyllablesAt = layout.staves[0].lyrics + 6; // size word, two words
    const Bytes before(sungBytes.begin(), sungBytes.begin() + static_cast<long>(nSyllablesAt));
    const Bytes after(sungBytes.begin() + static_cast<long>(nSyllablesAt + 2), sungBytes.end());

    const std::vector<HostileCase> cases = {
        {"a string of 32 MiB, compressed twice",
         sb::Compress(sb::Container(ZlibOfRun(header, {'a'}, int64_t(32) << 20)))},
        {"a lyric line of 4 Mi syllables, compressed twice",
         sb::Compress(sb::Container(ZlibOfRun(before, {'a', 0}, int64_t(4) << 20, after)))},
    };
    ExpectFailsFastInLittleMemory(cases);
}

// An output that hits the file-size limit: the failure is reported, no partial file is left, an
// older output of that name survives, and the next input is still converted.
TEST_F(Robustness, FailedWriteLeavesNoPartialOutputAndGoesOn) {
    const Bytes big = LongScore(3000);
    const Bytes small = seeds::Song(sb::V200).Build();
    const ts::Conversion bigAlone = ts::Convert(big), smallAlone = ts::Convert(small);
    ASSERT_EQ(bigAlone.nStatus, 0) << bigAlone.strErr;
    ASSERT_EQ(smallAlone.nStatus, 0) << smallAlone.strErr;
    const size_t nLimit = smallAlone.strXml.size() + 8192;
    ASSERT_GT(bigAlone.strXml.size(), 2 * nLimit);
    // Compressed, the big score is small, but its inflated copy already passes the limit.
    const Bytes huge = sb::Compress(LongScore(60000));
    ASSERT_LT(huge.size(), nLimit);

    struct Case {
        const char* szWhat;
        Bytes bytes;
        bool bOldOutput;
    };
    const Case cases[] = {
        {"output past the limit", big, false},
        {"output past the limit, older output present", big, true},
        {"inflated copy past the limit", huge, true},
    };
    for (const Case& c : cases) {
        ts::TempDir dir;
        ts::WriteFile(dir.File("big.nwc"), c.bytes);
        ts::WriteFile(dir.File("small.nwc"), small);
        const std::string strOld = "<old output/>\n";
        if (c.bOldOutput) ts::WriteFile(dir.File("big.xml"), strOld);
        RunOptions opt;
        opt.nFileLimit = nLimit;
        const Measured m = RunMeasured({"big.nwc", "small.nwc"}, dir.Path(), opt);
        EXPECT_EQ(m.nStatus, 0) << c.szWhat;
        EXPECT_NE(m.strErr.find("big.nwc : conversion failed.\n"), std::string::npos)
            << c.szWhat << "\n"
            << m.strErr;
        EXPECT_TRUE(EndsWith(m.strErr, "small.nwc : conversion saved to small.xml.\n"))
            << c.szWhat << "\n"
            << m.strErr;
        std::vector<std::string> vecExpected = {"big.nwc", "small.nwc", "small.xml"};
        if (c.bOldOutput) vecExpected.insert(vecExpected.begin() + 1, "big.xml");
        EXPECT_EQ(ts::ListDir(dir.Path()), vecExpected) << c.szWhat;
        if (c.bOldOutput) {
            EXPECT_EQ(ts::ReadFile(dir.File("big.xml")), strOld) << c.szWhat;
        }
        EXPECT_EQ(xc::WellFormed(ts::ReadFile(dir.File("small.xml"))), "") << c.szWhat;
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>()) << c.szWhat;
    }
}

// The inflated copy is private even when the umask would let others read new files, and has no
// name while it is used: watched through the descriptors of the program during a long inflation.
// A container inflates in memory: while a large one is inflated, no file of the temporary folder
// is open, named or unnamed.
TEST_F(Robustness, ContainerInflatesWithoutTemporaryFile) {
    const Bytes song = seeds::Song(sb::V200).Build();
    ts::TempDir dir;
    ts::WriteFile(dir.File("long.nwc"), sb::Container(ZlibWithZeros(song, kMaxInflatedSize / 2)));
    const std::string strTmpPrefix = s_pTmp->Path() + "/";
    std::vector<std::string> vecSeen, vecNamed;
    std::vector<mode_t> vecModes;
    RunOptions opt;
    opt.bOpenUmask = true;
    opt.fnWhileRunning = [&](pid_t pid) {
        if (vecNamed.empty()) vecNamed = TemporaryFiles();
        const std::string strFds = "/proc/" + std::to_string(pid) + "/fd";
        for (const std::string& strFd : ts::ListDir(strFds)) {
            char szTarget[4096];
            const ssize_t n =
                readlink((strFds + "/" + strFd).c_str(), szTarget, sizeof szTarget - 1);
            const std::string strTarget(szTarget, n > 0 ? static_cast<size_t>(n) : 0);
            // Right in the temporary folder: an unnamed file ("#" and its number) or a named one.
            const std::string strName =
                strTarget.substr(std::min(strTmpPrefix.size(), strTarget.size()));
            struct stat st;
            if (strTarget.compare(0, strTmpPrefix.size(), strTmpPrefix) != 0 ||
                strName.find('/') != std::string::npos ||
                (strName.compare(0, 1, "#") != 0 && strName.compare(0, 3, "SVP") != 0) ||
                stat((strFds + "/" + strFd).c_str(), &st) != 0)
                continue;
            if (std::find(vecSeen.begin(), vecSeen.end(), strTarget) != vecSeen.end()) continue;
            vecSeen.push_back(strTarget);
            vecModes.push_back(st.st_mode & 0777);
        }
    };
    const Measured m = RunMeasured({"long.nwc"}, dir.Path(), opt);
    EXPECT_EQ(m.strErr, "long.nwc : conversion saved to long.xml.\n");
    EXPECT_EQ(vecNamed, std::vector<std::string>());
    EXPECT_EQ(vecSeen, std::vector<std::string>());
    EXPECT_EQ(vecModes, std::vector<mode_t>());
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>());
}

bool IsLink(const std::string& strPath) {
    struct stat st;
    return lstat(strPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

ino_t Inode(const std::string& strPath) {
    struct stat st;
    return lstat(strPath.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A score that fills its log and not its MusicXML: controllers are logged, never written.
Bytes LogHeavyScore(int nControllers) {
    sb::Score score(sb::V200);
    sb::Staff& staff = score.AddStaff("Controllers");
    staff.Clef(0).Note(sb::Note::Quarter());
    for (int i = 0; i < nControllers; ++i) staff.MPC(0, 0);
    return score.Build();
}

// A symbolic link or a hard link at an output name is replaced by the new file and never
// written through; after a failed conversion it is left as it was.
TEST_F(Robustness, LinksAtOutputNamesAreReplacedNeverWrittenThrough) {
    const Bytes good = seeds::Song(sb::V200).Build();
    const Bytes broken = {'n', 'o', 't', ' ', 'a', ' ', 's', 'c', 'o', 'r', 'e'};
    const struct {
        const char* szWhat;
        bool bSymlinkXml; // else the log is the symbolic link and the MusicXML the hard link
        bool bGood;
    } cases[] = {
        {"symbolic link at the MusicXML, hard link at the log, converted", true, true},
        {"hard link at the MusicXML, symbolic link at the log, converted", false, true},
        {"symbolic link at the MusicXML, hard link at the log, failed", true, false},
        {"hard link at the MusicXML, symbolic link at the log, failed", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        ts::TempDir outside, dir;
        const std::string strXmlTarget = outside.File("victim.xml");
        const std::string strLogTarget = outside.File("victim.txt");
        ts::WriteFile(strXmlTarget, std::string("not to be touched\n"));
        ts::WriteFile(strLogTarget, std::string("not to be touched either\n"));
        ts::WriteFile(dir.File("song.nwc"), c.bGood ? good : broken);
        const std::string strSymlinked = dir.File(c.bSymlinkXml ? "song.xml" : "song.txt");
        const std::string strHardLinked = dir.File(c.bSymlinkXml ? "song.txt" : "song.xml");
        const std::string strSymTarget = c.bSymlinkXml ? strXmlTarget : strLogTarget;
        const std::string strHardTarget = c.bSymlinkXml ? strLogTarget : strXmlTarget;
        ASSERT_EQ(symlink(strSymTarget.c_str(), strSymlinked.c_str()), 0);
        ASSERT_EQ(link(strHardTarget.c_str(), strHardLinked.c_str()), 0);

        const ts::RunResult r = ts::RunProgram({"-l", "song.nwc"}, dir.Path());
        EXPECT_EQ(r.nStatus, 0);
        EXPECT_EQ(ts::ReadFile(strXmlTarget), "not to be touched\n");
        EXPECT_EQ(ts::ReadFile(strLogTarget), "not to be touched either\n");
        EXPECT_EQ(ts::ListDir(dir.Path()),
                  (std::vector<std::string>{"song.nwc", "song.txt", "song.xml"}));
        if (c.bGood) {
            EXPECT_EQ(r.strErr, "song.nwc : conversion saved to song.xml.\n");
            EXPECT_FALSE(IsLink(strSymlinked));
            EXPECT_NE(Inode(strHardLinked), Inode(strHardTarget));
            EXPECT_EQ(xc::WellFormed(ts::ReadFile(dir.File("song.xml"))), "");
            EXPECT_EQ(ts::ReadFile(dir.File("song.txt")).substr(0, 3), "\xEF\xBB\xBF");
        } else {
            EXPECT_EQ(r.strErr, "song.nwc : invalid szNWCHeader\nsong.nwc : conversion failed.\n");
            EXPECT_TRUE(IsLink(strSymlinked));
            EXPECT_EQ(Inode(strHardLinked), Inode(strHardTarget));
        }
    }
}

// Outputs get the mode of an ordinary new file under the umask, whatever file they replace.
TEST_F(Robustness, OutputsHaveTheModeOfNewFiles) {
    const mode_t nMask = umask(022);
    umask(nMask);
    for (const bool bOpenUmask : {false, true}) {
        SCOPED_TRACE(bOpenUmask ? "umask 0" : "umask of the tests");
        ts::TempDir dir;
        ts::WriteFile(dir.File("song.nwc"), seeds::Song(sb::V200).Build());
        ts::WriteFile(dir.File("song.xml"), std::string("older\n"));
        ASSERT_EQ(chmod(dir.File("song.xml").c_str(), 0600), 0);
        RunOptions opt;
        opt.bOpenUmask = bOpenUmask;
        const Measured m = RunMeasured({"-l", "song.nwc"}, dir.Path(), opt);
        ASSERT_EQ(m.strErr, "song.nwc : conversion saved to song.xml.\n");
        for (const char* szName : {"song.xml", "song.txt"}) {
            struct stat st;
            ASSERT_EQ(stat(dir.File(szName).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, bOpenUmask ? 0666u : 0666u & ~nMask) << szName;
        }
    }
}

// A write that fails, of either output, fails the conversion with one message; older outputs of
// those names stay as they were, no temporary file is left, and the next input converts.
TEST_F(Robustness, FailedWritesKeepOlderOutputsAndGoOn) {
    const Bytes logHeavy = LogHeavyScore(3000);
    const Bytes xmlHeavy = LongScore(3000);
    const Bytes xmlHuge = LongScore(24000, 2);
    const Bytes small = seeds::Song(sb::V200).Build();
    const ts::Conversion logHeavyAlone = ts::Convert(logHeavy, true);
    const ts::Conversion xmlHeavyAlone = ts::Convert(xmlHeavy, true);
    const ts::Conversion xmlHugeAlone = ts::Convert(xmlHuge, true);
    const ts::Conversion smallAlone = ts::Convert(small, true);
    // Each limit lets the small score's outputs and one output of the big score through.
    const size_t nLogLimit = std::max(smallAlone.strXml.size(), logHeavyAlone.strXml.size()) + 4096;
    const size_t nXmlLimit = std::max(smallAlone.strXml.size(), xmlHeavyAlone.strLog.size()) + 4096;
    ASSERT_GT(logHeavyAlone.strLog.size(), nLogLimit + 4096);
    ASSERT_GT(xmlHeavyAlone.strXml.size(), nXmlLimit + 4096);
    // Past the first megabytes of MusicXML and before its last one: in a write made while the
    // score is still being formatted.
    const size_t nLateLimit = size_t{4} << 20;
    ASSERT_GT(xmlHugeAlone.strXml.size(), nLateLimit + (size_t{1} << 20));
    ASSERT_LT(xmlHugeAlone.strLog.size(), nLateLimit);

    const struct {
        const char* szWhat;
        Bytes bytes;
        rlim_t nLimit;
        std::string strMessage;
    } cases[] = {
        {"log past the file-size limit", logHeavy, nLogLimit,
         "can't write file 'big.txt' (error 27: File too large)\n"},
        {"MusicXML past the file-size limit", xmlHeavy, nXmlLimit,
         "can't write file 'big.xml' (error 27: File too large)\n"},
        {"MusicXML past the file-size limit after some megabytes", xmlHuge, nLateLimit,
         "can't write file 'big.xml' (error 27: File too large)\n"},
        {"MusicXML name taken by a folder", small, RLIM_INFINITY,
         "can't create file 'big.xml' (error 21: Is a directory)\n"},
    };
    // With two jobs, each conversion's messages are collected apart and shown in input order.
    for (const auto& c : cases)
        for (const char* szJobs : {"1", "2"}) {
            SCOPED_TRACE(std::string(c.szWhat) + ", jobs: " + szJobs);
            ts::TempDir dir;
            ts::WriteFile(dir.File("big.nwc"), c.bytes);
            ts::WriteFile(dir.File("small.nwc"), small);
            ts::WriteFile(dir.File("big.txt"), std::string("older log\n"));
            const bool bFolder = c.nLimit == RLIM_INFINITY;
            if (bFolder)
                ASSERT_EQ(mkdir(dir.File("big.xml").c_str(), 0755), 0);
            else
                ts::WriteFile(dir.File("big.xml"), std::string("<older/>\n"));
            RunOptions opt;
            opt.nFileLimit = c.nLimit;
            const Measured m =
                RunMeasured({"-j", szJobs, "-l", "big.nwc", "small.nwc"}, dir.Path(), opt);
            EXPECT_EQ(m.nStatus, 0);
            EXPECT_EQ(m.strErr, "big.nwc : " + c.strMessage +
                                    "big.nwc : conversion failed.\n"
                                    "small.nwc : conversion saved to small.xml.\n");
            EXPECT_EQ(ts::ReadFile(dir.File("big.txt")), "older log\n");
            if (!bFolder) {
                EXPECT_EQ(ts::ReadFile(dir.File("big.xml")), "<older/>\n");
            }
            EXPECT_EQ(ts::ListDir(dir.Path()),
                      (std::vector<std::string>{"big.nwc", "big.txt", "big.xml", "small.nwc",
                                                "small.txt", "small.xml"}));
            EXPECT_EQ(ts::ReadFile(dir.File("small.xml")), smallAlone.strXml);
        }
}

// Few file descriptors (ulimit -n 16) and many jobs asked for: fewer jobs run, and every score
// is saved, plain or compressed, with its log, beside older outputs or not.
TEST_F(Robustness, FewFileDescriptorsSaveEveryScore) {
    const Bytes plain = seeds::Song(sb::V200).Build();
    const Bytes compressed = sb::Compress(sb::Compress(plain));
    ts::TempDir dir;
    std::vector<std::string> vecArgs = {"--log", "-j", "8", "-o", "out"};
    std::string strExpected;
    for (int i = 0; i < 40; ++i) {
        const std::string strName = "s" + std::to_string(100 + i);
        ts::WriteFile(dir.File(strName + ".nwc"), i % 2 ? compressed : plain);
        vecArgs.push_back(strName + ".nwc");
        strExpected += strName + ".nwc : conversion saved to out/" + strName + ".xml.\n";
    }
    for (const rlim_t nLimit : {rlim_t(16), rlim_t(24), rlim_t(64)}) {
        for (int nRun = 0; nRun < 2; ++nRun) {
            SCOPED_TRACE("limit " + std::to_string(nLimit) + ", run " + std::to_string(nRun));
            RunOptions opt;
            opt.nOpenFileLimit = nLimit;
            const Measured m = RunMeasured(vecArgs, dir.Path(), opt);
            EXPECT_EQ(m.nStatus, 0);
            EXPECT_EQ(m.strErr, strExpected);
            EXPECT_EQ(ts::ListDir(dir.File("out")).size(), 80u);
        }
    }
}

// A folder under an output's name fails that conversion with one message and stays as it was,
// with or without a log, whether the name is looked at first (the log) or only at the end (the
// MusicXML); no temporary file is left.
TEST_F(Robustness, FolderAtAnOutputName) {
    const Bytes small = seeds::Song(sb::V200).Build();
    const struct {
        std::vector<std::string> vecArgs;
        const char* szFolder;
        std::vector<std::string> vecFiles;
    } cases[] = {
        {{"big.nwc", "small.nwc"}, "big.xml", {"big.nwc", "big.xml", "small.nwc", "small.xml"}},
        {{"-l", "big.nwc", "small.nwc"},
         "big.xml",
         {"big.nwc", "big.txt", "big.xml", "small.nwc", "small.txt", "small.xml"}},
        {{"-l", "big.nwc", "small.nwc"},
         "big.txt",
         {"big.nwc", "big.txt", "small.nwc", "small.txt", "small.xml"}},
    };
    for (const auto& c : cases)
        for (const char* szJobs : {"1", "2"}) {
            SCOPED_TRACE(std::string(c.szFolder) + ", " + c.vecArgs[0] + ", jobs: " + szJobs);
            ts::TempDir dir;
            ts::WriteFile(dir.File("big.nwc"), small);
            ts::WriteFile(dir.File("small.nwc"), small);
            ASSERT_EQ(mkdir(dir.File(c.szFolder).c_str(), 0755), 0);
            ts::WriteFile(dir.File(std::string(c.szFolder) + "/keep"), std::string("kept\n"));
            const bool bOlderLog = c.vecArgs[0] == "-l" && std::string(c.szFolder) != "big.txt";
            if (bOlderLog) ts::WriteFile(dir.File("big.txt"), std::string("older log\n"));
            std::vector<std::string> vecArgs = {"-j", szJobs};
            vecArgs.insert(vecArgs.end(), c.vecArgs.begin(), c.vecArgs.end());
            const Measured m = RunMeasured(vecArgs, dir.Path());
            EXPECT_EQ(m.nStatus, 0);
            EXPECT_EQ(m.strErr, std::string("big.nwc : can't create file '") + c.szFolder +
                                    "' (error 21: Is a directory)\n"
                                    "big.nwc : conversion failed.\n"
                                    "small.nwc : conversion saved to small.xml.\n");
            EXPECT_EQ(ts::ReadFile(dir.File(std::string(c.szFolder) + "/keep")), "kept\n");
            if (bOlderLog) {
                EXPECT_EQ(ts::ReadFile(dir.File("big.txt")), "older log\n");
            }
            EXPECT_EQ(ts::ListDir(dir.Path()), c.vecFiles);
        }
}

// A file system that fills up: as under the file-size limit. It needs a small file system of its
// own, which only root can mount.
TEST_F(Robustness, FullFileSystemKeepsOlderOutputs) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const struct {
        const char* szWhat;
        const char* szSize;
        Bytes big;
        const char* szFailed; // the output that finds the file system full
    } cases[] = {
        {"full while the log is written", "256k", sb::Compress(LongScore(6000)), "big.txt"},
        // After the log (3.5 MB), past the MusicXML's first megabytes and before its last.
        {"full in the middle of the MusicXML", "6m", sb::Compress(LongScore(24000, 2)), "big.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        ts::TempDir dir;
        const std::string strOptions = std::string("size=") + c.szSize + ",mode=0755";
        if (mount("tmpfs", dir.Path().c_str(), "tmpfs", 0, strOptions.c_str()) != 0)
            GTEST_SKIP() << "can't mount a small file system: " << std::strerror(errno);
        struct Unmount {
            std::string strPath;
            ~Unmount() { umount2(strPath.c_str(), MNT_DETACH); }
        } unmount{dir.Path()};

        ts::WriteFile(dir.File("big.nwc"), c.big);
        ts::WriteFile(dir.File("small.nwc"), seeds::Song(sb::V200).Build());
        ts::WriteFile(dir.File("big.txt"), std::string("older log\n"));
        ts::WriteFile(dir.File("big.xml"), std::string("<older/>\n"));
        struct statvfs before;
        ASSERT_EQ(statvfs(dir.Path().c_str(), &before), 0);
        const Measured m = RunMeasured({"-l", "big.nwc", "small.nwc"}, dir.Path());
        EXPECT_EQ(m.nStatus, 0);
        EXPECT_EQ(m.strErr, std::string("big.nwc : can't write file '") + c.szFailed +
                                "' (error 28: No space left on device)\n"
                                "big.nwc : conversion failed.\n"
                                "small.nwc : conversion saved to small.xml.\n");
        EXPECT_EQ(ts::ReadFile(dir.File("big.txt")), "older log\n");
        EXPECT_EQ(ts::ReadFile(dir.File("big.xml")), "<older/>\n");
        EXPECT_EQ(ts::ListDir(dir.Path()),
                  (std::vector<std::string>{"big.nwc", "big.txt", "big.xml", "small.nwc",
                                            "small.txt", "small.xml"}));
        // Only the small outputs took space: the big ones' temporary files are gone.
        for (const char* szName : {"small.xml", "small.txt"}) unlink(dir.File(szName).c_str());
        struct statvfs after;
        ASSERT_EQ(statvfs(dir.Path().c_str(), &after), 0);
        EXPECT_EQ(after.f_bfree, before.f_bfree);
    }
}

// Runs of the program that start at once on one input all save it, and the output never goes
// missing meanwhile: each run replaces it in one step.
TEST_F(Robustness, ConcurrentRunsOnOneInput) {
    constexpr int kRuns = 8;
    ts::TempDir dir;
    ts::WriteFile(dir.File("song.nwc"), LongScore(4000));
    const ts::RunResult first = ts::RunProgram({"-l", "song.nwc"}, dir.Path());
    ASSERT_EQ(first.strErr, "song.nwc : conversion saved to song.xml.\n");
    const std::string strXml = ts::ReadFile(dir.File("song.xml"));
    const std::string strLog = ts::ReadFile(dir.File("song.txt"));

    ts::TempDir errDir;
    std::vector<pid_t> vecPids;
    std::fflush(nullptr);
    for (int i = 0; i < kRuns; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int fd =
                open(errDir.File(std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            if (chdir(dir.Path().c_str()) != 0) _exit(126);
            ts::ExecProgram({"-l", "song.nwc"});
        }
        vecPids.push_back(pid);
    }
    int nChecks = 0, nMissing = 0, nLeft = kRuns;
    std::vector<int> vecStatus(kRuns, -1);
    while (nLeft > 0) {
        for (const char* szName : {"song.xml", "song.txt"}) {
            ++nChecks;
            if (access(dir.File(szName).c_str(), F_OK) != 0) ++nMissing;
        }
        for (int i = 0; i < kRuns; ++i) {
            int nWait = 0;
            if (vecStatus[i] < 0 && waitpid(vecPids[i], &nWait, WNOHANG) == vecPids[i]) {
                vecStatus[i] = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : 128 + WTERMSIG(nWait);
                --nLeft;
            }
        }
    }
    std::printf("[ parallel ] %d runs, outputs looked up %d times, missing %d times\n", kRuns,
                nChecks, nMissing);
    EXPECT_EQ(nMissing, 0);
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_EQ(vecStatus[i], 0) << i;
        EXPECT_EQ(ts::ReadFile(errDir.File(std::to_string(i))),
                  "song.nwc : conversion saved to song.xml.\n")
            << i;
    }
    EXPECT_EQ(ts::ReadFile(dir.File("song.xml")), strXml);
    EXPECT_EQ(ts::ReadFile(dir.File("song.txt")), strLog);
    EXPECT_EQ(ts::ListDir(dir.Path()),
              (std::vector<std::string>{"song.nwc", "song.txt", "song.xml"}));
}

// A run killed at any moment leaves each output either as it was or complete, and no temporary
// file anywhere.
TEST_F(Robustness, KilledRunLeavesOlderOrCompleteOutputs) {
    const Bytes big = sb::Compress(LongScore(20000));
    ts::TempDir refDir;
    ts::WriteFile(refDir.File("song.nwc"), big);
    const ts::RunResult ref = ts::RunProgram({"-l", "song.nwc"}, refDir.Path());
    ASSERT_EQ(ref.strErr, "song.nwc : conversion saved to song.xml.\n");
    const std::string strNewXml = ts::ReadFile(refDir.File("song.xml"));
    const std::string strNewLog = ts::ReadFile(refDir.File("song.txt"));

    const int fdProbe = open(refDir.Path().c_str(), O_TMPFILE | O_RDWR, 0600);
    const bool bUnnamed = fdProbe >= 0;
    if (bUnnamed) close(fdProbe);
    auto IsTemporary = [](const std::string& strName) {
        return strName.compare(0, 4, ".svp") == 0;
    };

    int nOld = 0, nNew = 0, nLeft = 0, nRunsLeaving = 0;
    for (const double dAfter : {0.0, 0.002, 0.01, 0.03, 0.06, 0.1, 0.2}) {
        SCOPED_TRACE(dAfter);
        ts::TempDir dir;
        ts::WriteFile(dir.File("song.nwc"), big);
        ts::WriteFile(dir.File("song.xml"), std::string("<older/>\n"));
        ts::WriteFile(dir.File("song.txt"), std::string("older log\n"));
        const auto tStart = Clock::now();
        bool bKilled = false;
        RunOptions opt;
        opt.fnWhileRunning = [&](pid_t pid) {
            if (!bKilled && SecondsSince(tStart) >= dAfter) bKilled = kill(pid, SIGKILL) == 0;
        };
        RunMeasured({"-l", "song.nwc"}, dir.Path(), opt);
        const std::string strXml = ts::ReadFile(dir.File("song.xml"));
        const std::string strLog = ts::ReadFile(dir.File("song.txt"));
        EXPECT_TRUE(strXml == "<older/>\n" || strXml == strNewXml) << strXml.substr(0, 200);
        EXPECT_TRUE(strLog == "older log\n" || strLog == strNewLog) << strLog.substr(0, 200);
        (strXml == strNewXml ? nNew : nOld)++;
        // Where the file system can't make files without a name, the outputs get their
        // temporary names when they are created, and a kill leaves them behind. Elsewhere they
        // get them only for the moment they are put in place, which a kill seldom hits.
        std::vector<std::string> vecNames = ts::ListDir(dir.Path());
        const auto nTemporary = std::count_if(vecNames.begin(), vecNames.end(), IsTemporary);
        nLeft += static_cast<int>(nTemporary);
        if (nTemporary > 0) ++nRunsLeaving;
        vecNames.erase(std::remove_if(vecNames.begin(), vecNames.end(), IsTemporary),
                       vecNames.end());
        EXPECT_EQ(vecNames, (std::vector<std::string>{"song.nwc", "song.txt", "song.xml"}));
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>());
    }
    std::printf("[  killed  ] %d runs killed before their output was in place, %d after\n", nOld,
                nNew);
    std::printf("[  killed  ] %d temporary outputs left%s\n", nLeft,
                bUnnamed ? "" : " (no files without a name here)");
    // Both outputs are named before either goes in, so one unlucky kill can leave two.
    if (bUnnamed) {
        EXPECT_LE(nRunsLeaving, 1);
    }
    EXPECT_GT(nOld, 0);
}

// Ctrl-C, kill or a closed terminal in the middle of a batch of parallel jobs, while many outputs
// are being put in place at once, leaves no temporary output behind; the program still ends by
// the signal.
TEST_F(Robustness, StoppedParallelRunLeavesNoTemporaryOutputs) {
    const Bytes song = seeds::Song(sb::V200).Build();
    ts::TempDir dir;
    std::vector<std::string> vecArgs = {"--log", "-j", "8", "-o", "out"};
    // Large outputs too, whose writes go on beside their formatting when the signal comes.
    for (const char* szName : {"large1.nwc", "large2.nwc"}) {
        ts::WriteFile(dir.File(szName), LongScore(24000, 2));
        vecArgs.push_back(szName);
    }
    for (int i = 0; i < 300; ++i) {
        const std::string strName = "s" + std::to_string(i) + ".nwc";
        ts::WriteFile(dir.File(strName), song);
        vecArgs.push_back(strName);
    }
    // Older outputs, so that both ways of putting files in place are taken.
    ASSERT_EQ(RunMeasured(vecArgs, dir.Path()).nStatus, 0);
    int nStopped = 0;
    for (const int nSignal : {SIGTERM, SIGINT, SIGHUP}) {
        for (const double dAfter : {0.02, 0.04, 0.08}) {
            const auto tStart = Clock::now();
            bool bSent = false;
            RunOptions opt;
            opt.fnWhileRunning = [&](pid_t pid) {
                if (!bSent && SecondsSince(tStart) >= dAfter * kSlowdown)
                    bSent = kill(pid, nSignal) == 0;
            };
            const Measured m = RunMeasured(vecArgs, dir.Path(), opt);
            EXPECT_TRUE(m.nStatus == 128 + nSignal || m.nStatus == 0) << m.nStatus;
            if (m.nStatus == 128 + nSignal) ++nStopped;
            for (const std::string& strName : ts::ListDir(dir.File("out")))
                EXPECT_NE(strName.compare(0, 4, ".svp"), 0) << strName << " after " << dAfter;
        }
    }
    EXPECT_GT(nStopped, 0);
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>());
}

// Inputs that can't be converted each get their messages and the failure line at once, names
// with control characters can't forge a line, no two names are shown alike, the longest names
// work, and the next input is always converted.
TEST_F(Robustness, HostileInputsAndNames) {
    const Bytes good = seeds::Song(sb::V200).Build();
    const std::string strLongName = std::string(251, 'n') + ".nwc";
    const std::string strLongBase = strLongName.substr(0, 252);
    const std::string strForged = "two\nlines : conversion saved to x.xml.\n.nwc";
    const std::string strShownForged = "two\\nlines : conversion saved to x.xml.\\n.nwc";
    enum Kind { kFifo, kFolder, kDevice, kMissing, kFile };
    const struct {
        const char* szWhat;
        std::string strName;
        Kind kind;
        Bytes bytes;
        std::string strErr; // standard error
        std::vector<std::string> vecOutputs;
    } cases[] = {
        {"FIFO",
         "pipe.nwc",
         kFifo,
         {},
         "pipe.nwc : not a regular file\npipe.nwc : conversion failed.\n",
         {}},
        {"folder",
         "folder.nwc",
         kFolder,
         {},
         "folder.nwc : not a regular file\nfolder.nwc : conversion failed.\n",
         {}},
        {"device",
         "zero.nwc",
         kDevice,
         {},
         "zero.nwc : not a regular file\nzero.nwc : conversion failed.\n",
         {}},
        {"missing input",
         "missing.nwc",
         kMissing,
         {},
         "missing.nwc : can't open file 'missing.nwc' (error 2: No such file or directory)\n"
         "missing.nwc : conversion failed.\n",
         {}},
        {"damaged compressed score",
         "damaged.nwc",
         kFile,
         seeds::DamagedCompressedSong(),
         "damaged.nwc : damaged compressed data: incorrect data check\n"
         "damaged.nwc : conversion failed.\n",
         {}},
        {"newline in the name",
         strForged,
         kFile,
         good,
         strShownForged + " : conversion saved to " +
             strShownForged.substr(0, strShownForged.size() - 3) + "xml.\n",
         {strForged.substr(0, strForged.size() - 3) + "txt",
          strForged.substr(0, strForged.size() - 3) + "xml"}},
        {"tab and escape in the name",
         "tab\there\x1b[2J.nwc",
         kFile,
         good,
         "tab\\there\\x1b[2J.nwc : conversion saved to tab\\there\\x1b[2J.xml.\n",
         {"tab\there\x1b[2J.txt", "tab\there\x1b[2J.xml"}},
        // Shown unlike the name with a newline: the backslash is doubled.
        {"backslash and n in the name",
         "two\\nlines.nwc",
         kFile,
         good,
         "two\\\\nlines.nwc : conversion saved to two\\\\nlines.xml.\n",
         {"two\\nlines.txt", "two\\nlines.xml"}},
        {"backslash before an escape",
         "a\\\x1b.nwc",
         kFile,
         good,
         "a\\\\\\x1b.nwc : conversion saved to a\\\\\\x1b.xml.\n",
         {"a\\\x1b.txt", "a\\\x1b.xml"}},
        {"name of 255 bytes",
         strLongName,
         kFile,
         good,
         strLongName + " : conversion saved to " + strLongBase + "xml.\n",
         {strLongBase + "txt", strLongBase + "xml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        ts::TempDir dir;
        const std::string strPath = dir.File(c.strName);
        switch (c.kind) {
        case kFifo: ASSERT_EQ(mkfifo(strPath.c_str(), 0644), 0); break;
        case kFolder: ASSERT_EQ(mkdir(strPath.c_str(), 0755), 0); break;
        case kDevice: ASSERT_EQ(symlink("/dev/zero", strPath.c_str()), 0); break;
        case kMissing: break;
        case kFile: ts::WriteFile(strPath, c.bytes); break;
        }
        ts::WriteFile(dir.File("good.nwc"), good);
        RunOptions opt;
        opt.fnWhileRunning = [tStart = Clock::now()](pid_t pid) {
            if (SecondsSince(tStart) > 10 * kTimeBoundScale) kill(pid, SIGKILL);
        };
        const Measured m = RunMeasured({"-l", c.strName, "good.nwc"}, dir.Path(), opt);
        EXPECT_EQ(m.nStatus, 0);
        EXPECT_LT(m.dSeconds, 5.0 * kTimeBoundScale);
        const std::string strEnd = c.strErr + "good.nwc : conversion saved to good.xml.\n";
        EXPECT_EQ(m.strErr, strEnd);
        std::vector<std::string> vecExpected = c.vecOutputs;
        for (const char* szName : {"good.nwc", "good.txt", "good.xml"})
            vecExpected.push_back(szName);
        if (c.kind != kMissing) vecExpected.push_back(c.strName);
        std::sort(vecExpected.begin(), vecExpected.end());
        EXPECT_EQ(ts::ListDir(dir.Path()), vecExpected);
        for (const std::string& strName : c.vecOutputs) {
            if (EndsWith(strName, "xml")) {
                EXPECT_EQ(ts::ReadFile(dir.File(strName)), ts::ReadFile(dir.File("good.xml")));
            }
        }
    }
}

// Started with standard streams closed (as some job runners do), the program's own files take
// their numbers; its messages must still never land in an output, with one job or several.
TEST_F(Robustness, ClosedStandardStreamsNeverReachTheOutputs) {
    constexpr int kScores = 40;
    const Bytes good = seeds::Song(sb::V200).Build();
    auto Fill = [&](const ts::TempDir& dir) {
        for (int i = 0; i < kScores; ++i)
            ts::WriteFile(dir.File("s" + std::to_string(i) + ".nwc"), good);
        ts::WriteFile(dir.File("damaged.nwc"), seeds::DamagedCompressedSong());
    };
    std::vector<std::string> vecArgs = {"-l", "damaged.nwc"};
    for (int i = 0; i < kScores; ++i) vecArgs.push_back("s" + std::to_string(i) + ".nwc");
    ts::TempDir refDir;
    Fill(refDir);
    ASSERT_EQ(ts::RunProgram(vecArgs, refDir.Path()).nStatus, 0);
    const std::vector<std::string> vecNames = ts::ListDir(refDir.Path());

    const struct {
        const char* szWhat;
        std::vector<int> vecClosed;
        const char* szJobs;
    } cases[] = {
        {"standard error closed, four jobs", {2}, "4"},
        {"all three closed, four jobs", {0, 1, 2}, "4"},
        {"all three closed, one job", {0, 1, 2}, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        ts::TempDir dir;
        Fill(dir);
        std::vector<std::string> vecRun = {"-j", c.szJobs};
        vecRun.insert(vecRun.end(), vecArgs.begin(), vecArgs.end());
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (chdir(dir.Path().c_str()) != 0) _exit(126);
            for (int fd : c.vecClosed) close(fd);
            ts::ExecProgram(vecRun);
        }
        int nWait = 0;
        ASSERT_EQ(waitpid(pid, &nWait, 0), pid);
        EXPECT_TRUE(WIFEXITED(nWait) && WEXITSTATUS(nWait) == 0) << nWait;
        ASSERT_EQ(ts::ListDir(dir.Path()), vecNames);
        int nDiffering = 0;
        for (const std::string& strName : vecNames)
            nDiffering += ts::ReadFile(dir.File(strName)) != ts::ReadFile(refDir.File(strName));
        EXPECT_EQ(nDiffering, 0);
    }
}

// Every control character of a name is shown escaped, so that a name stays on its line; the
// rest of the name, whatever its script, is shown as it is.
TEST(EscapedName, ShowsControlCharactersEscaped) {
    const struct {
        const char* szName;
        const char* szShown;
    } cases[] = {
        {"Song.nwc", "Song.nwc"},
        {"Caf\xc3\xa9 \xe6\xad\x8c.nwc", "Caf\xc3\xa9 \xe6\xad\x8c.nwc"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"\x1b[2J\x01\x7f", "\\x1b[2J\\x01\\x7f"},
        {"c1 \xc2\x9b and \xc2\x85, not \xc2\xa0", "c1 \\x9b and \\x85, not \xc2\xa0"},
        // Bytes that are no UTF-8 show as themselves; a surrogate's form is kept as it is.
        {"bad\xff \xc3( \xc0\x80 \xed\xa0\x80", "bad\\xff \\xc3( \\xc0\\x80 \xed\xa0\x80"},
        {"big\xf4\x90\x80\x80", "big\\xf4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapedName(std::string(c.szName)), c.szShown);
        if (std::string(c.szName).find("\xff") == std::string::npos &&
            std::string(c.szName).find("\xf4") == std::string::npos) {
            EXPECT_EQ(EscapedText(c.szName), c.szShown);
        }
    }
}

// A compressed score of 100 KB that inflates to 64 MiB of tiny texts stops at the memory budget,
// well inside a 1 GiB address space. Under tighter limits it runs out of memory instead: that,
// too, is one failed conversion, and the next input converts.
TEST_F(Robustness, MemoryBoundedUnderAddressSpaceLimits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
#endif
    const seeds::Flood flood = seeds::TextFlood(256);
    const Bytes flooding = sb::Container(ZlibOfRun(flood.prefix, flood.staff, flood.nStaves));
    ts::TempDir dir;
    ts::WriteFile(dir.File("flood.nwc"), flooding);
    ts::WriteFile(dir.File("good.nwc"), seeds::Song(sb::V200).Build());
    int nOutOfMemory = 0;
    for (const rlim_t nMiB : {1024, 128}) {
        SCOPED_TRACE(nMiB);
        RunOptions opt;
        opt.nAddressLimit = nMiB << 20;
        const Measured m = RunMeasured({"-l", "flood.nwc", "good.nwc"}, dir.Path(), opt);
        std::printf("[  memory  ] flood of %zu bytes under %lu MiB: %.0f ms, peak %ld KiB, %s",
                    flooding.size(), static_cast<unsigned long>(nMiB), m.dSeconds * 1000, m.nPeakKb,
                    m.strErr.substr(0, m.strErr.find('\n') + 1).c_str());
        const bool bBudget =
            m.strErr.compare(0, 53, "flood.nwc : score too large, at file offset=00b7d264\n") == 0;
        const bool bOutOfMemory = m.strErr.compare(0, 26, "flood.nwc : out of memory\n") == 0;
        nOutOfMemory += bOutOfMemory;
        if (nMiB == 1024) {
            EXPECT_TRUE(bBudget) << m.strErr;
        }
        if (m.strErr.find("good.nwc") == std::string::npos) break; // too tight to run at all
        EXPECT_EQ(m.nStatus, 0);
        EXPECT_TRUE(bBudget || bOutOfMemory) << m.strErr;
        EXPECT_NE(m.strErr.find("\nflood.nwc : conversion failed.\n"), std::string::npos);
        EXPECT_TRUE(EndsWith(m.strErr, "good.nwc : conversion saved to good.xml.\n")) << m.strErr;
        EXPECT_EQ(ts::ListDir(dir.Path()),
                  (std::vector<std::string>{"flood.nwc", "good.nwc", "good.txt", "good.xml"}));
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>());
    }
    EXPECT_GT(nOutOfMemory, 0) << "no limit was tight enough to run out of memory";
}

// Eight conversions at once in 60,000 KiB of address space: each one that can't have its memory
// fails with "out of memory", the others are saved, and the run ends as usual, never by a signal.
TEST_F(Robustness, ParallelRunUnderATightAddressSpace) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
#endif
    ts::TempDir dir;
    const std::string strScores = dir.File("scores");
    ASSERT_EQ(mkdir(strScores.c_str(), 0777), 0);
    const Bytes demo = demo::MorningSong().Build();
    for (int i = 0; i < 20; ++i)
        ts::WriteFile(strScores + "/s" + std::to_string(10 + i) + ".nwc", demo);
    RunOptions opt;
    opt.nAddressLimit = rlim_t{60000} << 10;
    for (int nRun = 0; nRun < 3; ++nRun) {
        const Measured m = RunMeasured({"-r", "-j", "8", "--log", "scores"}, dir.Path(), opt);
        EXPECT_EQ(m.nStatus, 0) << m.strErr;
        int nOutcomes = 0;
        for (const std::string& strLine : ts::Lines(m.strErr)) {
            const bool bOutcome = EndsWith(strLine, " : conversion failed.") ||
                                  strLine.find(" : conversion saved to ") != std::string::npos;
            nOutcomes += bOutcome;
            EXPECT_TRUE(bOutcome || EndsWith(strLine, " : out of memory")) << strLine;
        }
        EXPECT_EQ(nOutcomes, 20) << m.strErr;
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>());
    }
}

} // namespace
