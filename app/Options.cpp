/*
 * Turns the argument bytes into Options in two stages: a walk over the arguments sorts out the
 * parameters and collects the recognised options with their values, then the collection is read
 * back by long name. One table serves the lookups and the usage text, but a new row has no effect
 * on a run until the end of the parse asks for its long name. The first fault ends the walk, as
 * does the help switch; the version waits for a walk without faults. The result is complete only
 * on a true return.
 */
#include "app/Options.h"

#include "output/Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#ifndef STAVEPORT_VERSION
#error "STAVEPORT_VERSION comes from the build's project version"
#endif

namespace {

enum class Kind { kSwitch, kOption, kParam, kEnd };

struct Entry {
    Kind kind;
    const char* szShort; // nullptr: none
    const char* szLong;
    const char* szDescription;
    bool bNumber = false;
    bool bHelp = false;
};

// Lookups and usage text run until kEnd, which must therefore stay last, and the usage lists the
// rows in this order. The kParam row has no long name, so code that reads szLong has to pass over
// it first.
const Entry kCmdLineDesc[] = {
    {Kind::kSwitch, "h", "help", "show this help text and convert nothing", false, true},
    {Kind::kSwitch, nullptr, "version", "show the program's version and convert nothing"},
    {Kind::kSwitch, "l", "log", "also write a log of what was read (file.txt)"},
    {Kind::kOption, nullptr, "charset",
     "character set of the score's texts (default: the system's)"},
    {Kind::kOption, "o", "output-dir",
     "write the MusicXML files (and logs) into this folder, made if missing"},
    {Kind::kSwitch, "r", "recursive",
     "convert the .nwc files in folder arguments and their subfolders"},
    {Kind::kOption, "j", "jobs",
     "run up to this many conversions at once (0: one per CPU; default 1)", true},
    {Kind::kSwitch, nullptr, "strict", "exit status 1 when any conversion failed"},
    {Kind::kSwitch, nullptr, "notes",
     "before each saved score's outcome line, what to check in it"},
    {Kind::kParam, nullptr, nullptr, "file.nwc|folder"},
    {Kind::kEnd, nullptr, nullptr, nullptr},
};

// What an option's value is, in the usage text.
const char* ValueName(const Entry& entry) {
    const std::string strLong = entry.szLong;
    if (strLong == "charset") return "name";
    if (strLong == "output-dir") return "folder";
    return entry.bNumber ? "N" : "value";
}

const char kBanner[] =
    "staveport " STAVEPORT_VERSION ", written by the staveport developers; free to use.\n"
    "Converts score files (.nwc) of versions 1.30 to 2.01 into MusicXML files (.xml).\n";

const char kExamples[] =
    "\nExamples:\n"
    "  staveport Song.nwc                  writes Song.xml beside Song.nwc\n"
    "  staveport -r -o out -j 0 library/   converts the tree library/ into out/, one\n"
    "                                      conversion per CPU\n"
    "  staveport --strict *.nwc            exit status 1 if any conversion failed\n"
    "  staveport -- -odd.nwc               a file whose name begins with -\n"
    "\nExit status: 0 done, 1 a conversion failed (--strict), 255 usage/write error.\n"
    "See `man staveport`.\n";

// The usage line and one line per option, from the table, aligned with spaces.
std::string UsageText() {
    std::string strLine = "Usage: staveport";
    std::vector<std::pair<std::string, std::string>> vecOptions;
    for (const Entry* p = kCmdLineDesc; p->kind != Kind::kEnd; ++p) {
        if (p->kind == Kind::kParam) {
            strLine += std::string(" ") + p->szDescription + "...";
            continue;
        }
        const std::string strValue =
            p->kind == Kind::kOption ? std::string(" <") + ValueName(*p) + ">" : "";
        const std::string strShort = p->szShort ? std::string("-") + p->szShort : "";
        const std::string strLong = std::string("--") + p->szLong;
        strLine += " [" + (strShort.empty() ? strLong : strShort) + strValue + "]";
        vecOptions.emplace_back((strShort.empty() ? "    " : strShort + ", ") + strLong + strValue,
                                p->szDescription);
    }
    // The widest left column sets where the descriptions start: "-o, --output-dir <folder>" has 25
    // characters, so "-h, --help" with its 10 is followed by 25 - 10 + 2 = 17 spaces.
    size_t nWidth = 0;
    for (const auto& option : vecOptions) nWidth = std::max(nWidth, option.first.size());
    std::string strText = kBanner + ("\n" + strLine + "\n\n");
    for (const auto& option : vecOptions)
        strText += "  " + option.first + std::string(nWidth - option.first.size() + 2, ' ') +
                   option.second + "\n";
    return strText + kExamples;
}

// An argument's characters as the options are parsed: UTF-8 characters, each byte that is none
// a character of its own that no option name takes.
struct Char {
    uint32_t c;  // the code point; 0 for a byte that is no character
    size_t nAt;  // its first byte
    size_t nLen; // its bytes
};

// Splits without ever failing: the entries cover the string's bytes in order and without gaps, so
// a position among them can be turned back into a byte offset.
std::vector<Char> CharsOf(const std::string& str) {
    std::vector<Char> vec;
    for (size_t i = 0; i < str.size();) {
        const auto bt = static_cast<uint8_t>(str[i]);
        // The lead byte tells how many bytes follow; 9 marks a continuation byte (0x80 to 0xBF),
        // which can't start a character.
        size_t nMore = bt < 0x80 ? 0 : bt >= 0xF0 ? 3 : bt >= 0xE0 ? 2 : bt >= 0xC0 ? 1 : 9;
        // The mask keeps the lead byte's payload: 0xC3 0xA9 gives 0xC3 & 0x1F = 3, then (3 << 6) |
        // 0x29 = 0xE9.
        uint32_t c = bt < 0x80 ? bt : bt & (0x3F >> nMore);
        // The length test comes before the loop reads on, so a character cut off at the end of the
        // string is refused without reading past it.
        bool bOk = nMore != 9 && bt < 0xF8 && i + nMore < str.size();
        for (size_t k = 1; bOk && k <= nMore; ++k) {
            const auto btNext = static_cast<uint8_t>(str[i + k]);
            bOk = (btNext & 0xC0) == 0x80;
            c = (c << 6) | (btNext & 0x3F);
        }
        // The least code point for each length: a longer form than needed is refused, as 0xC0
        // 0x80, which would decode to 0. The table is read only while bOk holds, since an nMore of
        // 9 lies outside it.
        constexpr uint32_t kMinOf[] = {0, 0x80, 0x800, 0x10000};
        if (bOk && (c < kMinOf[nMore] || c > 0x10FFFF)) bOk = false;
        if (!bOk) {
            vec.push_back({0, i, 1});
            ++i;
            continue;
        }
        vec.push_back({c, i, nMore + 1});
        i += nMore + 1;
    }
    return vec;
}

// Letters and digits in the locale, as option names take them.
bool IsAlnum(uint32_t c) {
    return c != 0 && std::iswalnum(static_cast<wint_t>(c));
}

bool IsNameChar(uint32_t c, bool bLong) {
    return IsAlnum(c) || c == '_' || c == '?' || (bLong && c == '-');
}

// The option name that starts at character i: its characters up to the first that no name takes.
size_t NameEnd(const std::vector<Char>& chars, size_t i, bool bLong) {
    while (i < chars.size() && IsNameChar(chars[i].c, bLong)) ++i;
    return i;
}

// Positions count characters, not bytes; one past the last character stands for the end of the
// string. nFrom must not lie after nTo, or the length would wrap around.
std::string Slice(const std::string& str, const std::vector<Char>& chars, size_t nFrom,
                  size_t nTo) {
    const size_t nBegin = nFrom < chars.size() ? chars[nFrom].nAt : str.size();
    const size_t nEnd = nTo < chars.size() ? chars[nTo].nAt : str.size();
    return str.substr(nBegin, nEnd - nBegin);
}

bool StartsWith(const std::string& str, const std::string& strStart) {
    return str.compare(0, strStart.size(), strStart) == 0;
}

// An unknown option is named by the argument as typed (up to its "="), found again by the start
// the parser took as its name ("--output.dir" starts "--output", "-." starts "-").
std::string TypedOption(const std::string& strStart, const std::vector<std::string>& vecArgs) {
    const bool bLong = StartsWith(strStart, "--");
    // Starts after the program's name. A switch split off a group, as the "-x" of "-rx", may start
    // no typed argument; the loop then finds nothing and strStart itself is the name.
    for (size_t i = 1; i < vecArgs.size(); ++i) {
        const std::string& strArg = vecArgs[i];
        if (strArg == "--") break;
        if (!StartsWith(strArg, strStart) || (!bLong && StartsWith(strArg, "--"))) continue;
        const std::string strRest = strArg.substr(strStart.size());
        if (strRest.empty() || (bLong && strRest[0] == '=')) return strStart;
        const std::vector<Char> chars = CharsOf(strRest);
        const uint32_t c = chars[0].c;
        // A name character here means the parser would have read a longer name from this argument,
        // so it is not the one sought: for an unknown "--foo", "--foobar" is passed over.
        if (IsAlnum(c) || c == '_' || c == '-' || c == '?') continue;
        // Without a "=" find gives npos, and substr then takes the whole argument. A short option
        // gets just one more character, with all its bytes.
        return bLong ? strArg.substr(0, strArg.find('='))
                     : strStart + strRest.substr(0, chars[0].nLen);
    }
    return strStart;
}

// The name of a typed option may hold any bytes: escaped as every name of a message.
bool Fault(const std::string& strFault, int& nExit) {
    ErrPrintf("staveport: %s\nTry 'staveport --help'.\n", EscapedName(strFault).c_str());
    // An exit status keeps the low eight bits, so -1 is the 255 of the help text. The false is for
    // callers to return in turn.
    nExit = -1;
    return false;
}

// An option in a message: its name with its dashes.
std::string Dashed(const std::string& strName, bool bLong) {
    return (bLong ? "--" : "-") + strName;
}

// The value of a number option: the whole of it a decimal number (white space and a sign
// before it allowed) that a long holds.
bool ToLong(const std::string& str, long& n) {
    // strtol doesn't clear errno on success, so an ERANGE left from earlier would refuse a good
    // number.
    errno = 0;
    char* pEnd = nullptr;
    const long nValue = std::strtol(str.c_str(), &pEnd, 10);
    // No digits at all, a value out of range and trailing characters ("4x") each fail, and n then
    // keeps its old value.
    if (pEnd == str.c_str() || errno == ERANGE || *pEnd != '\0') return false;
    n = nValue;
    return true;
}

const Entry* FindShort(const std::string& strName) {
    for (const Entry* p = kCmdLineDesc; p->kind != Kind::kEnd; ++p)
        if (p->kind != Kind::kParam && p->szShort && strName == p->szShort) return p;
    return nullptr;
}

const Entry* FindLong(const std::string& strName) {
    for (const Entry* p = kCmdLineDesc; p->kind != Kind::kEnd; ++p)
        if (p->kind != Kind::kParam && strName == p->szLong) return p;
    return nullptr;
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& vecArgv, Options& opts, int& nExit) {
    // Short switches go together ("-rl"); an option takes its value from the rest of its
    // argument (after an optional "=" or ":") or from the next argument; after "--" everything
    // is a parameter.
    std::vector<std::string> vecArgs = vecArgv;
    std::vector<std::pair<const Entry*, std::string>> vecFound;
    bool bMaybeOption = true;
    for (size_t n = 1; n < vecArgs.size(); ++n) {
        // A copy, not a reference: the insert further down may move the vector's strings while
        // this one is still in use.
        const std::string strArg = vecArgs[n];
        if (strArg == "--") {
            bMaybeOption = false;
            continue;
        }
        if (!bMaybeOption || strArg.size() < 2 || strArg[0] != '-') {
            opts.vecParams.push_back(strArg);
            continue;
        }
        const std::vector<Char> chars = CharsOf(strArg);
        const bool bLong = strArg.size() >= 3 && strArg[1] == '-';
        const size_t nNameFrom = bLong ? 2 : 1;
        size_t nNameTo = NameEnd(chars, nNameFrom, bLong);
        std::string strName = Slice(strArg, chars, nNameFrom, nNameTo);
        const Entry* pEntry = nullptr;
        size_t nArgEnd = chars.size();
        if (bLong) {
            pEntry = FindLong(strName);
            if (!pEntry) {
                if (!strName.empty() && strName.back() == '-') {
                    const std::string strShorter = strName.substr(0, strName.size() - 1);
                    if (FindLong(strShorter))
                        return Fault("option '" + Dashed(strShorter, true) + "' can't be negated",
                                     nExit);
                }
                return Fault("unknown option '" + TypedOption("--" + strName, vecArgv) + "'",
                             nExit);
            }
        } else {
            // The longest start of the name that is an option.
            size_t nLen = nNameTo - nNameFrom;
            // nLen is decremented after the matching pass too, hence the ++ below. For "-j4" the
            // name is "j4": the pass with length 2 finds nothing, the one with length 1 finds "j"
            // and leaves nLen at 0, which is put back to 1.
            for (; nLen > 0 && !pEntry; --nLen)
                pEntry = FindShort(Slice(strArg, chars, nNameFrom, nNameFrom + nLen));
            if (!pEntry)
                return Fault("unknown option '" + TypedOption("-" + strName, vecArgv) + "'", nExit);
            ++nLen;
            if (nNameFrom + nLen != nNameTo) {
                nNameTo = nNameFrom + nLen;
                strName = Slice(strArg, chars, nNameFrom, nNameTo);
                // The rest of the argument is more switches.
                if (pEntry->kind == Kind::kSwitch) {
                    // Placed right after the current argument, the rest is parsed next: "-rj4" is
                    // handled as "-r" and then "-j4".
                    vecArgs.insert(vecArgs.begin() + static_cast<std::ptrdiff_t>(n) + 1,
                                   "-" + Slice(strArg, chars, nNameTo, chars.size()));
                    nArgEnd = nNameTo;
                }
            }
        }
        const std::string strAfter = Slice(strArg, chars, nNameTo, nArgEnd);
        if (pEntry->kind == Kind::kSwitch) {
            if (!strAfter.empty())
                return Fault("unexpected characters following option '" + Dashed(strName, bLong) +
                                 "'",
                             nExit);
            if (pEntry->bHelp) {
                const std::string strUsage = UsageText();
                std::fwrite(strUsage.data(), 1, strUsage.size(), stdout);
                nExit = 0;
                return false;
            }
            vecFound.emplace_back(pEntry, std::string());
            continue;
        }
        std::string strValue;
        if (strAfter.empty()) {
            // Moving n on keeps the value from being parsed itself, so it may start with a dash:
            // "-o -r" names a folder "-r".
            if (++n == vecArgs.size())
                return Fault("option '" + Dashed(strName, bLong) + "' requires a value", nExit);
            strValue = vecArgs[n];
        } else {
            // Only one sign is dropped: "-j4", "-j=4" and "--jobs:4" all give "4", while "-o==x"
            // gives "=x".
            strValue = strAfter[0] == '=' || strAfter[0] == ':' ? strAfter.substr(1) : strAfter;
        }
        long nValue = 0;
        if (pEntry->bNumber && !ToLong(strValue, nValue))
            return Fault("'" + strValue + "' is not a correct numeric value for option '" +
                             Dashed(strName, bLong) + "'",
                         nExit);
        vecFound.emplace_back(pEntry, strValue);
    }
    // Runs to the end so that the last of repeated options wins: "-j 2 -j 4" gives 4. *pValue is
    // left alone when the option is absent, which keeps the defaults.
    auto found = [&vecFound](const char* szLong, std::string* pValue = nullptr) {
        bool bFound = false;
        for (const auto& f : vecFound) {
            if (std::string(f.first->szLong) != szLong) continue;
            bFound = true;
            if (pValue) *pValue = f.second;
        }
        return bFound;
    };
    if (found("version")) {
        std::fputs("staveport " STAVEPORT_VERSION "\n", stdout);
        nExit = 0;
        return false;
    }
    opts.bWriteLog = found("log");
    opts.bCharset = found("charset", &opts.strCharset);
    opts.bOutputDir = found("output-dir", &opts.strOutputDir);
    opts.bRecursive = found("recursive");
    std::string strJobs;
    // The walk has already accepted each number, so the result needs no test.
    if (found("jobs", &strJobs)) ToLong(strJobs, opts.nJobs);
    opts.bStrict = found("strict");
    opts.bNotes = found("notes");
    // Values the parser takes but a run can't use: faults of the command line all the same.
    if (opts.vecParams.empty()) return Fault("no file.nwc or folder given", nExit);
    if (opts.nJobs < 0)
        return Fault("the number of jobs must be 0 or more, not " + std::to_string(opts.nJobs),
                     nExit);
    // An empty value gets here from "-o=" or from an empty argument after "-o".
    if (opts.bOutputDir && opts.strOutputDir.empty())
        return Fault("the output folder name is empty", nExit);
    return true;
}
