#pragma once
// Temporary files and their names: random names, the names a stop signal removes, and the
// program's scratch files.

#include <cstddef>
#include <string>

constexpr size_t kNoTempSlot = static_cast<size_t>(-1);

// How many names a creation tries before it gives up, and the characters names are made of.
constexpr int kNameTries = 100;
constexpr char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Eight random letters and digits.
std::string RandomChars();

// strName in the folder strDir (empty: the working folder).
std::string InFolder(const std::string& strDir, const char* szName);

// Gives a temporary name to the handler of a stop signal, which removes it: the slot to give
// back with UnregisterTempName once the name is gone or holds a file that was put in place.
// Registered before the name exists, inside a NamingSection.
size_t RegisterTempName(const std::string& strName);
void UnregisterTempName(size_t nSlot);

// Held while a thread gives files temporary names or moves them to their final names. A stop
// signal is not taken by this thread meanwhile, and its handler waits until every section has
// ended, so that it knows every name to remove and never ends the program in the middle of
// putting files in place. Once a stop signal has come, no section begins.
class NamingSection {
public:
    NamingSection();
    ~NamingSection();
    NamingSection(const NamingSection&) = delete;
    NamingSection& operator=(const NamingSection&) = delete;
};

// A private file in strDir (readable and writable through its descriptor only, mode 0600)
// without a name: made so where the file system can, else created under strDir + "/" +
// szPrefix + eight random characters and unlinked at once, its name known to the stop
// handler while it exists. The descriptor, or -1 with errno set.
int CreateScratchFile(const std::string& strDir, const char* szPrefix);

// Makes Ctrl-C, kill and a closed terminal remove the temporary files that have a name at that
// moment before the program ends by the signal as usual.
void RemoveTemporaryOutputsOnStop();
