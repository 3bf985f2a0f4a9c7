#pragma once
// Shared test plumbing: temporary folders, running the program, converting in-process, DTD checks.

#include "reader/CharsetDecoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CNWCFile;

namespace ts {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    // Under the given folder instead.
    explicit TempDir(const std::string& strParent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_strPath; }
    std::string File(const std::string& strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

std::string ReadFile(const std::string& strPath);
void WriteFile(const std::string& strPath, const std::vector<uint8_t>& bytes);
void WriteFile(const std::string& strPath, const std::string& strText);
bool FileExists(const std::string& strPath);
std::vector<std::string> Lines(const std::string& strText);
bool EndsWith(const std::string& s, const std::string& strEnd);
// Eight lowercase hexadecimal digits, as messages and the log show file positions.
std::string Hex8(size_t n);
// n bytes counting up from nFirst (wrapping at 256).
std::vector<uint8_t> Seq(uint8_t nFirst, size_t n);
// Names in a folder, sorted.
std::vector<std::string> ListDir(const std::string& strPath);

struct RunResult {
    int nStatus = -1; // exit status, or 128 + signal number
    std::string strOut;
    std::string strErr;
};
// Runs the built program with the arguments in the given folder; extra "NAME=VALUE" entries
// are added to the environment.
RunResult RunProgram(const std::vector<std::string>& vecArgs, const std::string& strCwd,
                     const std::vector<std::string>& vecEnv = {});

// Runs the built program with standard input, output and error on a fresh pseudo-terminal of
// 80 columns; returns what the terminal received (its line ends are "\r\n").
RunResult RunProgramOnTerminal(const std::vector<std::string>& vecArgs, const std::string& strCwd);

// In a forked child: replaces it with the built program and the arguments (exit 127 on failure).
[[noreturn]] void ExecProgram(const std::vector<std::string>& vecArgs);

// One conversion in-process, through the same driver the program uses. The score bytes are
// written to <dir>/<name>; stderr of the conversion is captured.
struct Conversion {
    std::string strName; // the input's name, as the lines of standard error begin with it
    int nStatus = -1;
    std::string strErr;
    std::string strXml; // empty when no output was written
    std::string strLog; // empty when no log exists
    bool bXmlExists = false;
    bool bLogExists = false;
};
Conversion Convert(const std::vector<uint8_t>& score, bool bWriteLog = false,
                   const std::string& strName = "score.nwc");

// Standard error into a file, from
// construction to Finish() or destruction.
class StderrCapture {
public:
    explicit StderrCapture(const std::string& strPath);
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // Restores standard error and returns what was written meanwhile.
    std::string Finish();

private:
    std::string m_strPath;
    int m_nSaved = -1;
};

// CNWCFile::Load on score bytes, with the log kept even when the load fails (the program would
// drop that log); strErr holds the load's messages. fnBefore and fnAfter run right before and
// after Load; the score's strings are read in the character set named (--charset's names), and a
// container inflates to at most nMaxInflated bytes (0: the program's bound).
struct Loaded {
    int nStatus = -1;
    std::string strErr;
    std::string strLog; // without the byte-order mark
    std::unique_ptr<CNWCFile> pDoc;
};
Loaded LoadDocument(const std::vector<uint8_t>& bytes, const std::string& strDir,
                    const std::function<void()>& fnBefore = {},
                    const std::function<void()>& fnAfter = {}, const std::string& strCharset = "",
                    int64_t nMaxInflated = 0);
// LoadDocument in a temporary folder of its own.
Loaded LoadBytes(const std::vector<uint8_t>& bytes, const std::string& strCharset = "");

// Empty when the file is valid MusicXML 1.0 (DTD, offline); otherwise xmllint's complaint.
std::string ValidateMusicXml(const std::string& strPath);
std::string ValidateMusicXmlText(const std::string& strXml);

// With STAVEPORT_KEEP_XML naming a folder, copies the document there under strName, for the
// checks that run outside the suite (scripts/interop.sh).
void KeepDocument(const std::string& strPath, const std::string& strName);
// The same for a document held in memory.
void KeepText(const std::string& strText, const std::string& strName);

// The lines of strXml between the first line equal to strFrom and the next line equal to strTo
// (both included); empty when not found.
std::vector<std::string> Slice(const std::string& strXml, const std::string& strFrom,
                               const std::string& strTo);

} // namespace ts
