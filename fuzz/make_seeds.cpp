// Writes the seed corpus of the fuzzer: one file per sample score into the given folder. With
// --floods it writes instead the scores that measure the memory budget: floods of tiny texts and
// of long texts, the largest of each that still converts and one past the budget (flood-256 is
// the compressed score of 64 MiB of tiny texts).
// Usage: make_seeds [--floods] FOLDER

#include "fuzz/SeedScores.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    const bool bFloods = argc == 3 && std::strcmp(argv[1], "--floods") == 0;
    if (argc != 2 && !bFloods) {
        std::fprintf(stderr, "usage: make_seeds [--floods] FOLDER\n");
        return 2;
    }
    const std::string strFolder = argv[argc - 1];
    try {
        std::vector<seeds::Sample> vecSamples;
        if (bFloods) {
            vecSamples.push_back({"song", seeds::Song(sb::V200).Build()});
            vecSamples.push_back({"flood-52", sb::Compress(seeds::TextFlood(52).Plain())});
            vecSamples.push_back({"flood-256", sb::Compress(seeds::TextFlood(256).Plain())});
            vecSamples.push_back({"texts-1000", sb::Compress(seeds::LongTexts(1000))});
            // Plain: compressed, it would pass the bound on inflated data first.
            vecSamples.push_back({"texts-1100", seeds::LongTexts(1100)});
        } else {
            vecSamples = seeds::All();
        }
        for (const seeds::Sample& sample : vecSamples)
            sb::WriteFile(strFolder + "/" + sample.strName + ".nwc", sample.bytes);
        std::printf("%zu %s written to %s\n", vecSamples.size(), bFloods ? "floods" : "seeds",
                    strFolder.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
