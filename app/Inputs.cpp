#include "app/Inputs.h"

#include "app/ConvertFile.h"
#include "app/Options.h"
#include "output/Messages.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace {

std::string JoinPath(const std::string& strFolder, const std::string& strName) {
    if (strFolder.empty() || strFolder.back() == '/') return strFolder + strName;
    return strFolder + "/" + strName;
}

// The line of a folder that can't be read; it counts as a failed conversion.
std::string FolderFailure(const std::string& strPath, int nErr) {
    return EscapedText(strPath) + " : can't open folder " + SystemErrorText(nErr) + "\n";
}

// A folder argument named as a folder: with its "/" at the end.
std::string FolderName(const std::string& strPath) {
    const std::string strName = EscapedName(strPath);
    return strName.empty() || strName.back() != '/' ? strName + "/" : strName;
}

enum class EntryKind { kOther, kFolder, kRegular };

// What a folder entry is, by the type the listing gives, else by lstat (and stat for a link: a
// link counts as the regular file it points to, never as a folder).
EntryKind KindOf(unsigned char nType, const std::string& strPath) {
    struct stat st;
    if (nType == DT_UNKNOWN) {
        if (lstat(strPath.c_str(), &st) != 0) return EntryKind::kOther;
        nType = static_cast<unsigned char>(IFTODT(st.st_mode));
    }
    switch (nType) {
    case DT_DIR: return EntryKind::kFolder;
    case DT_REG: return EntryKind::kRegular;
    case DT_LNK:
        return stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? EntryKind::kRegular
                                                                      : EntryKind::kOther;
    default: return EntryKind::kOther;
    }
}

// Scores under a folder: entries with the ".nwc" ending that are not folders, by name in byte
// order, a subfolder's scores at the subfolder's place. Links to folders are not followed, so
// no tree is walked twice and no loop is possible. An entry of that name that is no regular file
// (a dangling link, a FIFO, one that can't be looked at) is taken too, so that its conversion
// says why it fails instead of passing it by in silence.
class FolderWalk {
public:
    FolderWalk(const std::string& strRootBytes,
               std::vector<std::pair<std::string, std::string>>& out)
        : m_strRoot(strRootBytes), m_out(out) {}
    void Walk(const std::string& strRel) {
        const std::string strPath = strRel.empty() ? m_strRoot : JoinPath(m_strRoot, strRel);
        DIR* pDir = opendir(strPath.c_str());
        if (!pDir) {
            m_out.emplace_back(std::string(), FolderFailure(strPath, errno));
            return;
        }
        std::vector<std::pair<std::string, unsigned char>> vecEntries;
        while (dirent* pEnt = readdir(pDir)) {
            if (std::strcmp(pEnt->d_name, ".") && std::strcmp(pEnt->d_name, ".."))
                vecEntries.emplace_back(pEnt->d_name, pEnt->d_type);
        }
        closedir(pDir);
        std::sort(vecEntries.begin(), vecEntries.end());
        for (const auto& entry : vecEntries) {
            const std::string& strName = entry.first;
            // Files of other names are passed by without a system call: in a large folder those
            // calls were most of the time before the first conversion could start.
            const bool bNwc = HasNwcEnding(strName);
            if (!bNwc && entry.second != DT_DIR && entry.second != DT_UNKNOWN) continue;
            const std::string strChildRel = strRel.empty() ? strName : JoinPath(strRel, strName);
            const EntryKind kind = KindOf(entry.second, JoinPath(m_strRoot, strChildRel));
            if (kind == EntryKind::kFolder)
                Walk(strChildRel);
            else if (bNwc)
                m_out.emplace_back(strChildRel, std::string());
        }
    }

private:
    const std::string& m_strRoot;
    std::vector<std::pair<std::string, std::string>>& m_out;
};

// One output path per run: a second, different input that would write it is refused.
class OutputClaims {
public:
    // Empty when strInput may write strBase's files; otherwise the refusal lines.
    std::string Claim(const std::string& strInput, const std::string& strBase) {
        const auto it = m_map.find(strBase);
        if (it == m_map.end()) {
            m_map.emplace(strBase, strInput);
            return std::string();
        }
        // Only a second claim asks which files these are, so a large run makes no system call
        // per input here.
        struct stat stNew, stOld;
        // An input that can't be found writes nothing and fails on its own.
        if (stat(strInput.c_str(), &stNew) != 0) return std::string();
        if (stat(it->second.c_str(), &stOld) != 0) {
            it->second = strInput;
            return std::string();
        }
        // The same file named twice is converted twice, as without an output folder.
        if (stOld.st_dev == stNew.st_dev && stOld.st_ino == stNew.st_ino) return std::string();
        const std::string strName = EscapedName(strInput);
        return strName + " : " + EscapedName(strBase + "xml") + " is already the output of " +
               EscapedName(it->second) + ".\n" + strName + " : conversion failed.\n";
    }

private:
    std::map<std::string, std::string> m_map; // an output base and the input that claimed it
};

// 0 for a folder, -1 for anything else that is there, else the system's reason.
int FolderState(const std::string& strPath) {
    struct stat st;
    if (stat(strPath.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : -1;
}

} // namespace

bool HasNwcEnding(const std::string& strName) {
    if (strName.size() < 4) return false;
    std::string strEnd = strName.substr(strName.size() - 4);
    for (char& c : strEnd) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return strEnd == ".nwc";
}

std::vector<BatchItem> CollectInputs(const Options& opts) {
    std::vector<BatchItem> vecItems;
    OutputClaims claims;
    auto add = [&](const std::string& strInput, const std::string& strOutRel) {
        BatchItem item;
        item.strInput = strInput;
        if (opts.bOutputDir) {
            item.strBase = JoinPath(opts.strOutputDir, BaseOfInput(strOutRel));
            item.strRefusal = claims.Claim(strInput, item.strBase);
        } else {
            item.strBase = BaseOfInput(strInput);
        }
        vecItems.push_back(std::move(item));
    };
    for (const std::string& strParam : opts.vecParams) {
        auto refuse = [&](const std::string& strLine) {
            BatchItem item;
            item.strInput = strParam;
            item.strRefusal = strLine;
            vecItems.push_back(std::move(item));
        };
        auto skip = [&](const std::string& strLine) {
            refuse(FolderName(strParam) + " : " + strLine + "\n");
            vecItems.back().bSkipped = true;
        };
        const bool bNwc = HasNwcEnding(strParam);
        // Without -r only a folder is looked at: any other argument is a score or passed by.
        const int nFolder = opts.bRecursive || !bNwc ? FolderState(strParam) : -1;
        if (nFolder == 0 && !opts.bRecursive) {
            skip("a folder; add -r to convert the scores in it");
            continue;
        }
        if (nFolder == 0) {
            std::vector<std::pair<std::string, std::string>> vecFound;
            FolderWalk(strParam, vecFound).Walk(std::string());
            if (vecFound.empty()) skip("no .nwc file in this folder");
            for (const auto& found : vecFound) {
                if (!found.second.empty())
                    refuse(found.second);
                else
                    add(JoinPath(strParam, found.first), found.first);
            }
            continue;
        }
        // With -r, any argument that is not a score's name is meant as a folder.
        if (opts.bRecursive && nFolder > 0 && !bNwc) refuse(FolderFailure(strParam, nFolder));
        if (!bNwc) continue;
        const size_t nSlash = strParam.rfind('/');
        add(strParam, nSlash == std::string::npos ? strParam : strParam.substr(nSlash + 1));
    }
    return vecItems;
}
