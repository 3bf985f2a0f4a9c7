// The demo score under examples/: the committed files are what the demo builder writes, and the
// program turns them into the piece the README describes.

#include "DemoScore.h"
#include "TestSupport.h"
#include "XmlTestHelpers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Checks the committed demo scores in two ways: first as bytes against a freshly built score, then
// by the result of converting them. The plain file has to equal the builder's output, and the
// compressed one has to be the bare container header followed by a zlib stream that unpacks to the
// same bytes. The second test runs the program on copies of both files and counts chosen lines in
// the XML. Both tests read from the directory in kExamples, a path compiled in through
// STAVEPORT_EXAMPLES.
const std::string kExamples = STAVEPORT_EXAMPLES;

sb::Bytes ReadBytes(const std::string& strPath) {
    const std::string str = ts::ReadFile(strPath);
    return sb::Bytes(str.begin(), str.end());
}

// Unpacks a zlib stream that is expected to give nSize bytes. The buffer has one byte to spare, so
// a stream of nSize + 1 bytes comes back too long and fails the caller's comparison; a longer one
// makes uncompress fail and gives an empty result, as damaged data does.
sb::Bytes Inflate(const sb::Bytes& zlib, size_t nSize) {
    sb::Bytes out(nSize + 1);
    uLongf nLen = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &nLen, zlib.data(), static_cast<uLong>(zlib.size())) != Z_OK)
        return {};
    // uncompress has set nLen to the length really written, which may be below the buffer size.
    out.resize(nLen);
    return out;
}

// If the builder or the demo changes, the committed files must be written anew with make_demo.
TEST(ExamplesTest, CommittedFilesAreTheDemoScore) {
    const sb::Bytes expected = demo::MorningSong().Build();
    EXPECT_EQ(ReadBytes(kExamples + "/MorningSong.nwc"), expected);

    const sb::Bytes compressed = ReadBytes(kExamples + "/MorningSong-compressed.nwc");
    const sb::Bytes magic = sb::Container({}); // the container header alone
    // The test must stop here when the file is too short, since itData would otherwise point past
    // the end.
    ASSERT_GT(compressed.size(), magic.size());
    const auto itData = compressed.begin() + static_cast<std::ptrdiff_t>(magic.size());
    EXPECT_EQ(sb::Bytes(compressed.begin(), itData), magic);
    EXPECT_EQ(Inflate(sb::Bytes(itData, compressed.end()), expected.size()), expected);
}

TEST(ExamplesTest, DemoConvertsToTheDescribedPiece) {
    ts::TempDir dir;
    // Works on copies in a temporary directory, so the output lands there and not beside the
    // committed examples.
    for (const char* szName : {"MorningSong.nwc", "MorningSong-compressed.nwc"})
        ts::WriteFile(dir.File(szName), ReadBytes(kExamples + "/" + szName));
    const ts::RunResult run =
        ts::RunProgram({"--log", "MorningSong.nwc", "MorningSong-compressed.nwc"}, dir.Path());
    EXPECT_EQ(run.nStatus, 0);
    EXPECT_EQ(run.strErr,
              "MorningSong.nwc : conversion saved to MorningSong.xml.\n"
              "MorningSong-compressed.nwc : conversion saved to MorningSong-compressed.xml.\n");
    const std::string strXml = ts::ReadFile(dir.File("MorningSong.xml"));
    // Equal XML from both files means the table below has to be checked against only one of them.
    EXPECT_EQ(ts::ReadFile(dir.File("MorningSong-compressed.xml")), strXml);
    EXPECT_EQ(ts::ValidateMusicXml(dir.File("MorningSong.xml")), "");
    EXPECT_TRUE(ts::FileExists(dir.File("MorningSong.txt")));

    // What the README promises of the demo, as lines of the whole document.
    const xt::Lines lines = ts::Lines(strXml);
    // Counts cover the whole document, so a mark written in both parts counts twice: measure 7
    // occurs once per staff and is expected 2 times. The tempo is expected once, in one part
    // alone.
    const struct {
        const char* szWhat;
        const char* szLine;
        size_t nCount;
    } kFeatures[] = {
        {"title", "<work-title>Morning Song</work-title>", 1},
        {"two staves", "<score-part id=\"P1\">", 1},
        {"two staves", "<score-part id=\"P2\">", 1},
        {"seven measures each", "<measure number=\"7\">", 2},
        {"G major, then D major", "<fifths>1</fifths>", 2},
        {"G major, then D major", "<fifths>2</fifths>", 2},
        {"common time", "<beats>4</beats>", 2},
        {"tempo", "<sound tempo=\"96\"/>", 1},
        {"tempo", "<per-minute>96</per-minute>", 1},
        {"tempo", "<words>Moderato</words>", 1},
        {"text", "<words relative-y=\"70\">lightly</words>", 1},
        {"performance word", "<words font-style=\"italic\">dolce</words>", 1},
        {"crescendo", "<words font-style=\"italic\">cresc.</words>", 1},
        {"ritardando", "<words font-style=\"italic\">ritardando</words>", 1},
        {"fermata", "<fermata type=\"upright\"/>", 1},
        {"breath mark", "<breath-mark/>", 1},
        {"fine", "<words>Fine</words>", 1},
        {"fine", "<sound fine=\"yes\"/>", 1},
        {"da capo", "<words>D.C. al Fine</words>", 1},
        {"da capo", "<sound dacapo=\"yes\"/>", 1},
        {"system break", "<print new-system=\"yes\"/>", 2},
        {"dynamics", "<mp/>", 2},
        {"dynamics", "<f/>", 2},
        {"hyphenated words", "<syllabic>begin</syllabic>", 2},
        {"hyphenated words", "<syllabic>end</syllabic>", 2},
        {"lyric text", "<text>morn</text>", 1},
        {"lyric text", "<text>ing</text>", 2},
        {"chords", "<chord/>", 9},
        {"two voices", "<voice>2</voice>", 3},
        {"two voices", "<backup>", 1},
        {"tie", "<tie type=\"start\"/>", 1},
        {"tie", "<tie type=\"stop\"/>", 1},
        {"slur", "<slur type=\"start\" number=\"1\"/>", 1},
        {"triplet", "<actual-notes>3</actual-notes>", 3},
        {"triplet that starts with a rest", "<tuplet type=\"start\"/>", 1},
        {"repeat", "<repeat direction=\"forward\"/>", 2},
        {"repeat", "<repeat direction=\"backward\"/>", 2},
        {"first ending", "<ending type=\"start\" number=\"1\"/>", 2},
        {"first ending", "<ending type=\"stop\" number=\"1\"/>", 2},
        {"second ending", "<ending type=\"start\" number=\"2\"/>", 2},
        {"second ending", "<ending type=\"stop\" number=\"2\"/>", 2},
        {"rest", "<rest/>", 2},
        // The score's own final barline: no empty measure after it, its style at the end.
        {"final barline", "<measure number=\"8\">", 0},
        {"double bar", "<bar-style>light-light</bar-style>", 2},
    };
    // The count must match exactly, so a surplus line fails as a missing one does, and a count of
    // 0 demands absence, as for measure 8.
    for (const auto& f : kFeatures)
        EXPECT_EQ(xt::CountLine(lines, f.szLine), f.nCount) << f.szWhat << ": " << f.szLine;
}

} // namespace
