// Scores cut off at every length: every conversion that fails says why, and a read that came up
// short names the offset where it began.

#include "DemoScore.h"
#include "ScoreBuilder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using sb::Bytes;

// The longest read that can come up short at once: the 2.00 staff header record.
constexpr size_t kLongestRead = 41;

// A small score of the version with what every silent failure point needs: lyrics (the two
// words after the staff record), the 1.70 font peek and the optional 0xFF of 2.00 and 2.01.
Bytes LyricScore(uint16_t nVersion) {
    sb::Score score(nVersion);
    score.Title("Cut");
    score.AddStaff("Voice")
        .Lyrics({"la", "la"})
        .Clef(0)
        .Time(4, 2)
        .Note(sb::Note::Half())
        .Note(sb::Note::Half(2))
        .Bar();
    return score.Build();
}

struct Outcome {
    std::vector<std::string> vecReasons; // the lines before the outcome line
    bool bFailed = false;
};

// The outcome line's input name, or empty for any other line.
std::string OutcomeInput(const std::string& strLine, bool& bFailed) {
    const std::string strFailed = " : conversion failed.";
    if (ts::EndsWith(strLine, strFailed)) {
        bFailed = true;
        return strLine.substr(0, strLine.size() - strFailed.size());
    }
    const size_t nSaved = strLine.find(" : conversion saved to ");
    bFailed = false;
    return nSaved == std::string::npos ? std::string() : strLine.substr(0, nSaved);
}

TEST(Truncation, EveryFailedCutSaysWhy) {
    ts::TempDir dir;
    const Bytes demo = demo::MorningSong().Build();
    struct Set {
        std::string strFolder;
        Bytes bytes;
        bool bPlain; // offsets in messages are offsets of these bytes
    };
    std::vector<Set> sets = {{"demo", demo, true}, {"demo-compressed", sb::Compress(demo), false}};
    for (uint16_t nVersion : sb::kVersions)
        sets.push_back({"v" + std::to_string(nVersion), LyricScore(nVersion), true});
    size_t nCuts = 0;
    for (const Set& set : sets) {
        mkdir(dir.File(set.strFolder).c_str(), 0755);
        for (size_t nLength = 0; nLength < set.bytes.size(); ++nLength, ++nCuts) {
            char szName[32];
            std::snprintf(szName, sizeof szName, "/%05zu.nwc", nLength);
            ts::WriteFile(dir.File(set.strFolder + szName),
                          Bytes(set.bytes.begin(), set.bytes.begin() + nLength));
        }
    }

    // One run over all cuts; its lines come input by input.
    std::vector<std::string> vecArgs = {"-r", "-j", "0"};
    for (const Set& set : sets) vecArgs.push_back(set.strFolder);
    const ts::RunResult run = ts::RunProgram(vecArgs, dir.Path());
    EXPECT_EQ(run.nStatus, 0);
    EXPECT_EQ(run.strOut, "");

    std::vector<std::string> vecBlock;
    size_t nOutcomes = 0, nFailed = 0;
    for (const std::string& strLine : ts::Lines(run.strErr)) {
        bool bFailed = false;
        const std::string strInput = OutcomeInput(strLine, bFailed);
        if (strInput.empty()) {
            vecBlock.push_back(strLine);
            continue;
        }
        SCOPED_TRACE(strInput);
        ++nOutcomes;
        if (bFailed) {
            ++nFailed;
            EXPECT_FALSE(vecBlock.empty()) << "a failure without a reason";
        }
        const size_t nLength = std::strtoul(strInput.c_str() + strInput.find('/') + 1, nullptr, 10);
        const bool bPlain = strInput.compare(0, 16, "demo-compressed/") != 0;
        const std::string strEnd = "unexpected end of file, at file offset=";
        for (const std::string& strReason : vecBlock) {
            if (strReason.compare(0, strEnd.size(), strEnd) != 0 || !bPlain) continue;
            const size_t nAt = std::strtoul(strReason.c_str() + strEnd.size(), nullptr, 16);
            EXPECT_LE(nAt, nLength) << strReason;
            EXPECT_GE(nAt + kLongestRead, nLength) << strReason;
        }
        vecBlock.clear();
    }
    EXPECT_TRUE(vecBlock.empty());
    EXPECT_EQ(nOutcomes, nCuts);
    EXPECT_GT(nFailed, nCuts / 2);
}

} // namespace
