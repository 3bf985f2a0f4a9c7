// Writes the seed corpus of the fuzzer: one file per sample score into the given folder.
// Usage: make_seeds FOLDER

#include "fuzz/SeedScores.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    try {
        int nCount = 0;
        for (const seeds::Sample& sample : seeds::All()) {
            sb::WriteFile(std::string(argv[1]) + "/" + sample.strName + ".nwc", sample.bytes);
            ++nCount;
        }
        std::printf("%d seeds written to %s\n", nCount, argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
