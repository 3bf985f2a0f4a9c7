// In-process timings of the two halves of a conversion, on the scores of make_bench_scores:
// reading a score into the model (plain and compressed), releasing the model, and writing the
// MusicXML of a model that has been read once.
// Usage: StaveportBench [--benchmark_... options] LARGE.nwc [LARGE_Z.nwc [CHORDS.nwc]]
// The MusicXML goes to LARGE.bench.xml beside the input and is removed at the end.

#include "app/OutputFileSink.h"
#include "app/ScoreFile.h"
#include "model/NWCFile.h"
#include "model/Staff.h"
#include "musicxml/XMLSaver.h"
#include "output/OutputFile.h"
#include "reader/CharsetDecoder.h"
#include "reader/InputStream.h"
#include "reader/LogFile.h"
#include "reader/MessageLines.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

namespace {

long CountObjects(const CNWCFile& file) {
    long n = 0;
    for (const auto& pStaff : file.vecStaves) n += static_cast<long>(pStaff->vecObjs.size());
    return n;
}

long FileSize(const std::string& strPath) {
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Reads a score the way the program does without --log: its bytes, then the model, the log
// discarded.
std::unique_ptr<CNWCFile> ReadScore(const std::string& strPath, int& nStatus) {
    auto pFile = std::make_unique<CNWCFile>();
    ScoreFile score;
    if (score.Read(strPath) != 0) {
        nStatus = -1;
        return pFile;
    }
    const CCharsetDecoder decoder("");
    CMessageLines messages;
    CInputStream in(score.Bytes(), score.Size(), decoder, messages);
    CLogFile log;
    nStatus = static_cast<int>(pFile->Load(in, log));
    return pFile;
}

void BM_Read(benchmark::State& state, const std::string& strPath) {
    long nObjects = 0;
    for (auto _ : state) {
        int nStatus = 0;
        std::unique_ptr<CNWCFile> pFile = ReadScore(strPath, nStatus);
        state.PauseTiming();
        if (nStatus != 0) {
            state.SkipWithError("reading the score failed");
            break;
        }
        nObjects = CountObjects(*pFile);
        pFile.reset(); // releasing the model is timed by BM_Release
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nObjects);
    state.SetBytesProcessed(state.iterations() * FileSize(strPath));
    state.counters["objects"] = static_cast<double>(nObjects);
}

void BM_Release(benchmark::State& state, const std::string& strPath) {
    long nObjects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int nStatus = 0;
        std::unique_ptr<CNWCFile> pFile = ReadScore(strPath, nStatus);
        if (nStatus != 0) {
            state.SkipWithError("reading the score failed");
            break;
        }
        nObjects = CountObjects(*pFile);
        state.ResumeTiming();
        pFile.reset();
    }
    state.SetItemsProcessed(state.iterations() * nObjects);
}

void BM_Write(benchmark::State& state, const std::string& strPath) {
    int nStatus = 0;
    const std::unique_ptr<CNWCFile> pFile = ReadScore(strPath, nStatus);
    if (nStatus != 0) {
        state.SkipWithError("reading the score failed");
        return;
    }
    const std::string strOut = strPath + ".bench.xml";
    for (auto _ : state) {
        // Through the output file and the sink of a conversion, as the program writes it.
        COutputFile out;
        bool bSaved = false, bWritten = false;
        {
            OutputFileSink sink(out, strOut);
            XMLSaver saver;
            bSaved = saver.Save("2000-01-01", sink, *pFile, 0x0100);
            bWritten = sink.Finish();
        }
        if (!bSaved || !bWritten || !out.Finish() || !out.Commit()) {
            state.SkipWithError("writing the MusicXML failed");
            break;
        }
    }
    const long nBytes = FileSize(strOut);
    std::remove(strOut.c_str());
    state.SetItemsProcessed(state.iterations() * CountObjects(*pFile));
    state.SetBytesProcessed(state.iterations() * nBytes);
    state.counters["output_MB"] = static_cast<double>(nBytes) / 1e6;
}

void Register(const char* szName, void (*pBench)(benchmark::State&, const std::string&),
              const std::string& strPath) {
    benchmark::RegisterBenchmark(szName, pBench, strPath)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: StaveportBench [--benchmark_... options] LARGE.nwc "
                             "[LARGE_Z.nwc [CHORDS.nwc]]\n");
        return 2;
    }
    std::setlocale(LC_ALL, "");

    const std::string strPlain = argv[1];
    Register("Read/plain", BM_Read, strPlain);
    if (argc >= 3) Register("Read/compressed", BM_Read, argv[2]);
    if (argc >= 4) Register("Read/chords", BM_Read, argv[3]);
    Register("Release", BM_Release, strPlain);
    if (argc >= 4) Register("Release/chords", BM_Release, argv[3]);
    Register("Write", BM_Write, strPlain);
    if (argc >= 4) Register("Write/chords", BM_Write, argv[3]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
