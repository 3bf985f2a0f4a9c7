// The program as a user runs it: options, exit statuses, names of outputs and logs, messages.

#include "CommandLineScores.h"
#include "ScoreBuilder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using ts::BrokenScore;
using ts::SmallScore;

bool Contains(const std::string& str, const std::string& strPart) {
    return str.find(strPart) != std::string::npos;
}

size_t CountOf(const std::string& str, const std::string& strPart) {
    size_t n = 0;
    for (size_t i = str.find(strPart); i != std::string::npos; i = str.find(strPart, i + 1)) ++n;
    return n;
}

TEST(CommandLine, NoArgumentsIsASyntaxError) {
    ts::TempDir dir;
    ts::RunResult r = ts::RunProgram({}, dir.Path());
    EXPECT_EQ(r.nStatus, 255);
    EXPECT_TRUE(Contains(r.strErr, "input file")) << r.strErr;
    EXPECT_TRUE(Contains(r.strErr, "Syntax error detected, aborting.")) << r.strErr;
    EXPECT_TRUE(Contains(r.strErr, "staveport v1.5")) << r.strErr;
    EXPECT_EQ(r.strOut, "");
}

TEST(CommandLine, UnknownOptionIsASyntaxErrorAndConvertsNothing) {
    ts::TempDir dir;
    ts::WriteFile(dir.File("a.nwc"), SmallScore());
    ts::RunResult r = ts::RunProgram({"--bogus", "a.nwc"}, dir.Path());
    EXPECT_EQ(r.nStatus, 255);
    EXPECT_TRUE(Contains(r.strErr, "Syntax error detected, aborting.")) << r.strErr;
    EXPECT_FALSE(ts::FileExists(dir.File("a.xml")));
}

TEST(CommandLine, HelpShowsUsageTwiceAndConvertsNothing) {
    ts::TempDir dir;
    ts::WriteFile(dir.File("a.nwc"), SmallScore());
    for (const std::vector<std::string>& vecArgs :
         {std::vector<std::string>{"-h"}, {"--help"}, {"a.nwc", "-h"}}) {
        ts::RunResult r = ts::RunProgram(vecArgs, dir.Path());
        EXPECT_EQ(r.nStatus, 0);
        EXPECT_EQ(CountOf(r.strErr, "staveport v1.5"), 2u) << r.strErr;
        EXPECT_EQ(
            CountOf(r.strErr, "staveport converts <file.nwc> file to musicxml file <file.xml>.\n"),
            2u);
        EXPECT_EQ(CountOf(r.strErr, "This program supports upto nwc v2.0.\n"), 2u);
        EXPECT_TRUE(Contains(r.strErr, "Help was given, terminating.")) << r.strErr;
        EXPECT_TRUE(Contains(r.strErr, "generate log file"));
        EXPECT_TRUE(Contains(r.strErr, "conversion charset for lyric; default is system setting"));
        EXPECT_EQ(r.strOut, "");
        EXPECT_FALSE(ts::FileExists(dir.File("a.xml")));
    }
}

// Which parameters are converted, and the names of what they produce.
TEST(CommandLine, NamesOfOutputsAndLogs) {
    struct Case {
        std::string strInput, strOutput, strLog;
    };
    const Case cases[] = {
        {"song.nwc", "song.xml", "song.txt"},
        {"SONG.NWC", "SONG.xml", "SONG.txt"},
        {"Mixed.nWc", "Mixed.xml", "Mixed.txt"},
        {".nwc", ".xml", ".txt"},
        {"with space.nwc", "with space.xml", "with space.txt"},
        {"\xC3\xA9t\xC3\xA9.nwc", "\xC3\xA9t\xC3\xA9.xml", "\xC3\xA9t\xC3\xA9.txt"},
    };
    for (const Case& c : cases) {
        ts::TempDir dir;
        ts::WriteFile(dir.File(c.strInput), SmallScore());
        ts::RunResult r = ts::RunProgram({"--log", c.strInput}, dir.Path());
        EXPECT_EQ(r.nStatus, 0);
        EXPECT_EQ(r.strErr, c.strInput + " : conversion saved to " + c.strOutput + ".\n");
        EXPECT_TRUE(ts::FileExists(dir.File(c.strOutput))) << c.strInput;
        EXPECT_TRUE(ts::FileExists(dir.File(c.strLog))) << c.strInput;
        EXPECT_EQ(ts::ListDir(dir.Path()).size(), 3u) << c.strInput;
    }
}

TEST(CommandLine, OtherNamesAreSkippedSilently) {
    ts::TempDir dir;
    for (const char* szName : {"song.nwz", "song.nwc.bak", "song", "nwc"})
        ts::WriteFile(dir.File(szName), SmallScore());
    ts::RunResult r =
        ts::RunProgram({"--log", "song.nwz", "song.nwc.bak", "song", "nwc"}, dir.Path());
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_EQ(r.strErr, "");
    EXPECT_EQ(ts::ListDir(dir.Path()).size(), 4u);
}

TEST(CommandLine, LeadingDashAndFolderNames) {
    ts::TempDir dir;
    mkdir(dir.File("sub").c_str(), 0755);
    ts::WriteFile(dir.File("-x.nwc"), SmallScore());
    ts::WriteFile(dir.File("sub/y.nwc"), SmallScore());
    ts::RunResult r = ts::RunProgram({"./-x.nwc", "sub/y.nwc"}, dir.Path());
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_EQ(r.strErr, "./-x.nwc : conversion saved to ./-x.xml.\n"
                        "sub/y.nwc : conversion saved to sub/y.xml.\n");
    EXPECT_TRUE(ts::FileExists(dir.File("-x.xml")));
    EXPECT_TRUE(ts::FileExists(dir.File("sub/y.xml")));

    ts::RunResult r2 = ts::RunProgram({"--", "-x.nwc"}, dir.Path());
    EXPECT_EQ(r2.nStatus, 0);
    EXPECT_EQ(r2.strErr, "-x.nwc : conversion saved to -x.xml.\n");
}

TEST(CommandLine, MissingInputDoesNotStopTheOthers) {
    ts::TempDir dir;
    ts::WriteFile(dir.File("b.nwc"), SmallScore());
    ts::RunResult r = ts::RunProgram({"missing.nwc", "b.nwc"}, dir.Path());
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_TRUE(Contains(r.strErr, "can't open file 'missing.nwc' (error 2: ")) << r.strErr;
    EXPECT_TRUE(Contains(r.strErr, ")\nmissing.nwc : conversion failed.\nb.nwc : ")) << r.strErr;
    EXPECT_TRUE(Contains(r.strErr, "b.nwc : conversion saved to b.xml.\n"));
}

TEST(CommandLine, FailedConversionsKeepTheExitStatusAndTheOlderLog) {
    ts::TempDir dir;
    ts::WriteFile(dir.File("bad1.nwc"), BrokenScore());
    ts::WriteFile(dir.File("bad2.nwc"), BrokenScore());
    ts::WriteFile(dir.File("bad1.txt"), std::string("an older log"));
    ts::RunResult r = ts::RunProgram({"-l", "bad1.nwc", "bad2.nwc"}, dir.Path());
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_EQ(r.strErr, "invalid szNWCHeader\nbad1.nwc : conversion failed.\n"
                        "invalid szNWCHeader\nbad2.nwc : conversion failed.\n");
    EXPECT_EQ(ts::ListDir(dir.Path()),
              (std::vector<std::string>{"bad1.nwc", "bad1.txt", "bad2.nwc"}));
    EXPECT_EQ(ts::ReadFile(dir.File("bad1.txt")), "an older log");
}

TEST(CommandLine, LogOnlyWhenAsked) {
    ts::TempDir dir;
    ts::WriteFile(dir.File("a.nwc"), SmallScore());
    ts::WriteFile(dir.File("a.txt"), std::string("not ours"));
    ts::RunResult r = ts::RunProgram({"a.nwc"}, dir.Path());
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_EQ(r.strErr, "a.nwc : conversion saved to a.xml.\n");
    EXPECT_EQ(ts::ReadFile(dir.File("a.txt")), "not ours");

    ts::RunResult r2 = ts::RunProgram({"-l", "a.nwc"}, dir.Path());
    EXPECT_EQ(r2.nStatus, 0);
    EXPECT_EQ(r2.strErr, "a.nwc : conversion saved to a.xml.\n");
    const std::string strLog = ts::ReadFile(dir.File("a.txt"));
    EXPECT_EQ(strLog.substr(0, 15), "\xEF\xBB\xBFversion:2.0\n");
    EXPECT_EQ(strLog.substr(strLog.size() - 13), "end of staff\n");
}

TEST(CommandLine, SameInputTwiceIsConvertedTwice) {
    ts::TempDir dir;
    ts::WriteFile(dir.File("a.nwc"), SmallScore());
    ts::RunResult r = ts::RunProgram({"a.nwc", "a.nwc"}, dir.Path());
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_EQ(r.strErr, "a.nwc : conversion saved to a.xml.\na.nwc : conversion saved to a.xml.\n");
}

TEST(CommandLine, Charset) {
    ts::TempDir dir;
    ts::WriteFile(dir.File("a.nwc"), SmallScore("Caf\xE9 \x93quoted\x94"));

    // cp1252 reads 0x93/0x94 as curly quotes.
    ts::RunResult r = ts::RunProgram({"--charset", "cp1252", "a.nwc"}, dir.Path());
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_EQ(r.strErr, "a.nwc : conversion saved to a.xml.\n");
    EXPECT_TRUE(Contains(ts::ReadFile(dir.File("a.xml")),
                         "<work-title>Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D</work-title>"));

    // An unknown name keeps the default; these bytes are not UTF-8, so ISO-8859-1 reads them.
    ts::RunResult r2 =
        ts::RunProgram({"--charset=no-such-charset", "a.nwc"}, dir.Path(), {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r2.nStatus, 0);
    EXPECT_EQ(r2.strErr, "unknown charset=no-such-charset.\na.nwc : conversion saved to a.xml.\n");
    EXPECT_TRUE(Contains(ts::ReadFile(dir.File("a.xml")), "<work-title>Caf\xC3\xA9 "));
}

} // namespace
