// Output files put in place together: when the second can't be moved over its name, the first
// goes back, and an older file under the first name is given back as it was.

#include "output/OutputFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

TEST(OutputFile, BothPutInPlaceOrNeither) {
    const struct {
        const char* szWhat;
        bool bOlderLog;
        bool bXmlMovable;
    } cases[] = {
        {"older log, both moved", true, true},
        {"no older log, both moved", false, true},
        {"older log, MusicXML can't be moved", true, false},
        {"no older log, MusicXML can't be moved", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        ts::TempDir dir, errDir;
        if (c.bOlderLog) ts::WriteFile(dir.File("song.txt"), std::string("older log\n"));
        bool bCommitted = false;
        std::string strErr;
        {
            COutputFile log, xml;
            ASSERT_TRUE(log.Create(wxString::FromUTF8(dir.File("song.txt").c_str())));
            ASSERT_TRUE(xml.Create(wxString::FromUTF8(dir.File("song.xml").c_str())));
            ASSERT_TRUE(log.Write("new log\n", 8));
            ASSERT_TRUE(xml.Write("<new/>\n", 7));
            ASSERT_TRUE(log.Finish());
            ASSERT_TRUE(xml.Finish());
            // A folder that is not empty can't be replaced by a file.
            if (!c.bXmlMovable) {
                ASSERT_EQ(mkdir(dir.File("song.xml").c_str(), 0755), 0);
                ts::WriteFile(dir.File("song.xml/keep"), std::string("kept\n"));
            }
            ts::StderrCapture capture(errDir.File("stderr"));
            bCommitted = CommitOutputs(&log, xml);
            strErr = capture.Finish();
        } // what was not put in place is removed here
        EXPECT_EQ(bCommitted, c.bXmlMovable);
        std::vector<std::string> vecExpected = {"song.xml"};
        if (c.bXmlMovable) {
            EXPECT_EQ(strErr, "");
            EXPECT_EQ(ts::ReadFile(dir.File("song.txt")), "new log\n");
            EXPECT_EQ(ts::ReadFile(dir.File("song.xml")), "<new/>\n");
            vecExpected.insert(vecExpected.begin(), "song.txt");
        } else {
            EXPECT_EQ(strErr, "can't replace file '" + dir.File("song.xml") +
                                  "' (error 21: Is a directory)\n");
            if (c.bOlderLog) {
                EXPECT_EQ(ts::ReadFile(dir.File("song.txt")), "older log\n");
                vecExpected.insert(vecExpected.begin(), "song.txt");
            }
            EXPECT_EQ(ts::ReadFile(dir.File("song.xml/keep")), "kept\n");
        }
        EXPECT_EQ(ts::ListDir(dir.Path()), vecExpected);
    }
}

} // namespace
