/*
 * Gives the tests a scratch folder, a way to run the built program as a child process, and a way
 * to drive its loader and converter in this process, with status, messages and output gathered
 * into plain structs. Child runs fork, redirect and exec; their output is drained to its end first
 * and the child reaped afterwards. In-process runs point descriptor 2 at a file for as long as
 * they last. Either way the captured standard error passes one check for time stamps before the
 * caller sees it.
 */
#include "TestSupport.h"

#include "app/ConvertFile.h"
#include "model/NWCFile.h"
#include "reader/CharsetDecoder.h"
#include "reader/InputStream.h"
#include "reader/LogFile.h"
#include "reader/MessageLines.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Children go first, because rmdir refuses a folder that still holds something. lstat doesn't
// follow a symbolic link, so a link is unlinked itself and its target stays untouched.
void RemoveTree(const std::string& strPath) {
    struct stat st;
    if (lstat(strPath.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        for (const std::string& strName : ts::ListDir(strPath)) RemoveTree(strPath + "/" + strName);
        rmdir(strPath.c_str());
    } else {
        unlink(strPath.c_str());
    }
}

// Stops at a read error as well as at the end of the data and returns what came before it; a
// pseudo-terminal ends in such an error.
std::string ReadFd(int fd) {
    std::string str;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) str.append(buf, static_cast<size_t>(n));
    return str;
}

// Reads two descriptors to their ends, whichever has data.
void ReadBoth(int fdOut, std::string& strOut, int fdErr, std::string& strErr) {
    // The slots keep their places, so that index i picks the matching string; poll skips an entry
    // whose descriptor is -1 and sets its revents to 0.
    pollfd fds[2] = {{fdOut, POLLIN, 0}, {fdErr, POLLIN, 0}};
    std::string* apStr[2] = {&strOut, &strErr};
    int nOpen = 2;
    char buf[4096];
    while (nOpen > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            // Any event counts, not just POLLIN: a closed pipe may report POLLHUP alone, and the
            // read must still run to see the end, or the loop would spin.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                apStr[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // End of data or a real error retires the slot, while EINTR leaves it for the next
                // round. The caller still closes the descriptor.
                fds[i].fd = -1;
                --nOpen;
            }
        }
    }
}

// No line the program writes carries a time stamp ("03:16:19: ..."), whatever the run.
void ExpectNoTimeStamp(const std::string& strText) {
    for (const std::string& strLine : ts::Lines(strText)) {
        // The length is tested first, since the indexes up to 8 need nine characters.
        const bool bStamp = strLine.size() >= 9 && strLine[2] == ':' && strLine[5] == ':' &&
                            strLine[8] == ':' &&
                            std::all_of(strLine.begin(), strLine.begin() + 8,
                                        [](char c) { return c == ':' || (c >= '0' && c <= '9'); });
        EXPECT_FALSE(bStamp) << strLine;
    }
}

} // namespace

namespace ts {

// An empty TMPDIR counts as unset; otherwise the template would start at the root folder.
TempDir::TempDir()
    : TempDir(std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") {}

TempDir::TempDir(const std::string& strParent) {
    std::string strTemplate = strParent + "/svptest.XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so the path can be stored only after
    // the call.
    if (!mkdtemp(&strTemplate[0])) throw std::runtime_error("mkdtemp failed");
    m_strPath = strTemplate;
}

TempDir::~TempDir() {
    RemoveTree(m_strPath);
}

// A file that can't be opened reads as an empty string, just like an empty file; FileExists tells
// them apart.
std::string ReadFile(const std::string& strPath) {
    std::ifstream f(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& strPath, const std::vector<uint8_t>& bytes) {
    std::ofstream f(strPath, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::string& strPath, const std::string& strText) {
    std::ofstream f(strPath, std::ios::binary | std::ios::trunc);
    f << strText;
}

bool FileExists(const std::string& strPath) {
    struct stat st;
    return lstat(strPath.c_str(), &st) == 0;
}

bool EndsWith(const std::string& s, const std::string& strEnd) {
    // Without the length test the subtraction would wrap round and compare would throw.
    return s.size() >= strEnd.size() &&
           s.compare(s.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

std::string Hex8(size_t n) {
    char sz[16];
    std::snprintf(sz, sizeof sz, "%08x", static_cast<unsigned>(n));
    return sz;
}

// Seq(254, 4) gives 254, 255, 0, 1.
std::vector<uint8_t> Seq(uint8_t nFirst, size_t n) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(nFirst + i));
    return b;
}

// A line feed ends a line rather than separating two: "a\n" is one line, "a\n\nb" is "a", "" and
// "b". A last line without one is kept, and a '\r' stays in its line.
std::vector<std::string> Lines(const std::string& strText) {
    std::vector<std::string> vec;
    size_t nStart = 0;
    while (nStart < strText.size()) {
        size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = strText.size();
        vec.push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return vec;
}

std::vector<std::string> ListDir(const std::string& strPath) {
    std::vector<std::string> vec;
    if (DIR* pDir = opendir(strPath.c_str())) {
        while (dirent* pEnt = readdir(pDir)) {
            // Without this test RemoveTree would climb into the parent folder.
            if (std::strcmp(pEnt->d_name, ".") && std::strcmp(pEnt->d_name, ".."))
                vec.push_back(pEnt->d_name);
        }
        closedir(pDir);
    }
    std::sort(vec.begin(), vec.end());
    return vec;
}

void ExecProgram(const std::vector<std::string>& vecArgs) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(STAVEPORT_EXE));
    for (const std::string& strArg : vecArgs) argv.push_back(const_cast<char*>(strArg.c_str()));
    argv.push_back(nullptr);
    execv(STAVEPORT_EXE, argv.data());
    // Reached only when execv failed. _exit leaves alone the exit handlers and stdio buffers
    // inherited from the parent.
    _exit(127);
}

RunResult RunProgram(const std::vector<std::string>& vecArgs, const std::string& strCwd,
                     const std::vector<std::string>& vecEnv) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        // The program finds its standard input at an end instead of waiting for the terminal of
        // the test run.
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        if (chdir(strCwd.c_str()) != 0) _exit(126);
        // putenv keeps the pointer instead of a copy; vecEnv lives until exec replaces the
        // process.
        for (const std::string& strEnv : vecEnv) putenv(const_cast<char*>(strEnv.c_str()));
        ExecProgram(vecArgs);
    }
    // While the parent holds the write ends open, the pipes never come to an end and ReadBoth
    // would wait for ever.
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult r;
    // Both at once: a program that fills one pipe while the other is read would never end.
    ReadBoth(outPipe[0], r.strOut, errPipe[0], r.strErr);
    close(outPipe[0]);
    close(errPipe[0]);
    int nWait = 0;
    waitpid(pid, &nWait, 0);
    // A program killed by signal 6 gives 134.
    r.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : 128 + WTERMSIG(nWait);
    ExpectNoTimeStamp(r.strOut);
    ExpectNoTimeStamp(r.strErr);
    return r;
}

RunResult RunProgramOnTerminal(const std::vector<std::string>& vecArgs, const std::string& strCwd) {
    struct winsize ws = {};
    ws.ws_row = 24;
    ws.ws_col = 80;
    int fdMaster = -1;
    // forkpty makes the terminal descriptors 0, 1 and 2 of the child, so both output streams
    // arrive mixed in strErr and strOut stays empty.
    pid_t pid = forkpty(&fdMaster, nullptr, nullptr, &ws);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        if (chdir(strCwd.c_str()) != 0) _exit(126);
        ExecProgram(vecArgs);
    }
    RunResult r;
    // Reading ends with EIO once the program has ended and the terminal has no writer left.
    r.strErr = ReadFd(fdMaster);
    ExpectNoTimeStamp(r.strErr);
    close(fdMaster);
    int nWait = 0;
    waitpid(pid, &nWait, 0);
    r.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : 128 + WTERMSIG(nWait);
    return r;
}

StderrCapture::StderrCapture(const std::string& strPath) : m_strPath(strPath) {
    fflush(stderr);
    // The copy keeps the real standard error reachable; a value of 0 or more also marks the
    // capture as active.
    m_nSaved = dup(2);
    const int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
}

StderrCapture::~StderrCapture() {
    Finish();
}

std::string StderrCapture::Finish() {
    // A later call, such as the destructor's after an explicit Finish, just reads the file again.
    if (m_nSaved < 0) return ReadFile(m_strPath);
    // Text still buffered belongs to the capture, so it must go out before descriptor 2 is
    // switched back.
    fflush(stderr);
    dup2(m_nSaved, 2);
    close(m_nSaved);
    m_nSaved = -1;
    std::string strErr = ReadFile(m_strPath);
    ExpectNoTimeStamp(strErr);
    return strErr;
}

Loaded LoadDocument(const std::vector<uint8_t>& bytes, const std::string& strDir,
                    const std::function<void()>& fnBefore, const std::function<void()>& fnAfter,
                    const std::string& strCharset, int64_t nMaxInflated) {
    Loaded r;
    r.pDoc = std::make_unique<CNWCFile>();
    const CCharsetDecoder decoder(strCharset);
    CMessageLines messages;
    CInputStream in(bytes.data(), bytes.size(), decoder, messages);
    if (nMaxInflated > 0) in.SetMaxInflatedSize(nMaxInflated);
    CLogFile log(true);
    {
        StderrCapture capture(strDir + "/stderr");
        if (fnBefore) fnBefore();
        r.nStatus = static_cast<int>(r.pDoc->Load(in, log));
        if (fnAfter) fnAfter();
        // The collected messages come first, then what was written to descriptor 2, whatever their
        // order in time.
        r.strErr = messages.Text() + capture.Finish();
    }
    r.strLog = log.Text();
    // The mark is checked here once, so that tests can compare strLog with plain text.
    EXPECT_EQ(r.strLog.substr(0, 3), "\xEF\xBB\xBF");
    r.strLog.erase(0, 3);
    return r;
}

Conversion Convert(const std::vector<uint8_t>& score, bool bWriteLog, const std::string& strName) {
    // The folder goes when this returns, so the outputs are read into strings first; strName then
    // names a file that is gone.
    TempDir dir;
    const std::string strInput = dir.File(strName);
    WriteFile(strInput, score);
    // Cuts the last three letters and keeps the dot: "score.nwc" leaves "score.", to which "xml"
    // and "txt" are added.
    const std::string strBase = strInput.substr(0, strInput.size() - 3);

    Conversion c;
    c.strName = strInput;
    {
        StderrCapture capture(dir.File("stderr.capture"));
        ConversionSettings settings;
        settings.bWriteLog = bWriteLog;
        c.nStatus = static_cast<int>(ConvertFile(strInput, settings));
        c.strErr = capture.Finish();
    }
    c.bXmlExists = FileExists(strBase + "xml");
    c.bLogExists = FileExists(strBase + "txt");
    if (c.bXmlExists) c.strXml = ReadFile(strBase + "xml");
    if (c.bLogExists) c.strLog = ReadFile(strBase + "txt");
    return c;
}

Loaded LoadBytes(const std::vector<uint8_t>& bytes, const std::string& strCharset) {
    TempDir dir;
    return LoadDocument(bytes, dir.Path(), {}, {}, strCharset);
}

void KeepDocument(const std::string& strPath, const std::string& strName) {
    if (std::getenv("STAVEPORT_KEEP_XML")) KeepText(ReadFile(strPath), strName);
}

void KeepText(const std::string& strText, const std::string& strName) {
    if (const char* szDir = std::getenv("STAVEPORT_KEEP_XML"))
        WriteFile(std::string(szDir) + "/" + strName, strText);
}

std::string ValidateMusicXml(const std::string& strPath) {
    // popen passes on standard output alone, hence 2>&1 for the complaints.
    std::string strCmd = "XML_CATALOG_FILES='" STAVEPORT_CATALOG
                         "' xmllint --nonet --noout --valid '" +
                         strPath + "' 2>&1";
    std::string strOut;
    if (FILE* p = popen(strCmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) strOut.append(buf, n);
        int nStatus = pclose(p);
        if (nStatus == 0) return std::string();
        // Empty means valid to the caller, so a silent failure needs a text of its own.
        if (strOut.empty()) strOut = "xmllint failed";
    } else {
        strOut = "cannot run xmllint";
    }
    return strOut;
}

std::string ValidateMusicXmlText(const std::string& strXml) {
    TempDir dir;
    const std::string strPath = dir.File("check.xml");
    WriteFile(strPath, strXml);
    return ValidateMusicXml(strPath);
}

std::vector<std::string> Slice(const std::string& strXml, const std::string& strFrom,
                               const std::string& strTo) {
    std::vector<std::string> vecAll = Lines(strXml), vec;
    auto it = std::find(vecAll.begin(), vecAll.end(), strFrom);
    if (it == vecAll.end()) return vec;
    for (; it != vecAll.end(); ++it) {
        vec.push_back(*it);
        // The size test lets strFrom equal strTo: the opening line doesn't end the slice as well.
        if (*it == strTo && vec.size() > 1) return vec;
    }
    // A start without an end gives nothing, not the rest of the document.
    return {};
}

} // namespace ts
