// A score whose measure numbers start at 0 begins with a pickup: its first measure is implicit,
// so that notation programs count the next one as bar 1.

#include "XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sb::Note;
using xt::Lines;

// The measure start tags of every part.
TEST(PickupTest, FirstMeasureOfEveryPart) {
    const struct {
        int16_t nStart;
        Lines tags;
    } kCases[] = {
        {0,
         {"<measure number=\"0\" implicit=\"yes\">", "<measure number=\"1\">",
          "<measure number=\"2\">"}},
        {1, {"<measure number=\"1\">", "<measure number=\"2\">", "<measure number=\"3\">"}},
        {-1, {"<measure number=\"-1\">", "<measure number=\"0\">", "<measure number=\"1\">"}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.nStart);
        sb::Score s(sb::V200);
        s.MeasureStart(k.nStart);
        for (const char* szName : {"Soprano", "Bass"}) {
            // A barline before the first note keeps the pickup open.
            s.AddStaff(szName)
                .Time(3, 2)
                .Bar(0)
                .Note(Note::Quarter(-1))
                .Bar(0)
                .Note(Note::Half(-1).Dot())
                .Bar(0)
                .Note(Note::Half(-1))
                .Note(Note::Quarter(-1));
        }
        const ts::Conversion c = xt::ConvertValid(s);
        for (int nPart = 1; nPart <= 2; ++nPart) {
            SCOPED_TRACE(nPart);
            Lines tags;
            for (const std::string& l : xt::PartLines(c.strXml, nPart))
                if (l.compare(0, 9, "<measure ") == 0) tags.push_back(l);
            EXPECT_TRUE(xt::SameLines(tags, k.tags));
        }
    }
}

} // namespace
