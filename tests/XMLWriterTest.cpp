// The element writer: line layout, escaping, character encoding and the fate of the output file.

#include "TestSupport.h"
#include "XmlFile.h"

#include "musicxml/XMLWriter.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='no'?>\n";

using WriteFn = void (*)(XMLWriter&);

// googletest builds a new fixture for each test, so each starts with an empty folder of its own.
// Within one test Write may be called repeatedly: every call opens a new writer on the same path
// and replaces the file of the call before.
class XMLWriterTest : public testing::Test {
protected:
    // Writes through a fresh writer and returns what follows the declaration.
    std::string Write(WriteFn pfnWrite) {
        // The lambda sends the call to the template below. Passing pfnWrite itself would pick this
        // overload again and recurse without end. A lambda given by a test goes straight to the
        // template, which matches it exactly.
        return Write([&](XMLWriter& w) { pfnWrite(w); });
    }

    template <typename Fn> std::string Write(Fn fnWrite) {
        ts::XmlFile xml(m_strPath);
        fnWrite(xml.Writer());
        // The file is read back only after Close, which puts the output in place.
        EXPECT_TRUE(xml.Close());
        const std::string strFile = ts::ReadFile(m_strPath);
        EXPECT_EQ(strFile.compare(0, kDeclaration.size(), kDeclaration), 0) << strFile;
        // A file shorter than the declaration is returned whole, because substr would throw for a
        // start past the end; the caller's comparison then shows what was there.
        return strFile.size() < kDeclaration.size() ? strFile : strFile.substr(kDeclaration.size());
    }

    // Stands before m_strPath, whose initialiser uses it: members are built in the order of their
    // declaration.
    ts::TempDir m_dir;
    const std::string m_strPath = m_dir.File("out.xml");
};

// WriteFn is a plain function pointer, so the lambdas in the table can't capture anything.
struct LayoutCase {
    const char* szName;
    WriteFn pfnWrite;
    const char* szExpected;
};

// Together the cases pin where a line ends: after an end tag, after an empty-element tag and after
// a start tag that a child closes, but not after a start tag that text closes. A start tag
// therefore has to stay open until the next call shows which form it takes.
const LayoutCase kLayoutCases[] = {
    {"attribute, text child, int child",
     [](XMLWriter& w) {
         w.StartElement("a");
         w.Attribute("k", "v");
         w.StartElement("b");
         w.Text("x");
         w.EndElement();
         w.IntElement("c", 1);
         w.EndElement();
     },
     "<a k=\"v\">\n<b>x</b>\n<c>1</c>\n</a>\n"},
    {"start then end is an empty-element tag",
     [](XMLWriter& w) {
         w.StartElement("e");
         w.EndElement();
     },
     "<e/>\n"},
    {"attributes stay inside the empty-element tag",
     [](XMLWriter& w) {
         w.StartElement("e");
         w.IntAttribute("x", 1);
         w.Attribute("y", std::string("z"));
         w.EndElement();
     },
     "<e x=\"1\" y=\"z\"/>\n"},
    {"text keeps start tag, content and end tag on one line",
     [](XMLWriter& w) {
         w.StartElement("e");
         w.Attribute("k", "v");
         w.Text("t");
         w.EndElement();
     },
     "<e k=\"v\">t</e>\n"},
    {"two texts in a row",
     [](XMLWriter& w) {
         w.StartElement("e");
         w.Text("ab");
         w.Text("cd");
         w.EndElement();
     },
     "<e>abcd</e>\n"},
    {"child element puts the start tag on its own line",
     [](XMLWriter& w) {
         w.StartElement("a");
         w.TextElement("b", "t");
         w.EndElement();
     },
     "<a>\n<b>t</b>\n</a>\n"},
    {"empty text element",
     [](XMLWriter& w) {
         w.TextElement("e", std::string());
         w.TextElement("f", "");
         // A null pointer is treated as an empty string, and the element gets both of its tags
         // instead of the form "<g/>".
         w.TextElement("g", static_cast<const char*>(nullptr));
     },
     "<e></e>\n<f></f>\n<g></g>\n"},
    {"empty text still terminates the start tag",
     [](XMLWriter& w) {
         w.StartElement("e");
         // Text of no length still counts as content. Without this call the same element would
         // come out as "<e/>".
         w.Text(std::string());
         w.EndElement();
     },
     "<e></e>\n"},
    {"empty elements and nesting",
     [](XMLWriter& w) {
         w.StartElement("a");
         w.EmptyElement("b");
         w.StartElement("c");
         w.StartElement("d");
         w.EndElement();
         w.EndElement();
         w.EmptyElement("f");
         w.EndElement();
     },
     "<a>\n<b/>\n<c>\n<d/>\n</c>\n<f/>\n</a>\n"},
    {"text followed by a child",
     [](XMLWriter& w) {
         w.StartElement("a");
         w.Text("x");
         // The text has already closed the start tag of a, so b follows on the same line; the line
         // feed after "<b/>" comes from b itself.
         w.StartElement("b");
         w.EndElement();
         w.EndElement();
     },
     "<a>x<b/>\n</a>\n"},
    {"end with an empty stack writes nothing",
     [](XMLWriter& w) {
         w.EmptyElement("a");
         // EmptyElement leaves nothing open, so both calls find the stack empty and must do no
         // harm.
         w.EndElement();
         w.EndElement();
     },
     "<a/>\n"},
    {"integers",
     [](XMLWriter& w) {
         w.StartElement("n");
         // INT_MIN has no positive counterpart in an int, so code that simply negates a negative
         // number would fail on it.
         w.IntAttribute("min", INT_MIN);
         w.IntAttribute("max", INT_MAX);
         w.IntAttribute("zero", 0);
         w.IntElement("neg", -42);
         w.IntElement("one", -1);
         w.IntElement("big", 1234567890);
         w.EndElement();
     },
     "<n min=\"-2147483648\" max=\"2147483647\" zero=\"0\">\n<neg>-42</neg>\n<one>-1</one>\n"
     "<big>1234567890</big>\n</n>\n"},
    {"fixed lines close an open start tag and leave the stack alone",
     [](XMLWriter& w) {
         w.StartElement("note");
         w.Attribute("a", "1");
         // The lines come ready made with their own line feeds. The first call has to close the
         // start tag of note, the second finds it closed and adds nothing.
         w.Elements("<stem>up</stem>\n<dot/>\n");
         w.Elements("<dot/>\n");
         w.EndElement();
     },
     "<note a=\"1\">\n<stem>up</stem>\n<dot/>\n<dot/>\n</note>\n"},
    {"a run of lines closes an open start tag and leaves the stack alone",
     [](XMLWriter& w) {
         w.StartElement("note");
         w.Attribute("a", "1");
         {
             // The inner block ends the run before the writer itself is used again for duration.
             // The pieces add up to 68 bytes, well within the 128 asked for.
             XMLWriter::Run run(w, 128);
             run.Lines("<pitch>\n");
             run.IntElement("octave", -12);
             // A Name can take its length along: eight characters of "</pitch>" and the line feed
             // make 9.
             run.Lines(XMLWriter::Name("</pitch>\n", 9));
             run.Lines("<lyric number=\"");
             // Int writes the bare number, so a run can place it inside an attribute value between
             // two pieces of fixed text.
             run.Int(INT_MIN);
             run.Lines("\"/>\n");
         }
         w.IntElement("duration", 3);
         w.EndElement();
     },
     "<note a=\"1\">\n<pitch>\n<octave>-12</octave>\n</pitch>\n<lyric number=\"-2147483648\"/>\n"
     "<duration>3</duration>\n</note>\n"},
    {"document type declaration, nothing escaped",
     [](XMLWriter& w) {
         w.WriteDoctype("score-partwise", "-//A&B//DTD <x>//EN", "http://h/p.dtd");
         w.EmptyElement("score-partwise");
     },
     "<!DOCTYPE score-partwise PUBLIC \"-//A&B//DTD <x>//EN\" \"http://h/p.dtd\">\n"
     "<score-partwise/>\n"},
};

// Every length of decimal form, at both ends of it, and the negatives.
TEST_F(XMLWriterTest, IntegersOfEveryLength) {
    std::vector<int> vecValues;
    // long long, because 5 * p + 7 reaches 5000000007 in the last round; what doesn't fit an int
    // is left out below.
    for (long long p = 1; p <= 1000000000LL; p *= 10)
        for (long long v : {p - 1, p, p + 1, 2 * p - 1, 5 * p + 7})
            if (v <= INT_MAX) vecValues.push_back(static_cast<int>(v));
    vecValues.push_back(INT_MAX);
    // Taken before the loop, which appends to the vector it reads; with the growing size as its
    // bound it would not end as meant.
    const size_t nPositive = vecValues.size();
    for (size_t i = 0; i < nPositive; ++i) vecValues.push_back(-vecValues[i]);
    // Added by hand, since negating INT_MAX stops one short of it.
    vecValues.push_back(INT_MIN);
    std::string strExpected;
    for (int n : vecValues) strExpected += "<i>" + std::to_string(n) + "</i>\n";
    EXPECT_EQ(Write([&](XMLWriter& w) {
                  for (int n : vecValues) w.IntElement("i", n);
              }),
              strExpected);
}

// Names on both sides of the short path's limit, nesting deeper than the first stack, and
// enough lines to cross the buffer's end at every offset: the same bytes whichever way the
// writer takes.
TEST_F(XMLWriterTest, LongNamesDeepNestingAndBufferEnds) {
    std::vector<std::string> vecNames;
    // The lengths sit closely round 16 and 32. The letter depends on the length, 'b' for 1 and 'w'
    // for 100, and differs for all eight, so a mix-up of two names shows in the output.
    for (size_t n : {1, 4, 15, 16, 31, 32, 33, 100})
        vecNames.push_back(std::string(n, 'a' + n % 26));
    std::string strExpected;
    const std::string strText = "t&x";
    const std::string strWide = "w<\u00e9";
    auto fnWrite = [&](XMLWriter& w) {
        for (int nRound = 0; nRound < 4000; ++nRound) {
            const std::string& strName = vecNames[nRound % vecNames.size()];
            const XMLWriter::Name name(strName.c_str());
            // Every seventh round nests 40 deep. As 7 and the eight names have no common factor,
            // each name gets its deep round within 56 rounds.
            const int nDepth = nRound % 7 == 0 ? 40 : 2;
            for (int i = 0; i < nDepth; ++i) w.StartElement(name);
            w.IntElement(name, nRound);
            w.TextElement(name, strText.c_str());
            w.EmptyElement(name);
            // A start followed directly by an end must give the same bytes as the EmptyElement
            // before it; strExpected holds that tag twice.
            w.StartElement(name);
            w.EndElement();
            {
                XMLWriter::Run run(w, 64);
                run.Lines("<r n=\"");
                run.Int(nRound);
                run.Lines("\">\n");
                run.IntElement("v", -nRound);
                run.Lines("</r>\n");
            }
            // The form with an explicit length, here with an escape and a two-byte character in
            // one text.
            w.TextElement(name, strWide.data(), strWide.size());
            for (int i = 0; i < nDepth; ++i) w.EndElement();
        }
    };
    // The same rounds again, put together by plain string joining, so that the expected text owes
    // nothing to the writer. Names, depths and the order of the pieces must follow fnWrite step by
    // step.
    for (int nRound = 0; nRound < 4000; ++nRound) {
        const std::string& n = vecNames[nRound % vecNames.size()];
        const int nDepth = nRound % 7 == 0 ? 40 : 2;
        for (int i = 0; i < nDepth; ++i) strExpected += "<" + n + ">\n";
        strExpected += "<" + n + ">" + std::to_string(nRound) + "</" + n + ">\n";
        strExpected += "<" + n + ">t&amp;x</" + n + ">\n";
        strExpected += "<" + n + "/>\n<" + n + "/>\n";
        strExpected += "<r n=\"" + std::to_string(nRound) + "\">\n<v>" + std::to_string(-nRound) +
                       "</v>\n</r>\n";
        strExpected += "<" + n + ">w&lt;\xC3\xA9</" + n + ">\n";
        for (int i = 0; i < nDepth; ++i) strExpected += "</" + n + ">\n";
    }
    // Guards the test itself: output of a smaller size might not cross the end of the buffer often
    // enough to prove anything.
    ASSERT_GT(strExpected.size(), size_t{1} << 20);
    // EXPECT_TRUE on the comparison, because EXPECT_EQ would print two strings of more than a
    // megabyte when they differ.
    EXPECT_TRUE(Write(fnWrite) == strExpected);
}

TEST_F(XMLWriterTest, Layout) {
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(Write(c.pfnWrite), c.szExpected);
    }
}

TEST_F(XMLWriterTest, StackFollowsOpenElements) {
    Write([](XMLWriter& w) {
        w.StartElement("a");
        w.StartElement("b");
        // A failing ASSERT returns from the lambda only. The elements then stay open, so the Close
        // in Write fails as well.
        ASSERT_EQ(w.OpenElements().size(), 2u);
        EXPECT_STREQ(w.OpenElements().back(), "b");
        // Elements written whole, empty or with text, must be off the stack again when their call
        // returns.
        w.EmptyElement("c");
        w.TextElement("d", "x");
        EXPECT_EQ(w.OpenElements().size(), 2u);
        w.EndElement();
        w.EndElement();
        EXPECT_TRUE(w.OpenElements().empty());
    });
}

// Each text is written through every path that escapes: element content from a string and from
// a literal, content after a start tag, and attribute values.
struct EscapeCase {
    const char* szName;
    std::string strIn;  // UTF-8, as the model holds text
    std::string strOut; // the UTF-8 bytes expected in the file
    // In an attribute value, where that differs: a quotation mark there would end the value.
    const char* szAttributeOut = nullptr;
};

// The UTF-8 bytes of the code points, NUL included.
std::string Utf8Of(std::initializer_list<char32_t> chars) {
    std::string str;
    for (const char32_t c : chars) {
        // Noncharacters are encoded like any other code point, since the cases below need U+FFFE
        // and U+FFFF as bytes in their input.
        if (c < 0x80) {
            str += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00E9: the upper bits give 0xC0 | 0x03 = 0xC3, the lower six 0x80 | 0x29 = 0xA9.
            str += static_cast<char>(0xC0 | (c >> 6));
            str += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            str += static_cast<char>(0xE0 | (c >> 12));
            str += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            str += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+1D11E comes out as F0 9D 84 9E, six bits to each byte after the first.
            str += static_cast<char>(0xF0 | (c >> 18));
            str += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            str += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            str += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return str;
}

// XML 1.0 allows no control character below U+0020 but tab, line feed and carriage return, not
// even as a character reference, so the rest can only be dropped. The inputs sit at the edges of
// that rule and of the UTF-8 lengths: 0x08 and 0x0B on either side of the kept tab and line feed,
// 0x7FF and 0x800, and 0xD7FF and 0xE000 round the surrogates.
const EscapeCase kEscapeCases[] = {
    {"markup characters", "a<b & c>d", "a&lt;b &amp; c&gt;d"},
    {"entity escaped again", "&amp;", "&amp;amp;"},
    {"quotation marks escaped in attribute values only", "say \"hi\" 'x'", "say \"hi\" 'x'",
     "say &quot;hi&quot; 'x'"},
    {"quotation marks among markup characters", "\"<&\">\"", "\"&lt;&amp;\"&gt;\"",
     "&quot;&lt;&amp;&quot;&gt;&quot;"},
    {"only specials", "<>&&", "&lt;&gt;&amp;&amp;"},
    {"tab, line feed and carriage return kept", "a\tb\nc\rd", "a\tb\nc\rd"},
    {"control characters dropped",
     Utf8Of({U'a', 0x01, 0x08, U'b', 0x0B, 0x0C, 0x0E, 0x1F, U'c', 0x00, U'd'}), "abcd"},
    {"noncharacters dropped", Utf8Of({U'x', 0xFFFE, U'y', 0xFFFF, U'z'}), "xyz"},
    {"delete and replacement character kept", Utf8Of({0x7F, 0xFFFD}), "\x7F\xEF\xBF\xBD"},
    {"two-byte forms", Utf8Of({0x80, 0xE9, 0x7FF}), "\xC2\x80\xC3\xA9\xDF\xBF"},
    {"three-byte forms", Utf8Of({0x800, 0x20AC, 0xD7FF, 0xE000}),
     "\xE0\xA0\x80\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80"},
    {"four-byte forms", Utf8Of({0x10000, 0x1D11E, 0x10FFFF}),
     "\xF0\x90\x80\x80\xF0\x9D\x84\x9E\xF4\x8F\xBF\xBF"},
    {"text converted from UTF-8",
     "D\xC3\xBC"
     "rer & S\xC3\xB6hne",
     "D\xC3\xBCrer &amp; S\xC3\xB6hne"},
};

TEST_F(XMLWriterTest, EscapingInEveryContext) {
    for (const EscapeCase& c : kEscapeCases) {
        SCOPED_TRACE(c.szName);
        // Literals end at their first NUL.
        const bool bLiteral = c.strIn.find('\0') == std::string::npos;
        const std::string& strUtf8 = c.strIn;
        const std::string strXml = Write([&](XMLWriter& w) {
            // Elements a to c take the std::string overloads, which carry a NUL inside the text; d
            // and e take the pointer overloads with the same bytes.
            w.TextElement("a", c.strIn);
            w.StartElement("b");
            w.Text(c.strIn);
            w.EndElement();
            w.StartElement("c");
            w.Attribute("v", c.strIn);
            w.EndElement();
            if (bLiteral) {
                w.TextElement("d", strUtf8.c_str());
                w.StartElement("e");
                w.Attribute("v", strUtf8.c_str());
                w.EndElement();
            }
        });
        // A null szAttributeOut means that the attribute reads like the element content.
        const std::string strAttribute = c.szAttributeOut ? c.szAttributeOut : c.strOut;
        std::string strExpected =
            "<a>" + c.strOut + "</a>\n<b>" + c.strOut + "</b>\n<c v=\"" + strAttribute + "\"/>\n";
        if (bLiteral) strExpected += "<d>" + c.strOut + "</d>\n<e v=\"" + strAttribute + "\"/>\n";
        EXPECT_EQ(strXml, strExpected);
    }
}

// Literals hold UTF-8 already; forbidden characters in them are dropped all the same.
TEST_F(XMLWriterTest, LiteralTextsDropForbiddenCharacters) {
    EXPECT_EQ(Write([](XMLWriter& w) {
                  // The bytes EF BF BE and EF BF BF are U+FFFE and U+FFFF and go; EF BF BD is
                  // U+FFFD and stays. The first two bytes are the same, so the third has to
                  // decide.
                  w.TextElement("a", "x\x01y\xEF\xBF\xBEz\xEF\xBF\xBF!\xEF\xBF\xBD&");
                  w.StartElement("b");
                  w.Attribute("v", "\x1F<\xC3\xA9>");
                  w.EndElement();
              }),
              "<a>xyz!\xEF\xBF\xBD&amp;</a>\n<b v=\"&lt;\xC3\xA9&gt;\"/>\n");
}

// Texts far longer than the buffer, so that escapes and four-byte characters land on every kind of
// chunk boundary.
TEST_F(XMLWriterTest, LongTextsCrossBufferBoundaries) {
    std::string strMixed;
    std::string strMixedOut, strMixedAttributeOut;
    // One of each kind: plain, escaped, two, four and three bytes long, and one that is dropped.
    // The 14 bytes of a unit become 20 in element content and 25 in an attribute value, where the
    // quotation mark grows to six.
    const std::string strUnit = Utf8Of({U'a', U'&', 0xE9, 0x1D11E, 0x01, 0x20AC, U'<', U'"'});
    const std::string strUnitOut = "a&amp;\xC3\xA9\xF0\x9D\x84\x9E\xE2\x82\xAC&lt;";
    for (int i = 0; i < 300000; ++i) {
        strMixed += strUnit;
        strMixedOut += strUnitOut + "\"";
        strMixedAttributeOut += strUnitOut + "&quot;";
        // A single extra byte every 1000 units shifts all that follows. With 300 such shifts, more
        // than the length of a written unit, the pattern can't stay in step with the buffer.
        if (i % 1000 == 0) {
            strMixed += 'q';
            strMixedOut += 'q';
            strMixedAttributeOut += 'q';
        }
    }
    // Nothing to escape here, so this covers long plain stretches; the odd 17 bytes keep the
    // length off a round block size.
    const std::string strPlain(3 * 1024 * 1024 + 17, 'p');

    const std::string strXml = Write([&](XMLWriter& w) {
        w.StartElement("a");
        w.Text(strMixed);
        w.EndElement();
        w.TextElement("b", strPlain.c_str());
        w.StartElement("c");
        w.Attribute("v", strMixed);
        w.EndElement();
    });
    const std::string strExpected = "<a>" + strMixedOut + "</a>\n<b>" + strPlain + "</b>\n<c v=\"" +
                                    strMixedAttributeOut + "\"/>\n";
    // The sizes are compared first, as they give a readable hint where the comparison below says
    // only that the texts differ.
    ASSERT_EQ(strXml.size(), strExpected.size());
    EXPECT_TRUE(strXml == strExpected);
}

TEST_F(XMLWriterTest, ReplacesAnOlderFile) {
    // The older file is much longer than the new one, so any remains of it would show after
    // "<a/>". The listing then proves that no working file stays beside the output.
    ts::WriteFile(m_strPath, std::string(5000, 'o'));
    EXPECT_EQ(Write([](XMLWriter& w) { w.EmptyElement("a"); }), "<a/>\n");
    EXPECT_EQ(ts::ListDir(m_dir.Path()), std::vector<std::string>{"out.xml"});
}

TEST_F(XMLWriterTest, CannotCreate) {
    // A folder of its own for the captured text, which would otherwise turn up in the listings of
    // m_dir below.
    ts::TempDir errDir;
    ts::StderrCapture capture(errDir.File("stderr"));
    {
        // No such folder.
        ts::XmlFile xml(m_dir.File("missing/out.xml"));
        XMLWriter& w = xml.Writer();
        // The writer must accept calls although its file was never created; the failure comes out
        // in the result of Close.
        w.StartElement("a");
        w.EndElement();
        EXPECT_FALSE(xml.Close());
        // A closed writer writes nothing more, elements and runs of lines alike.
        EXPECT_FALSE(w.IsOpen());
        w.StartElement("a");
        {
            XMLWriter::Run run(w, 64);
            run.Lines("<b/>\n");
            run.IntElement("c", 1);
        }
        w.Elements("<d/>\n");
        w.EndElement();
        // A repeated Close fails again but stays silent: the text expected below has one line for
        // each of the two files.
        EXPECT_FALSE(w.Close());
    }
    {
        // A folder in the place of the file.
        ASSERT_EQ(mkdir(m_strPath.c_str(), 0755), 0);
        ts::XmlFile xml(m_strPath);
        EXPECT_FALSE(xml.Close());
    }
    EXPECT_EQ(capture.Finish(), "can't create file '" + m_dir.File("missing/out.xml") +
                                    "' (error 2: No such file or directory)\n"
                                    "can't create file '" +
                                    m_strPath + "' (error 21: Is a directory)\n");
    EXPECT_EQ(ts::ListDir(m_dir.Path()), std::vector<std::string>{"out.xml"});
    EXPECT_TRUE(ts::ListDir(m_strPath).empty());
}

// Something takes the output's place while it is written: the rename fails and nothing of the
// output stays behind.
TEST_F(XMLWriterTest, FailedCommitLeavesNothing) {
    ts::TempDir errDir;
    {
        ts::XmlFile xml(m_strPath);
        xml.Writer().EmptyElement("a");
        // This mkdir can succeed only because the writer has not yet created anything under the
        // final name: the output takes that name on Close.
        ASSERT_EQ(mkdir(m_strPath.c_str(), 0755), 0);
        // Starts after the ASSERT, so the captured text holds what Close reports and nothing
        // before it.
        ts::StderrCapture capture(errDir.File("stderr"));
        EXPECT_FALSE(xml.Close());
        EXPECT_EQ(capture.Finish(),
                  "can't replace file '" + m_strPath + "' (error 21: Is a directory)\n");
    } // what was not put in place is removed here
    EXPECT_EQ(ts::ListDir(m_dir.Path()), std::vector<std::string>{"out.xml"});
    EXPECT_TRUE(ts::ListDir(m_strPath).empty());
}

// An element left open is a fault of the program: the output is not committed, and the fault is
// named on standard error.
TEST_F(XMLWriterTest, CloseWithAnElementNotEndedFails) {
    // Lies in m_dir itself, so the listing at the end must show this one file and no out.xml.
    const std::string strErrPath = m_dir.File("err.txt");
    {
        ts::XmlFile xml(m_strPath);
        XMLWriter& w = xml.Writer();
        ASSERT_TRUE(w.IsOpen());
        w.StartElement("part");
        w.StartElement("measure");
        // Ends measure only. The element still open is part, and that is the name the message must
        // give.
        w.EndElement();
        ts::StderrCapture capture(strErrPath);
        EXPECT_FALSE(xml.Close());
        EXPECT_EQ(capture.Finish(), "staveport: programming error: element 'part' not ended\n");
    }
    EXPECT_TRUE(ts::ListDir(m_dir.Path()) == std::vector<std::string>{"err.txt"});
}

// A run of lines that writes more than its room stops the program in every build.
TEST_F(XMLWriterTest, RunPastItsRoomIsFatal) {
    // EXPECT_DEATH runs the block in a child process and matches the text against its standard
    // error, so the test program itself goes on. The line is 12 bytes long, the room 4.
    EXPECT_DEATH(
        {
            ts::XmlFile xml(m_strPath);
            XMLWriter::Run run(xml.Writer(), 4);
            run.Lines("<abcdefgh/>\n");
        },
        "programming error: a run of lines wrote past its room");
}

TEST_F(XMLWriterTest, UnclosedWriterLeavesOlderFileIntact) {
    ts::WriteFile(m_strPath, std::string("old"));
    {
        ts::XmlFile xml(m_strPath);
        // No Close follows: the destructor must discard what was written instead of putting it in
        // place of the older file.
        xml.Writer().EmptyElement("a");
    }
    EXPECT_EQ(ts::ReadFile(m_strPath), "old");
    EXPECT_EQ(ts::ListDir(m_dir.Path()), std::vector<std::string>{"out.xml"});
}

// A write that runs into the file-size limit (as a full disk would): Close reports it, the
// partial output is removed and an older file of the same name survives. Runs in a child so that
// the limit does not outlive the test.
TEST_F(XMLWriterTest, FailedWriteLeavesOlderFileIntact) {
    struct Case {
        const char* szName;
        bool bOlderFile;
        size_t nTextBytes; // below and above the buffer size
    };
    const Case kCases[] = {
        {"small output, no older file", false, 100000},
        {"small output over an older file", true, 100000},
        {"output larger than the buffer", true, 3 * 1024 * 1024},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szName);
        // The cases share one fixture, so a file from the round before has to go; the case without
        // an older file relies on it.
        unlink(m_strPath.c_str());
        if (c.bOlderFile) ts::WriteFile(m_strPath, std::string("old"));
        // Pending stdio output would be copied into the child with the rest of the memory and
        // could appear twice.
        fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // By default this signal kills the process at the limit. Ignored, it lets the write
            // fail with an error that the writer can report.
            signal(SIGXFSZ, SIG_IGN);
            // Far below the smallest text of 100000 bytes, so every case runs into it.
            struct rlimit lim = {4096, 4096};
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(10);
            ts::XmlFile xml(m_strPath);
            const std::string strText(c.nTextBytes, 't');
            xml.Writer().TextElement("a", strText.c_str());
            // 0 means that Close failed as it should, 12 that it claimed success, and 10 above
            // that the limit could not be set. _exit runs no destructors: the child leaves the
            // parent's m_dir in place, and the partial output must be gone by the end of Close,
            // without help from the destructor of xml.
            _exit(xml.Close() ? 12 : 0);
        }
        int nStatus = 0;
        ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
        // A child killed by a signal has no exit status to compare, so that is ruled out first.
        ASSERT_TRUE(WIFEXITED(nStatus));
        EXPECT_EQ(WEXITSTATUS(nStatus), 0);
        if (c.bOlderFile) {
            EXPECT_EQ(ts::ReadFile(m_strPath), "old");
            // The listing shows that the partial output is gone too, whatever name it had.
            EXPECT_EQ(ts::ListDir(m_dir.Path()), std::vector<std::string>{"out.xml"});
        } else {
            EXPECT_TRUE(ts::ListDir(m_dir.Path()).empty());
        }
    }
}

} // namespace
