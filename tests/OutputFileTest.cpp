// Output files put in place one after the other, the MusicXML first: when it can't be moved over
// its name, the log stays as it was; when only the log can't, the MusicXML is new beside the
// older log.

#include "output/OutputFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

TEST(OutputFile, MusicXmlFirstThenLog) {
    enum Blocked { kNone, kXml, kLog };
    const struct {
        const char* szWhat;
        bool bOlderXml;
        bool bOlderLog;
        Blocked blocked; // the name that a folder holds when they are put in place
    } cases[] = {
        {"older outputs, both moved", true, true, kNone},
        {"no older outputs, both moved", false, false, kNone},
        {"older log, MusicXML can't be moved", false, true, kXml},
        {"no older log, MusicXML can't be moved", false, false, kXml},
        {"older MusicXML, log can't be moved", true, false, kLog},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        ts::TempDir dir, errDir;
        const std::string strXml = dir.File("song.xml"), strLog = dir.File("song.txt");
        if (c.bOlderXml) ts::WriteFile(strXml, std::string("<older/>\n"));
        if (c.bOlderLog) ts::WriteFile(strLog, std::string("older log\n"));
        bool bCommitted = false;
        std::string strErr;
        {
            COutputFile log, xml;
            ASSERT_TRUE(log.Create(strLog));
            ASSERT_TRUE(xml.Create(strXml));
            ASSERT_TRUE(log.Write("new log\n", 8));
            ASSERT_TRUE(xml.Write("<new/>\n", 7));
            ASSERT_TRUE(log.Finish());
            ASSERT_TRUE(xml.Finish());
            // A folder that is not empty can't be replaced by a file.
            if (c.blocked != kNone) {
                const std::string& strBlocked = c.blocked == kXml ? strXml : strLog;
                ASSERT_EQ(mkdir(strBlocked.c_str(), 0755), 0);
                ts::WriteFile(strBlocked + "/keep", std::string("kept\n"));
            }
            ts::StderrCapture capture(errDir.File("stderr"));
            bCommitted = CommitOutputs(xml, &log);
            strErr = capture.Finish();
        } // what was not put in place is removed here
        EXPECT_EQ(bCommitted, c.blocked == kNone);
        EXPECT_EQ(strErr, c.blocked == kNone
                              ? std::string()
                              : "can't replace file '" + (c.blocked == kXml ? strXml : strLog) +
                                    "' (error 21: Is a directory)\n");
        if (c.blocked == kXml) {
            EXPECT_EQ(ts::ReadFile(strXml + "/keep"), "kept\n");
            EXPECT_EQ(ts::ReadFile(strLog), c.bOlderLog ? "older log\n" : "");
        } else {
            EXPECT_EQ(ts::ReadFile(strXml), "<new/>\n");
        }
        if (c.blocked == kLog) {
            EXPECT_EQ(ts::ReadFile(strLog + "/keep"), "kept\n");
        } else if (c.blocked == kNone) {
            EXPECT_EQ(ts::ReadFile(strLog), "new log\n");
        }
        // No temporary file stays, nor anything else.
        std::vector<std::string> vecExpected = {"song.xml"};
        if (c.bOlderLog || c.blocked != kXml) vecExpected.insert(vecExpected.begin(), "song.txt");
        EXPECT_EQ(ts::ListDir(dir.Path()), vecExpected);
    }
}

} // namespace
