// Writes the bundled demo score, compressed (the default) or plain, in the 2.01 format.
// Usage: make_demo [--plain] OUTPUT.nwc

#include "DemoScore.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    const bool bPlain = argc == 3 && std::strcmp(argv[1], "--plain") == 0;
    if (argc != 2 && !bPlain) {
        std::fprintf(stderr, "usage: make_demo [--plain] OUTPUT.nwc\n");
        return 2;
    }
    try {
        const sb::Bytes bytes = demo::MorningSong().Build();
        sb::WriteFile(argv[argc - 1], bPlain ? bytes : sb::Compress(bytes));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
