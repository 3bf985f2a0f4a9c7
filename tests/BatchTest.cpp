// Converting many scores in one run: folder trees, an output folder, parallel jobs, the exit
// status with --strict, and the progress bar on a terminal.

#include "CommandLineScores.h"
#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "app/Progress.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using ts::BrokenScore;
using ts::SmallScore;

// Every file under a folder (not following links) with its contents, by path below it.
void ReadTree(const std::string& strRoot, const std::string& strRel,
              std::map<std::string, std::string>& mapFiles) {
    for (const std::string& strName : ts::ListDir(strRoot + "/" + strRel)) {
        const std::string strPath = strRel.empty() ? strName : strRel + "/" + strName;
        struct stat st;
        lstat((strRoot + "/" + strPath).c_str(), &st);
        if (S_ISDIR(st.st_mode))
            ReadTree(strRoot, strPath, mapFiles);
        else
            mapFiles[strPath] =
                S_ISLNK(st.st_mode) ? "(link)" : ts::ReadFile(strRoot + "/" + strPath);
    }
}

std::map<std::string, std::string> Tree(const std::string& strRoot) {
    std::map<std::string, std::string> mapFiles;
    ReadTree(strRoot, "", mapFiles);
    return mapFiles;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& mapFiles) {
    std::vector<std::string> vec;
    for (const auto& file : mapFiles) vec.push_back(file.first);
    return vec;
}

// A small library:
//   lib/a.nwc  lib/B.NWC (compressed)  lib/broken.nwc  lib/notes.txt  lib/song.nwc.bak
//   lib/sub/c.nwc  lib/sub/deeper/d.Nwc  lib/e.nwc -> sub/c.nwc  lib/link -> sub
//   lib/gone.nwc -> nothing
//   ro/r.nwc (folder read-only)  clash/Song.nwc  clash/Song.NWC  empty/  docs/readme.txt
class Library {
public:
    Library() {
        for (const char* szFolder :
             {"lib", "lib/sub", "lib/sub/deeper", "ro", "clash", "empty", "docs"})
            mkdir(m_dir.File(szFolder).c_str(), 0755);
        ts::WriteFile(m_dir.File("lib/a.nwc"), SmallScore("A"));
        ts::WriteFile(m_dir.File("lib/B.NWC"), sb::Compress(SmallScore("B")));
        ts::WriteFile(m_dir.File("lib/broken.nwc"), BrokenScore());
        ts::WriteFile(m_dir.File("lib/notes.txt"), std::string("not a score"));
        ts::WriteFile(m_dir.File("lib/song.nwc.bak"), SmallScore("backup"));
        ts::WriteFile(m_dir.File("lib/sub/c.nwc"), SmallScore("C"));
        ts::WriteFile(m_dir.File("lib/sub/deeper/d.Nwc"), SmallScore("D"));
        symlink("sub/c.nwc", m_dir.File("lib/e.nwc").c_str());
        symlink("sub", m_dir.File("lib/link").c_str());
        symlink("nothing.nwc", m_dir.File("lib/gone.nwc").c_str());
        ts::WriteFile(m_dir.File("ro/r.nwc"), SmallScore("R"));
        chmod(m_dir.File("ro").c_str(), 0555);
        ts::WriteFile(m_dir.File("clash/Song.nwc"), SmallScore("first"));
        ts::WriteFile(m_dir.File("clash/Song.NWC"), SmallScore("second"));
        ts::WriteFile(m_dir.File("docs/readme.txt"), std::string("no score here"));
        m_mapBefore = Tree(m_dir.Path());
    }
    ~Library() { chmod(m_dir.File("ro").c_str(), 0755); }

    const std::string& Path() const { return m_dir.Path(); }
    std::string File(const std::string& strName) const { return m_dir.File(strName); }
    // The files a run added (or changed), with their contents.
    std::map<std::string, std::string> Added() const {
        std::map<std::string, std::string> mapAdded;
        for (const auto& file : Tree(m_dir.Path())) {
            const auto it = m_mapBefore.find(file.first);
            if (it == m_mapBefore.end() || it->second != file.second) mapAdded.insert(file);
        }
        return mapAdded;
    }

private:
    ts::TempDir m_dir;
    std::map<std::string, std::string> m_mapBefore;
};

// Every line about a score names it; a link that leads nowhere is not passed by in silence.
const std::string kLibLines = "lib/B.NWC : conversion saved to out/B.xml.\n"
                              "lib/a.nwc : conversion saved to out/a.xml.\n"
                              "lib/broken.nwc : invalid szNWCHeader\n"
                              "lib/broken.nwc : conversion failed.\n"
                              "lib/e.nwc : conversion saved to out/e.xml.\n"
                              "lib/gone.nwc : can't open file 'lib/gone.nwc' (error 2: No such "
                              "file or directory)\n"
                              "lib/gone.nwc : conversion failed.\n"
                              "lib/sub/c.nwc : conversion saved to out/sub/c.xml.\n"
                              "lib/sub/deeper/d.Nwc : conversion saved to out/sub/deeper/d.xml.\n";

struct Case {
    std::vector<std::string> vecArgs;
    std::string strErr;
    std::vector<std::string> vecAdded; // files that appear, by path in the library
    int nStatus;
};

const Case kCases[] = {
    // A tree into an output folder, sorted, symbolic link to a folder not followed.
    {{"-r", "-o", "out", "lib"},
     kLibLines,
     {"out/B.xml", "out/a.xml", "out/e.xml", "out/sub/c.xml", "out/sub/deeper/d.xml"},
     0},
    {{"--strict", "-r", "-o", "out/", "lib/"},
     kLibLines,
     {"out/B.xml", "out/a.xml", "out/e.xml", "out/sub/c.xml", "out/sub/deeper/d.xml"},
     1},
    // Without an output folder the outputs land beside the scores; logs follow the outputs.
    {{"-r", "--log", "lib/sub"},
     "lib/sub/c.nwc : conversion saved to lib/sub/c.xml.\n"
     "lib/sub/deeper/d.Nwc : conversion saved to lib/sub/deeper/d.xml.\n",
     {"lib/sub/c.txt", "lib/sub/c.xml", "lib/sub/deeper/d.txt", "lib/sub/deeper/d.xml"},
     0},
    {{"-r", "--log", "-o", "out/x/y", "lib/sub/deeper", "ro/r.nwc"},
     "lib/sub/deeper/d.Nwc : conversion saved to out/x/y/d.xml.\n"
     "ro/r.nwc : conversion saved to out/x/y/r.xml.\n",
     {"out/x/y/d.txt", "out/x/y/d.xml", "out/x/y/r.txt", "out/x/y/r.xml"},
     0},
    // With -r a folder argument that is not there fails, named with the system's reason; a
    // file that is not a score is still skipped.
    {{"--strict", "-r", "-o", "out", "lib/Advent", "lib/sub/deeper", "lib/a.nwc/x",
      "lib/notes.txt"},
     "lib/Advent : can't open folder (error 2: No such file or directory)\n"
     "lib/sub/deeper/d.Nwc : conversion saved to out/d.xml.\n"
     "lib/a.nwc/x : can't open folder (error 20: Not a directory)\n",
     {"out/d.xml"},
     1},
    // Without -r a folder is skipped with a word on what to do (not a failure); a name that is
    // not there is no folder and no score, and passed by; files keep only their name under the
    // output folder.
    {{"--strict", "-o", "out", "lib", "lib/Advent", "ro/r.nwc", "lib/sub/c.nwc"},
     "lib/ : a folder; add -r to convert the scores in it\n"
     "ro/r.nwc : conversion saved to out/r.xml.\n"
     "lib/sub/c.nwc : conversion saved to out/c.xml.\n",
     {"out/c.xml", "out/r.xml"},
     0},
    // With -r a folder with no score in its tree says so, and is no failure either.
    {{"--strict", "-r", "-o", "out", "empty/", "docs", "lib/sub/deeper"},
     "empty/ : no .nwc file in this folder\n"
     "docs/ : no .nwc file in this folder\n"
     "lib/sub/deeper/d.Nwc : conversion saved to out/d.xml.\n",
     {"out/d.xml"},
     0},
    // Two inputs for one output: the second is refused; the same input twice is not a clash.
    {{"--strict", "-o", "out", "clash/Song.nwc", "clash/Song.NWC", "clash/../clash/Song.nwc"},
     "clash/Song.nwc : conversion saved to out/Song.xml.\n"
     "clash/Song.NWC : out/Song.xml is already the output of clash/Song.nwc.\n"
     "clash/Song.NWC : conversion failed.\n"
     "clash/../clash/Song.nwc : conversion saved to out/Song.xml.\n",
     {"out/Song.xml"},
     1},
    // Beside the inputs they replace each other, as always.
    {{"clash/Song.nwc", "clash/Song.NWC"},
     "clash/Song.nwc : conversion saved to clash/Song.xml.\n"
     "clash/Song.NWC : conversion saved to clash/Song.xml.\n",
     {"clash/Song.xml"},
     0},
    // An output folder that can't be made fails each conversion.
    {{"--strict", "-o", "lib/a.nwc/out", "lib/sub/c.nwc"},
     "lib/sub/c.nwc : can't create folder 'lib/a.nwc/out' (error 20: Not a directory)\n"
     "lib/sub/c.nwc : conversion failed.\n",
     {},
     1},
    // Two folder arguments whose trees meet in one output folder.
    {{"-r", "-o", "out", "lib/sub/deeper", "lib/sub/deeper/"},
     "lib/sub/deeper/d.Nwc : conversion saved to out/d.xml.\n"
     "lib/sub/deeper/d.Nwc : conversion saved to out/d.xml.\n",
     {"out/d.xml"},
     0},
};

std::string Join(const std::vector<std::string>& vec) {
    std::string str;
    for (const std::string& s : vec) str += s + " ";
    return str;
}

// Every command line gives the same lines, status and files with any number of jobs; standard
// error is not a terminal here, so no progress bar or summary appears.
TEST(Batch, CommandLinesOverALibrary) {
    for (const Case& c : kCases) {
        std::map<std::string, std::string> mapFirst;
        for (const std::vector<std::string>& vecJobs :
             {std::vector<std::string>{}, {"-j", "1"}, {"-j", "8"}, {"--jobs=0"}}) {
            Library lib;
            std::vector<std::string> vecArgs = vecJobs;
            vecArgs.insert(vecArgs.end(), c.vecArgs.begin(), c.vecArgs.end());
            const ts::RunResult r = ts::RunProgram(vecArgs, lib.Path());
            const std::string strWhat = Join(vecArgs);
            EXPECT_EQ(r.strErr, c.strErr) << strWhat;
            EXPECT_EQ(r.strOut, "") << strWhat;
            EXPECT_EQ(r.nStatus, c.nStatus) << strWhat;
            const std::map<std::string, std::string> mapAdded = lib.Added();
            EXPECT_EQ(Names(mapAdded), c.vecAdded) << strWhat;
            if (mapFirst.empty()) mapFirst = mapAdded;
            EXPECT_TRUE(mapAdded == mapFirst) << strWhat << ": outputs differ from one job's";
        }
    }
}

// A folder inside the tree that can't be read (here: its path is longer than the system takes,
// which holds for root too) fails like a score, for --strict and the summary, and the rest of
// the tree is converted.
TEST(Batch, FolderInsideTheTreeThatCantBeRead) {
    ts::TempDir dir;
    ASSERT_EQ(mkdir(dir.File("lib").c_str(), 0755), 0);
    ts::WriteFile(dir.File("lib/a.nwc"), SmallScore("A"));
    ts::WriteFile(dir.File("lib/z.nwc"), SmallScore("Z"));
    const std::string strLevel(200, 'd');
    std::string strDeep = "lib";
    int fd = open(dir.File("lib").c_str(), O_RDONLY | O_DIRECTORY);
    while (strDeep.size() < 4200) {
        ASSERT_EQ(mkdirat(fd, strLevel.c_str(), 0755), 0);
        const int fdNext = openat(fd, strLevel.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(fd = fdNext, 0);
        strDeep += "/" + strLevel;
    }
    close(fd);
    const std::string strReason = " : can't open folder (error 36: File name too long)";

    const ts::RunResult r = ts::RunProgram({"--strict", "-r", "-j", "4", "lib"}, dir.Path());
    EXPECT_EQ(r.nStatus, 1);
    const std::vector<std::string> vecLines = ts::Lines(r.strErr);
    ASSERT_EQ(vecLines.size(), 3u);
    EXPECT_EQ(vecLines[0], "lib/a.nwc : conversion saved to lib/a.xml.");
    // The deepest folder that could not be opened, named by its path.
    const std::string strFolder = vecLines[1].substr(0, vecLines[1].find(' '));
    EXPECT_EQ(vecLines[1], strFolder + strReason);
    EXPECT_EQ(strDeep.compare(0, strFolder.size(), strFolder), 0);
    EXPECT_GT(strFolder.size(), 3000u);
    EXPECT_EQ(vecLines[2], "lib/z.nwc : conversion saved to lib/z.xml.");
    const ts::RunResult t = ts::RunProgramOnTerminal({"-r", "lib"}, dir.Path());
    EXPECT_EQ(t.nStatus, 0);
    EXPECT_NE(t.strErr.find(strFolder + strReason + "\r\n"), std::string::npos);
    EXPECT_TRUE(ts::EndsWith(t.strErr, "\r2 saved, 1 failed\r\n"));

    // Where permissions hold (not for root), a folder without read permission.
    if (geteuid() == 0) return;
    ASSERT_EQ(mkdir(dir.File("lib/closed").c_str(), 0), 0);
    const ts::RunResult c = ts::RunProgram({"-r", "lib/closed"}, dir.Path());
    EXPECT_EQ(c.nStatus, 0);
    chmod(dir.File("lib/closed").c_str(), 0755);
    EXPECT_EQ(c.strErr, "lib/closed : can't open folder (error 13: Permission denied)\n");
}

// The lines of the README's code block that begins with strFirst.
std::string ReadmeBlock(const std::string& strReadme, const std::string& strFirst) {
    const size_t nStart = strReadme.find("```\n" + strFirst);
    if (nStart == std::string::npos) return std::string();
    const size_t nEnd = strReadme.find("\n```", nStart + 4);
    return strReadme.substr(nStart + 4, nEnd - nStart - 4) + "\n";
}

std::string Replaced(std::string str, const std::string& strOld, const std::string& strNew) {
    for (size_t n = str.find(strOld); n != std::string::npos;
         n = str.find(strOld, n + strNew.size()))
        str.replace(n, strOld.size(), strNew);
    return str;
}

// Runs a shell script in the folder; its exit status, and standard output and error together.
std::pair<int, std::string> RunScript(const std::string& strDir, const std::string& strScript) {
    ts::WriteFile(strDir + "/script.sh", strScript);
    const int nWait = std::system(("cd '" + strDir + "' && bash script.sh >said 2>&1").c_str());
    return {WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1, ts::ReadFile(strDir + "/said")};
}

// The README's recipe for several machines, as the README writes it, on this machine (":") and
// two more: one that is down (ssh to a port where nothing listens) and one without the program
// (an ssh stand-in that runs the command in a shell whose PATH lacks it). The readiness check
// names both, and an empty share; the machine that is down gets no job, the jobs that fail on the
// other are run again here, and every score is converted or named: in its folder's log, in the
// top folder's log, or in the job log.
TEST(Batch, RecipeForSeveralMachines) {
    if (std::system("command -v parallel >/dev/null 2>&1 && command -v ssh >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel or ssh is not installed";
    ts::TempDir dir;
    for (const char* szFolder :
         {"scores", "scores/Advent", "scores/Easter Day", "scores/Lent\nWeek", "scores/Empty",
          "unmounted", "plainbin", "xml"})
        ASSERT_EQ(mkdir(dir.File(szFolder).c_str(), 0755), 0);
    ts::WriteFile(dir.File("scores/Advent/a.nwc"), SmallScore("A"));
    ts::WriteFile(dir.File("scores/Advent/broken.nwc"), BrokenScore());
    ts::WriteFile(dir.File("scores/Easter Day/e.nwc"), SmallScore("E"));
    ts::WriteFile(dir.File("scores/Lent\nWeek/l.nwc"), sb::Compress(SmallScore("L")));
    ts::WriteFile(dir.File("scores/Top.nwc"), SmallScore("Top"));
    symlink("nothing.nwc", dir.File("scores/gone.nwc").c_str());
    const std::string strExe = STAVEPORT_EXE;
    const std::string strDir = dir.Path();
    // ssh to a machine that has everything but the program: options and host name dropped, the
    // command run in the home folder by a login-less shell.
    ts::WriteFile(
        dir.File("fakessh"),
        "while [ $# -gt 0 ]; do case \"$1\" in -[plioF]) shift 2;; -*) shift;; *) break;; "
        "esac; done\nshift; [ \"$1\" = -- ] && shift\n"
        "cd \"$HOME\" && exec env -i HOME=\"$HOME\" SHELL=/bin/sh PATH=\"" +
            strDir + "/plainbin\" /bin/sh -c \"$*\"\n");
    ASSERT_EQ(RunScript(strDir, "chmod +x fakessh\nfor f in /usr/bin/*; do [ \"${f##*/}\" = "
                                "staveport ] || ln -s \"$f\" plainbin/; done\n")
                  .first,
              0);
    const std::string strSetUp =
        "export HOME=\"$PWD\" PATH=\"" + strExe.substr(0, strExe.rfind('/')) + ":$PATH\"\n";
    const std::string strMachines =
        "':,ssh -p 1 127.0.0.1," + strDir + "/fakessh without-staveport'";
    const std::string strReadme = ts::ReadFile(std::string(STAVEPORT_EXAMPLES) + "/../README.md");
    auto recipe = [&](const std::string& strFirst, const std::string& strScores,
                      const std::string& strMachineList) {
        const std::string strBlock = ReadmeBlock(strReadme, strFirst);
        EXPECT_NE(strBlock, "") << strFirst;
        return Replaced(Replaced(Replaced(strBlock, "choir1,choir2,:", strMachineList),
                                 "/srv/scores", strDir + "/" + strScores),
                        "/srv/xml", strDir + "/xml");
    };
    const std::string strCheck = "parallel --nonall";
    const std::string strRun = "mkdir -p /srv/xml";

    // Ready here; the others say what they lack; an empty share is not ready.
    const auto ready = RunScript(strDir, strSetUp + recipe(strCheck, "scores", strMachines));
    const std::vector<std::string> vecReady = ts::Lines(ready.second);
    EXPECT_NE(std::find(vecReady.begin(), vecReady.end(), ":\tready"), vecReady.end())
        << ready.second;
    EXPECT_NE(
        ready.second.find(strDir + "/fakessh without-staveport\tstaveport is not on the PATH"),
        std::string::npos)
        << ready.second;
    EXPECT_NE(ready.second.find("port 1: Connection refused"), std::string::npos) << ready.second;
    const auto empty = RunScript(strDir, strSetUp + recipe(strCheck, "unmounted", "':'"));
    EXPECT_EQ(empty.second, ":\tno score in " + strDir + "/unmounted\n");

    const auto run = RunScript(strDir, strSetUp + recipe(strRun, "scores", strMachines));
    EXPECT_EQ(run.first, 0) << run.second;
    EXPECT_NE(run.second.find("folders that no machine converted: 0\n"), std::string::npos)
        << run.second;
    EXPECT_NE(run.second.find("parallel: Warning: Removed ssh -p 1 127.0.0.1."), std::string::npos)
        << run.second;
    const std::string strScores = strDir + "/scores/", strXml = strDir + "/xml/";
    EXPECT_EQ(ts::ReadFile(dir.File("xml/Advent.log")),
              strScores + "Advent/a.nwc : conversion saved to " + strXml + "Advent/a.xml.\n" +
                  strScores + "Advent/broken.nwc : invalid szNWCHeader\n" + strScores +
                  "Advent/broken.nwc : conversion failed.\n");
    EXPECT_EQ(ts::ReadFile(dir.File("xml/Easter Day.log")),
              strScores + "Easter Day/e.nwc : conversion saved to " + strXml +
                  "Easter Day/e.xml.\n");
    EXPECT_EQ(ts::ReadFile(dir.File("xml/Lent\nWeek.log")),
              strScores + "Lent\\nWeek/l.nwc : conversion saved to " + strXml +
                  "Lent\\nWeek/l.xml.\n");
    EXPECT_EQ(ts::ReadFile(dir.File("xml/Empty.log")),
              strScores + "Empty/ : no .nwc file in this folder\n");
    // In the order find gives them.
    const std::string strTop = ts::ReadFile(dir.File("xml/top-folder.log"));
    EXPECT_NE(strTop.find(strScores + "Top.nwc : conversion saved to " + strXml + "Top.xml.\n"),
              std::string::npos)
        << strTop;
    EXPECT_NE(strTop.find(strScores + "gone.nwc : can't open file '" + strScores +
                          "gone.nwc' (error 2: No such file or directory)\n" + strScores +
                          "gone.nwc : conversion failed.\n"),
              std::string::npos)
        << strTop;
    EXPECT_EQ(ts::Lines(strTop).size(), 3u) << strTop;
    // One line per folder in the job log, its last try: each ran here in the end.
    const std::vector<std::string> vecJobs = ts::Lines(ts::ReadFile(dir.File("xml/jobs.log")));
    ASSERT_EQ(vecJobs.size(), 1u + 4u);
    for (size_t i = 1; i < vecJobs.size(); ++i) {
        // Seq, Host, Starttime, JobRuntime, Send, Receive, Exitval, Signal, Command
        std::vector<std::string> vecFields;
        std::istringstream line(vecJobs[i]);
        for (std::string strField; std::getline(line, strField, '\t');)
            vecFields.push_back(strField);
        ASSERT_GE(vecFields.size(), 9u) << vecJobs[i];
        EXPECT_EQ(vecFields[1], ":") << vecJobs[i];
        EXPECT_EQ(vecFields[6], "0") << vecJobs[i];
    }
    // The same bytes as one run of the program over the whole library.
    const ts::RunResult local =
        ts::RunProgram({"-r", "-o", "local", "--charset", "cp1252", "scores"}, strDir);
    const auto mapLocal = Tree(dir.File("local"));
    EXPECT_EQ(mapLocal.size(), 4u);
    for (const auto& file : mapLocal)
        EXPECT_EQ(ts::ReadFile(dir.File("xml/" + file.first)), file.second) << file.first;

    // With only the machine without the program, the job log has its exit value for each folder.
    const auto lost = RunScript(
        strDir, strSetUp + recipe(strRun, "scores", "'" + strDir + "/fakessh without-staveport'"));
    EXPECT_NE(lost.second.find("folders that no machine converted: 4\n"), std::string::npos)
        << lost.second;
    const std::vector<std::string> vecLost = ts::Lines(ts::ReadFile(dir.File("xml/jobs.log")));
    ASSERT_EQ(vecLost.size(), 1u + 4u);
    for (size_t i = 1; i < vecLost.size(); ++i)
        EXPECT_NE(vecLost[i].find("\t127\t0\t"), std::string::npos) << vecLost[i];
}

// Folders are made for an output folder only, also when the input is missing.
TEST(Batch, FoldersOfOutputs) {
    Library lib;
    const ts::RunResult both = ts::RunProgram({"-j", "2", "nodir/x.nwc", "lib/a.nwc"}, lib.Path());
    EXPECT_EQ(both.nStatus, 0);
    EXPECT_TRUE(ts::EndsWith(both.strErr, "can't open file 'nodir/x.nwc' (error 2: No such "
                                          "file or directory)\n"
                                          "nodir/x.nwc : conversion failed.\n"
                                          "lib/a.nwc : conversion saved to lib/a.xml.\n"))
        << both.strErr;
    EXPECT_FALSE(ts::FileExists(lib.File("nodir")));
    const ts::RunResult missing = ts::RunProgram({"-o", "out/new", "nodir/x.nwc"}, lib.Path());
    EXPECT_EQ(missing.nStatus, 0);
    EXPECT_TRUE(ts::EndsWith(missing.strErr, "nodir/x.nwc : conversion failed.\n"))
        << missing.strErr;
    EXPECT_FALSE(ts::FileExists(lib.File("nodir")));
    EXPECT_TRUE(ts::FileExists(lib.File("out/new")));
}

TEST(Batch, RefusedOutputKeepsTheFirstInputs) {
    Library lib;
    const ts::RunResult r =
        ts::RunProgram({"-j", "4", "-o", "out", "clash/Song.nwc", "clash/Song.NWC"}, lib.Path());
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_EQ(r.strErr, "clash/Song.nwc : conversion saved to out/Song.xml.\n"
                        "clash/Song.NWC : out/Song.xml is already the output of clash/Song.nwc.\n"
                        "clash/Song.NWC : conversion failed.\n")
        << r.strErr;
    EXPECT_NE(ts::ReadFile(lib.File("out/Song.xml")).find("<work-title>first</work-title>"),
              std::string::npos);
}

// An input that can't be found claims no output: the next one of that name is converted.
TEST(Batch, MissingInputClaimsNoOutput) {
    Library lib;
    const ts::RunResult r =
        ts::RunProgram({"-o", "out", "gone/Song.nwc", "clash/Song.nwc"}, lib.Path());
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_NE(r.strErr.find("gone/Song.nwc : conversion failed.\n"
                            "clash/Song.nwc : conversion saved to out/Song.xml.\n"),
              std::string::npos)
        << r.strErr;
}

// A name that is not valid UTF-8 (as old archives unpack them) opens the file it names, also
// beside a file whose name reads the same as UTF-8, and is shown with its bytes escaped.
TEST(Batch, NamesThatAreNotUtf8) {
    ts::TempDir dir;
    mkdir(dir.File("lib").c_str(), 0755);
    ts::WriteFile(dir.File("lib/caf\xe9.nwc"), SmallScore("latin"));
    ts::WriteFile(dir.File("lib/caf\xc3\xa9.nwc"), SmallScore("utf8"));
    const ts::RunResult r = ts::RunProgram({"-r", "-o", "out", "lib"}, dir.Path());
    EXPECT_EQ(r.nStatus, 0);
    EXPECT_EQ(r.strErr, "lib/caf\xc3\xa9.nwc : conversion saved to out/caf\xc3\xa9.xml.\n"
                        "lib/caf\\xe9.nwc : conversion saved to out/caf\\xe9.xml.\n");
    EXPECT_NE(ts::ReadFile(dir.File("out/caf\xe9.xml")).find("<work-title>latin</work-title>"),
              std::string::npos);
    EXPECT_NE(ts::ReadFile(dir.File("out/caf\xc3\xa9.xml")).find("<work-title>utf8</work-title>"),
              std::string::npos);

    const ts::RunResult one = ts::RunProgram({"lib/caf\xe9.nwc"}, dir.Path());
    EXPECT_EQ(one.nStatus, 0);
    // After the library's warning that it can't convert the argument to Unicode.
    EXPECT_TRUE(
        ts::EndsWith(one.strErr, "lib/caf\\xe9.nwc : conversion saved to lib/caf\\xe9.xml.\n"))
        << one.strErr;
    EXPECT_NE(ts::ReadFile(dir.File("lib/caf\xe9.xml")).find("<work-title>latin</work-title>"),
              std::string::npos);
}

// Many inputs at once: each input's lines stay together and in command-line order, and every
// output and log has the bytes of a run with one job.
TEST(Batch, ParallelRunMatchesOneJob) {
    ts::TempDir dirOne, dirEight;
    std::vector<std::string> vecInputs;
    for (int i = 0; i < 40; ++i) {
        char szName[16];
        snprintf(szName, sizeof szName, "s%02d.nwc", i);
        vecInputs.push_back(szName);
        const sb::Bytes score = i % 7 == 3 ? BrokenScore()
                                : i % 5 == 1
                                    ? sb::Compress(SmallScore("compressed " + std::to_string(i)))
                                    : SmallScore("score " + std::to_string(i));
        ts::WriteFile(dirOne.File(szName), score);
        ts::WriteFile(dirEight.File(szName), score);
    }
    vecInputs.push_back("missing.nwc");
    auto run = [&](const std::string& strJobs, const ts::TempDir& dir) {
        std::vector<std::string> vecArgs = {"--log", "-j", strJobs, "-o", "out"};
        vecArgs.insert(vecArgs.end(), vecInputs.begin(), vecInputs.end());
        return ts::RunProgram(vecArgs, dir.Path());
    };
    const ts::RunResult one = run("1", dirOne);
    const ts::RunResult eight = run("8", dirEight);
    EXPECT_EQ(one.nStatus, 0);
    EXPECT_EQ(eight.nStatus, 0);
    EXPECT_EQ(eight.strOut, "");
    EXPECT_EQ(eight.strErr, one.strErr);
    EXPECT_NE(
        one.strErr.find("can't open file 'missing.nwc' (error 2: No such file or directory)\n"),
        std::string::npos);
    // Each input its outcome line, the six broken ones a reason before it, the missing one both.
    EXPECT_EQ(ts::Lines(one.strErr).size(), 40u + 6u + 2u);
    const auto mapOne = Tree(dirOne.File("out")), mapEight = Tree(dirEight.File("out"));
    EXPECT_EQ(mapOne.size(), 2 * (40u - 6u));
    EXPECT_TRUE(mapOne == mapEight);
    // Files made at once get the permissions of files made one by one (no thread may change
    // the process's file mode mask while another creates a file).
    const mode_t nMask = umask(022);
    umask(nMask);
    for (const auto& file : mapEight) {
        struct stat st;
        ASSERT_EQ(stat(dirEight.File("out/" + file.first).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~nMask) << file.first;
    }
}

// The progress bar is drawn only on a terminal and only for more than one input, and ends in
// the summary line.
TEST(Batch, ProgressOnATerminal) {
    Library lib;
    // The folder without scores is said, and counted neither as done nor as failed.
    const ts::RunResult r =
        ts::RunProgramOnTerminal({"-r", "-o", "out", "-j", "2", "lib", "empty"}, lib.Path());
    EXPECT_EQ(r.nStatus, 0);
    const std::string strEnd = "\r5 saved, 2 failed\r\n";
    ASSERT_GE(r.strErr.size(), strEnd.size());
    EXPECT_EQ(r.strErr.substr(r.strErr.size() - strEnd.size()), strEnd) << r.strErr;
    EXPECT_NE(r.strErr.find("/7, "), std::string::npos) << r.strErr;
    EXPECT_NE(r.strErr.find("files/s"), std::string::npos) << r.strErr;
    // The lines of the inputs are all there, each on a line of its own.
    for (const std::string& strLine : ts::Lines(kLibLines))
        EXPECT_NE(r.strErr.find(strLine + "\r\n"), std::string::npos) << strLine;
    EXPECT_NE(r.strErr.find("empty/ : no .nwc file in this folder\r\n"), std::string::npos);
    EXPECT_EQ(r.strErr.find("/8, "), std::string::npos) << r.strErr;

    const ts::RunResult one = ts::RunProgramOnTerminal({"-o", "out", "lib/a.nwc"}, lib.Path());
    EXPECT_EQ(one.nStatus, 0);
    EXPECT_EQ(one.strErr, "lib/a.nwc : conversion saved to out/a.xml.\r\n");
}

TEST(Batch, ProgressLine) {
    struct Row {
        size_t nDone, nFailed, nTotal;
        double dSeconds;
        size_t nColumns;
        std::string strLine;
    };
    const Row rows[] = {
        {0, 0, 10, 0.0, 80,
         "[..............................] 0/10, 0 failed, -- files/s, --:-- left"},
        // A rate once a second has passed or ten files are done, not from the first file.
        {1, 0, 1000, 0.0000072, 80,
         "[..............................] 1/1000, 0 failed, -- files/s, --:-- left"},
        {9, 0, 1000, 0.9, 80,
         "[..............................] 9/1000, 0 failed, -- files/s, --:-- left"},
        {10, 0, 1000, 0.5, 80,
         "[..............................] 10/1000, 0 failed, 20.0 files/s, 0:50 left"},
        {5, 1, 10, 2.0, 80,
         "[###############...............] 5/10, 1 failed, 2.5 files/s, 0:02 left"},
        {1, 0, 7201, 1.0, 100,
         "[..............................] 1/7201, 0 failed, 1.0 files/s, 2:00:00 left"},
        // A narrow terminal gets the figures alone, cut to fit its last column but one.
        {10, 0, 10, 4.0, 60, "10/10, 0 failed, 2.5 files/s, 0:00 left"},
        {3, 0, 9, 1.0, 30, "3/9, 0 failed, 3.0 files/s, 0"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Progress::Line(row.nDone, row.nFailed, row.nTotal, row.dSeconds, row.nColumns),
                  row.strLine);
}

} // namespace
