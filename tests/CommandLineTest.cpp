// The program as a user runs it: options, exit statuses, names of outputs and logs, messages.

#include "CommandLineScores.h"
#include "ScoreBuilder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ts::BrokenScore;
using ts::SmallScore;

// A plain, case-sensitive substring search; an empty strPart is found in any string.
bool Contains(const std::string& str, const std::string& strPart) {
    return str.find(strPart) != std::string::npos;
}

// The search resumes one character after the last hit, so overlapping hits count: "aa" occurs
// twice in "aaa". An empty strPart gives the length of str plus one.
size_t CountOf(const std::string& str, const std::string& strPart) {
    size_t n = 0;
    for (size_t i = str.find(strPart); i != std::string::npos; i = str.find(strPart, i + 1)) ++n;
    return n;
}

// A fault of the command line: one line naming it and where to look, on standard error only,
// exit status 255, nothing converted.
TEST(CommandLine, FaultsNameTheProblemOnOneLine) {
    // The folder holds a score that converts well, so a missing a.xml can only come from the fault
    // in the options and not from the input.
    ts::TempDir dir;
    ts::WriteFile(dir.File("a.nwc"), SmallScore());
    // szFault is the text between the program's name and the hint. Where the option holds a
    // backslash, a control character or a byte outside ASCII, the message shows it escaped, which
    // keeps it on one line: the four characters --a, newline become --a\n in print. The row with
    // "-j", "-2" shows that -2 is taken as the value of -j and not as another option.
    const struct {
        std::vector<std::string> vecArgs;
        const char* szFault;
    } cases[] = {
        {{}, "no file.nwc or folder given"},
        {{"--bogus", "a.nwc"}, "unknown option '--bogus'"},
        {{"a.nwc", "-x"}, "unknown option '-x'"},
        // The option as it was typed, where the parser stops at a character it does not take.
        {{"--output.dir=xml", "a.nwc"}, "unknown option '--output.dir'"},
        {{"--a\\b", "a.nwc"}, "unknown option '--a\\\\b'"},
        {{"--a\nb", "a.nwc"}, "unknown option '--a\\nb'"},
        {{"-.", "a.nwc"}, "unknown option '-.'"},
        {{"--b\xffo", "a.nwc"}, "unknown option '--b\\xffo'"},
        {{"-\x1b", "a.nwc"}, "unknown option '-\\x1b'"},
        {{"--version=2"}, "unexpected characters following option '--version'"},
        {{"a.nwc", "-j"}, "option '-j' requires a value"},
        {{"--charset"}, "option '--charset' requires a value"},
        {{"-j", "many", "a.nwc"}, "'many' is not a correct numeric value for option '-j'"},
        {{"-j", "-2", "a.nwc"}, "the number of jobs must be 0 or more, not -2"},
        {{"-o", "", "a.nwc"}, "the output folder name is empty"},
        {{"-l"}, "no file.nwc or folder given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szFault);
        const ts::RunResult r = ts::RunProgram(c.vecArgs, dir.Path());
        EXPECT_EQ(r.nStatus, 255);
        // The whole text is compared, so a second message or a missing hint fails as well as a
        // wrong one.
        EXPECT_EQ(r.strErr, std::string("staveport: ") + c.szFault + "\nTry 'staveport --help'.\n");
        EXPECT_EQ(r.strOut, "");
        // The input is still the only file: no a.xml, no log, and no folder named by an option.
        EXPECT_EQ(ts::ListDir(dir.Path()), std::vector<std::string>{"a.nwc"});
    }
}

// Help and version go to standard output once, exit 0, and convert nothing, not even inputs
// named before them.
TEST(CommandLine, HelpAndVersionOnStandardOutput) {
    ts::TempDir dir;
    ts::WriteFile(dir.File("a.nwc"), SmallScore());
    // The lists put the option alone, after an input and after another option. None of them is
    // empty, so vecArgs[0] below exists.
    for (const std::vector<std::string>& vecArgs :
         {std::vector<std::string>{"-h"}, {"--help"}, {"a.nwc", "-h"}, {"-l", "--help", "a.nwc"}}) {
        SCOPED_TRACE(vecArgs[0]);
        const ts::RunResult r = ts::RunProgram(vecArgs, dir.Path());
        EXPECT_EQ(r.nStatus, 0);
        EXPECT_EQ(r.strErr, "");
        EXPECT_EQ(CountOf(r.strOut, "Usage: "), 1u) << r.strOut;
        // STAVEPORT_VERSION has to be a string literal, because it is joined to its neighbours
        // when compiled. The comma tells this line of the help from the output of --version, where
        // a line end follows the number.
        EXPECT_EQ(CountOf(r.strOut, "staveport " STAVEPORT_VERSION ","), 1u) << r.strOut;
        EXPECT_TRUE(Contains(r.strOut, "versions 1.30 to 2.01")) << r.strOut;
        // The leading line end ties the match to the start of a line, and the closing one makes
        // the usage a single line however long it is.
        EXPECT_TRUE(Contains(r.strOut,
                             "\nUsage: staveport [-h] [--version] [-l] [--charset <name>] "
                             "[-o <folder>] [-r] [-j <N>] [--strict] [--notes] "
                             "file.nwc|folder...\n"))
            << r.strOut;
        EXPECT_TRUE(Contains(r.strOut,
                             "\n      --charset <name>       character set of the score's "
                             "texts"))
            << r.strOut;
        // With a tab in the text the column check below would count characters and not the columns
        // a terminal shows.
        EXPECT_FALSE(Contains(r.strOut, "\t"));
        // The end of the options, the exit statuses on one line and where to read more.
        EXPECT_TRUE(Contains(r.strOut, "\n  staveport -- -odd.nwc ")) << r.strOut;
        EXPECT_TRUE(ts::EndsWith(r.strOut, "\n\nExit status: 0 done, 1 a conversion failed "
                                           "(--strict), 255 usage/write error.\n"
                                           "See `man staveport`.\n"))
            << r.strOut;
        EXPECT_EQ(ts::ListDir(dir.Path()), std::vector<std::string>{"a.nwc"});
    }
    // The option lines line up: every description starts in the same column.
    const ts::RunResult help = ts::RunProgram({"--help"}, dir.Path());
    // nColumn is set by the first option line and holds for the rest; nOptions counts the lines
    // looked at.
    size_t nColumn = 0, nOptions = 0;
    for (const std::string& strLine : ts::Lines(help.strOut)) {
        // An option line starts with two spaces and a dash, or with six spaces and two dashes when
        // it has a long name only. The example "  staveport -- -odd.nwc" has a letter in third
        // place and is passed over.
        if (strLine.compare(0, 3, "  -") != 0 && strLine.compare(0, 8, "      --") != 0) continue;
        // Two spaces in a row end the option, while the single space before its value does not. In
        // the line of --charset the first dash is at 6, the two spaces are found at 22 and the
        // description starts at 29.
        const size_t nAt = strLine.find("  ", strLine.find('-'));
        ASSERT_NE(nAt, std::string::npos) << strLine;
        const size_t nDesc = strLine.find_first_not_of(' ', nAt);
        if (nOptions++ == 0) nColumn = nDesc;
        EXPECT_EQ(nDesc, nColumn) << strLine;
    }
    // Without this the loop would pass on a help text in which it found no option line.
    EXPECT_GE(nOptions, 8u);

    for (const std::vector<std::string>& vecArgs :
         {std::vector<std::string>{"--version"}, {"a.nwc", "--version", "-l"}}) {
        const ts::RunResult r = ts::RunProgram(vecArgs, dir.Path());
        EXPECT_EQ(r.nStatus, 0);
        EXPECT_EQ(r.strOut, "staveport " STAVEPORT_VERSION "\n");
        EXPECT_EQ(r.strErr, "");
        EXPECT_EQ(ts::ListDir(dir.Path()), std::vector<std::string>{"a.nwc"});
    }
}

// A write to standard output or standard error that fails ends the program with 255, after
// the work it could do: the outputs already put in place stay.
TEST(CommandLine, WriteErrorsEndWith255) {
    // On Linux a write to this device fails with error 28, as on a full disk; elsewhere the test
    // has nothing to write to.
    if (!ts::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string strNoSpace = "staveport: can't write standard output (error 28: No space "
                                   "left on device)\n";
    // szArgs and szRedirect go to the shell as they stand, so spaces part the arguments. Where
    // standard error itself goes to the full device no message can be kept, and strErr stays
    // empty.
    const struct {
        const char* szArgs;
        const char* szRedirect;
        std::string strErr;                // when standard error is kept
        std::vector<std::string> vecFiles; // in the folder afterwards
    } cases[] = {
        {"--help", ">/dev/full 2>err", strNoSpace, {"a.nwc", "bad.nwc", "err"}},
        {"--version", ">/dev/full 2>err", strNoSpace, {"a.nwc", "bad.nwc", "err"}},
        {"a.nwc", "2>/dev/full", "", {"a.nwc", "a.xml", "bad.nwc"}},
        // Above the 1 of --strict.
        {"--strict bad.nwc a.nwc", "2>/dev/full", "", {"a.nwc", "a.xml", "bad.nwc"}},
        {"-j 2 -l bad.nwc a.nwc", "2>/dev/full", "", {"a.nwc", "a.txt", "a.xml", "bad.nwc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szArgs);
        // A new folder for each row, as an a.xml left by one row would hide its absence in the
        // next.
        ts::TempDir dir;
        ts::WriteFile(dir.File("a.nwc"), SmallScore());
        ts::WriteFile(dir.File("bad.nwc"), BrokenScore());
        // The shell is needed for the redirection. It also creates "err" before the program
        // starts, which is why that name is in the lists of files.
        const int nWait = std::system(
            ("cd '" + dir.Path() + "' && '" STAVEPORT_EXE "' " + c.szArgs + " " + c.szRedirect)
                .c_str());
        // std::system returns a wait status, and WEXITSTATUS has a meaning only when the process
        // ended by exiting.
        ASSERT_TRUE(WIFEXITED(nWait));
        EXPECT_EQ(WEXITSTATUS(nWait), 255);
        EXPECT_EQ(ts::ListDir(dir.Path()), c.vecFiles);
        if (ts::FileExists(dir.File("err"))) {
            EXPECT_EQ(ts::ReadFile(dir.File("err")), c.strErr);
        }
    }
}

// Which parameters are converted, and the names of what they produce.
TEST(CommandLine, NamesOfOutputsAndLogs) {
    struct Case {
        std::string strInput, strOutput, strLog;
    };
    // The extension is matched in any mix of cases and replaced by a lower-case one, while the
    // rest of the name is kept byte for byte: SONG.NWC gives SONG.xml. A name that is nothing but
    // the extension counts too.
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
        // Three files are the input, the output and the log; a fourth would be something left
        // behind.
        EXPECT_EQ(ts::ListDir(dir.Path()).size(), 3u) << c.strInput;
    }
}

// The files hold a good score, so the name alone decides. Naming only such files gives status 0,
// unlike naming none, which is a fault with 255.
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

// A name may start with a dash if a folder stands before it or "--" ends the options. Outputs go
// beside their input and not into the current folder.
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

// A file that can't be opened costs only its own conversion, and without --strict the status stays
// 0.
TEST(CommandLine, MissingInputDoesNotStopTheOthers) {
    ts::TempDir dir;
    ts::WriteFile(dir.File("b.nwc"), SmallScore());
    ts::RunResult r = ts::RunProgram({"missing.nwc", "b.nwc"}, dir.Path());
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_TRUE(Contains(r.strErr, "can't open file 'missing.nwc' (error 2: ")) << r.strErr;
    // This fixes the order of the lines: the reason, the failure of the first input, then the
    // second input. The system's own wording of error 2 is left open.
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
    EXPECT_EQ(r.strErr, "bad1.nwc : invalid szNWCHeader\nbad1.nwc : conversion failed.\n"
                        "bad2.nwc : invalid szNWCHeader\nbad2.nwc : conversion failed.\n");
    // The parentheses keep the macro from taking the commas of the list as separators between its
    // arguments.
    EXPECT_EQ(ts::ListDir(dir.Path()),
              (std::vector<std::string>{"bad1.nwc", "bad1.txt", "bad2.nwc"}));
    EXPECT_EQ(ts::ReadFile(dir.File("bad1.txt")), "an older log");
}

TEST(CommandLine, LogOnlyWhenAsked) {
    ts::TempDir dir;
    ts::WriteFile(dir.File("a.nwc"), SmallScore());
    // This is the name the log of a.nwc takes, so the first run must leave the file alone and the
    // second, with -l, replaces it.
    ts::WriteFile(dir.File("a.txt"), std::string("not ours"));
    ts::RunResult r = ts::RunProgram({"a.nwc"}, dir.Path());
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_EQ(r.strErr, "a.nwc : conversion saved to a.xml.\n");
    EXPECT_EQ(ts::ReadFile(dir.File("a.txt")), "not ours");

    ts::RunResult r2 = ts::RunProgram({"-l", "a.nwc"}, dir.Path());
    EXPECT_EQ(r2.nStatus, 0);
    EXPECT_EQ(r2.strErr, "a.nwc : conversion saved to a.xml.\n");
    const std::string strLog = ts::ReadFile(dir.File("a.txt"));
    // The 15 bytes are the three of the UTF-8 byte order mark and the twelve of "version:2.0" with
    // its line end.
    EXPECT_EQ(strLog.substr(0, 15), "\xEF\xBB\xBFversion:2.0\n");
    EXPECT_EQ(strLog.substr(strLog.size() - 13), "end of staff\n");
}

// Repeated names are not merged: the second conversion writes over the a.xml of the first and
// reports it again.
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
    // The single bytes 0xE9, 0x93 and 0x94 come out as UTF-8: two bytes for the accented letter
    // and three for each quote.
    EXPECT_TRUE(Contains(ts::ReadFile(dir.File("a.xml")),
                         "<work-title>Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D</work-title>"));

    // An unknown name keeps the default; these bytes are not UTF-8, so ISO-8859-1 reads them.
    ts::RunResult r2 =
        ts::RunProgram({"--charset=no-such-charset", "a.nwc"}, dir.Path(), {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r2.nStatus, 0);
    EXPECT_EQ(r2.strErr, "unknown charset=no-such-charset.\na.nwc : conversion saved to a.xml.\n");
    // The match stops before the quotes, since ISO-8859-1 reads 0x93 as a control character and
    // not as a quote.
    EXPECT_TRUE(Contains(ts::ReadFile(dir.File("a.xml")), "<work-title>Caf\xC3\xA9 "));
}

} // namespace
