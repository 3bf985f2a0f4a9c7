#include "app/Inputs.h"

#include "app/ConvertFile.h"
#include "app/Options.h"
#include "reader/LogFile.h"

#include <wx/strconv.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace {

bool HasNwcEndingBytes(const std::string& strName) {
    if (strName.size() < 4) return false;
    std::string strEnd = strName.substr(strName.size() - 4);
    for (char& c : strEnd) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return strEnd == ".nwc";
}

std::string JoinPath(const std::string& strFolder, const std::string& strName) {
    if (strFolder.empty() || strFolder.back() == '/') return strFolder + strName;
    return strFolder + "/" + strName;
}

wxString JoinPath(const wxString& strFolder, const wxString& strName) {
    if (strFolder.empty() || strFolder.Last() == '/') return strFolder + strName;
    return strFolder + "/" + strName;
}

// Scores under a folder: regular files (or links to them) with the ".nwc" ending, by name in
// byte order, a subfolder's scores at the subfolder's place. Links to folders are not followed,
// so no tree is walked twice and no loop is possible.
class FolderWalk {
public:
    FolderWalk(const std::string& strRootBytes, std::vector<std::pair<wxString, std::string>>& out)
        : m_strRoot(strRootBytes), m_out(out) {}
    void Walk(const std::string& strRel) {
        const std::string strPath = strRel.empty() ? m_strRoot : JoinPath(m_strRoot, strRel);
        DIR* pDir = opendir(strPath.c_str());
        if (!pDir) {
            m_out.emplace_back(wxString(), "can't open folder '" + EscapedName(strPath) + "' " +
                                               SystemErrorText(errno) + "\n");
            return;
        }
        std::vector<std::string> vecNames;
        while (dirent* pEnt = readdir(pDir)) {
            if (std::strcmp(pEnt->d_name, ".") && std::strcmp(pEnt->d_name, ".."))
                vecNames.push_back(pEnt->d_name);
        }
        closedir(pDir);
        std::sort(vecNames.begin(), vecNames.end());
        for (const std::string& strName : vecNames) {
            const std::string strChildRel = strRel.empty() ? strName : JoinPath(strRel, strName);
            const std::string strChild = JoinPath(m_strRoot, strChildRel);
            struct stat st;
            if (lstat(strChild.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                Walk(strChildRel);
                continue;
            }
            if (S_ISLNK(st.st_mode) && stat(strChild.c_str(), &st) != 0) continue;
            if (S_ISREG(st.st_mode) && HasNwcEndingBytes(strName))
                m_out.emplace_back(ArgToString(strChildRel.c_str()), std::string());
        }
    }

private:
    const std::string& m_strRoot;
    std::vector<std::pair<wxString, std::string>>& m_out;
};

// One output path per run: a second, different input that would write it is refused.
class OutputClaims {
public:
    // Empty when strInput may write strBase's files; otherwise the refusal lines.
    std::string Claim(const wxString& strInput, const wxString& strBase) {
        struct stat st;
        // An input that can't be found writes nothing and fails on its own.
        if (stat(strInput.fn_str(), &st) != 0) return std::string();
        const auto it = m_map.find(strBase);
        if (it == m_map.end()) {
            m_map.emplace(strBase, Claimant{st.st_dev, st.st_ino, strInput});
            return std::string();
        }
        // The same file named twice is converted twice, as without an output folder.
        if (it->second.dev == st.st_dev && it->second.ino == st.st_ino) return std::string();
        const std::string strName = EscapedName(strInput);
        return strName + " : " + EscapedName(strBase + "xml") + " is already the output of " +
               EscapedName(it->second.strInput) + ".\n" + strName + " : conversion failed.\n";
    }

private:
    struct Claimant {
        dev_t dev;
        ino_t ino;
        wxString strInput;
    };
    std::map<wxString, Claimant> m_map;
};

bool IsFolder(const std::string& strPath) {
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

wxMBConv& FileNameConv() {
    static wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conv;
}

wxString ArgToString(const char* szArg) {
    return wxString(szArg, FileNameConv());
}

bool HasNwcEnding(const wxString& strName) {
    const wxString strEnd = strName.length() < 4 ? strName : strName.Right(4);
    return strEnd.Lower() == ".nwc";
}

std::vector<BatchItem> CollectInputs(const Options& opts) {
    std::vector<BatchItem> vecItems;
    OutputClaims claims;
    auto add = [&](const wxString& strInput, const wxString& strOutRel) {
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
    for (const wxString& strParam : opts.vecParams) {
        // The argument's own bytes: the file-name converter keeps even those that are not UTF-8.
        const std::string strBytes(strParam.fn_str());
        if (opts.bRecursive && IsFolder(strBytes)) {
            std::vector<std::pair<wxString, std::string>> vecFound;
            FolderWalk(strBytes, vecFound).Walk(std::string());
            for (const auto& found : vecFound) {
                if (!found.second.empty()) {
                    BatchItem item;
                    item.strInput = strParam;
                    item.strRefusal = found.second;
                    vecItems.push_back(std::move(item));
                    continue;
                }
                add(JoinPath(strParam, found.first), found.first);
            }
            continue;
        }
        if (!HasNwcEnding(strParam)) continue;
        const int nSlash = strParam.Find('/', true);
        add(strParam, nSlash == wxNOT_FOUND ? strParam : strParam.Mid(nSlash + 1));
    }
    return vecItems;
}
