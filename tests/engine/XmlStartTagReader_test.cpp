/*
 * Checks a reader that walks an XML document and hands each start tag, with its decoded
 * attributes, to a handler, then returns whether the document was well formed. On failure the
 * result names a rule and a byte offset. The tests flatten the reported tags into one string, so
 * order, names and values are compared together. Tags are handed over while reading goes on, so a
 * caller may already have received some when the result turns out bad.
 */
#include "XmlStartTagReader.h"

#include <gtest/gtest.h>

namespace {

// "name(attr=value,...)" per start tag, joined by spaces.
std::string Tags(std::string_view doc, XmlReadResult* result = nullptr) {
    std::string out;
    const auto r = XmlStartTagReader::Read(doc, [&](const XmlStartTag& tag) {
        if (!out.empty()) out += ' ';
        out += tag.sName;
        out += '(';
        for (size_t i = 0; i < tag.attributes.size(); ++i) {
            if (i) out += ',';
            out += tag.attributes[i].sName + "=" + tag.attributes[i].sValue;
        }
        out += ')';
    });
    // The tags collected so far are returned whether or not reading succeeded.
    if (result) *result = r;
    return out;
}

}  // namespace

TEST(XmlStartTagReader, ReportsStartTagsAndSkipsTheRest) {
    struct Case { const char* doc; const char* tags; };
    // A ">" inside the DOCTYPE's brackets or a comment must not end the declaration early, and
    // tags inside comments, CDATA and processing instructions are not reported. Attribute values
    // arrive with entities decoded: &#65; becomes A.
    const Case cases[] = {
        {"<a/>", "a()"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<a x=\"1\" y='2'>text</a>", "a(x=1,y=2)"},
        {"<!DOCTYPE a [<!ELEMENT a ANY> <!-- > -->]><a/>", "a()"},
        {"<a><!-- <b/> --><![CDATA[<c/>]]><?pi <d/>?><e  f = \"v\"\n/></a>", "a() e(f=v)"},
        {"<a v=\"&lt;&amp;&gt;&quot;&apos;&#65;&#x4E2D;\"/>", "a(v=<&>\"'A中)"},
        {"<a v='say \"hi\"' w=\"it's\"/>", "a(v=say \"hi\",w=it's)"},
        {"<ns:a ns:b=\"1\"><c></c ></ns:a>", "ns:a(ns:b=1) c()"},
        {"<PhotoWildcard><Filed FILEEXT=\"*.JPG;\"/></PhotoWildcard>", "PhotoWildcard() Filed(FILEEXT=*.JPG;)"},
    };
    for (const auto& c : cases) {
        XmlReadResult r;
        EXPECT_EQ(Tags(c.doc, &r), c.tags) << c.doc;
        EXPECT_TRUE(r.bOk) << c.doc << ": " << r.sRule;
    }
}

TEST(XmlStartTagReader, RejectsMalformedDocumentsNamingTheRule) {
    struct Case { const char* doc; const char* rule; size_t offset; };
    // Offsets count bytes from zero and point at where the faulty construct starts, not where
    // reading stopped. A bad value is placed at its opening quote: in <a x="&nbsp;"/> that is 5. A
    // repeated attribute is placed at its second name, and an element left open at the end of the
    // document.
    const Case cases[] = {
        {"", "R7", 0},
        {"   ", "R7", 3},
        {"x<a/>", "R7", 0},
        {"<a/><b/>", "R7", 4},
        {"<a/>tail", "R7", 4},
        {"<a><!-- open", "R2", 3},
        {"<?xml ", "R2", 0},
        {"<![CDATA[x]]><a/>", "R2", 0},
        {"<a><![CDATA[x</a>", "R2", 3},
        {"<a/><!DOCTYPE a>", "R2", 4},
        {"<a><!ELEMENT x></a>", "R2", 3},
        {"<1a/>", "R3", 0},
        {"<a", "R3", 0},
        {"<a x/>", "R4", 4},
        {"<a x=1/>", "R4", 5},
        {"<a x=\"1/>", "R4", 5},
        {"<a x=\"1\"y=\"2\"/>", "R4", 8},
        {"<a x=\"1\" x=\"2\"/>", "R4", 9},
        {"<a x=\"<\"/>", "R4", 5},
        {"<a x=\"&nbsp;\"/>", "R5", 5},
        {"<a x=\"&#0;\"/>", "R5", 5},
        {"<a x=\"&#x110000;\"/>", "R5", 5},
        {"<a x=\"a & b\"/>", "R5", 5},
        {"<a><b></a></b>", "R6", 6},
        {"<a>", "R6", 3},
        {"</a>", "R6", 0},
        {"<a></a x>", "R6", 3},
    };
    for (const auto& c : cases) {
        XmlReadResult r;
        Tags(c.doc, &r);
        EXPECT_FALSE(r.bOk) << c.doc;
        // Only the start is compared, so the text after the rule's code may change freely.
        EXPECT_TRUE(r.sRule.starts_with(c.rule)) << c.doc << ": " << r.sRule;
        EXPECT_EQ(r.nOffset, c.offset) << c.doc << ": " << r.sRule;
    }
}

TEST(XmlStartTagReader, StartTagsBeforeAFailureAreStillReportedAndDepthIsBounded) {
    XmlReadResult r;
    // The unfinished c is not reported, since its tag never closes.
    EXPECT_EQ(Tags("<a><b x='1'/><c", &r), "a() b(x=1)");
    EXPECT_FALSE(r.bOk);

    std::string deep;
    // The loop writes one tag more than kMaxDepth. Each takes three bytes, so the first one too
    // deep starts at kMaxDepth * 3. Without the limit the failure would be R6 at the end, for
    // elements left open.
    for (size_t i = 0; i <= XmlStartTagReader::kMaxDepth; ++i) deep += "<d>";
    Tags(deep, &r);
    EXPECT_FALSE(r.bOk);
    EXPECT_TRUE(r.sRule.starts_with("R7")) << r.sRule;
    EXPECT_EQ(r.nOffset, XmlStartTagReader::kMaxDepth * 3);
}
