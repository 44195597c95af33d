#include "foundation/zel_xmlparser.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/ansi.h"
#include "tests/foundation/xml_trace.h"
#include "tests/support/test_support.h"

using test::Trace;

TEST(XmlParser, SplitsADocumentIntoParts) {
    const struct {
        std::string xml;
        bool collapse;
        std::string trace;
    } cases[] = {
        {"<a>  two  words </a>", true, "<a>|'two words'|</a>"},
        {"<a>  two  words </a>", false, "<a>|'  two  words '|</a>"},
        {"<a> </a>", true, "<a>|</a>"},
        {"<a> </a>", false, "<a>|' '|</a>"},
        {"<a/><a /><a b='1'/><a b=1/>", false, "<a/>|<a/>|<a b=1/>|<a b=1/>"}, // an unquoted value takes the "/"
        {"<t b=\"1\" A='2'>", false, "<t A=2 b=1>"},
        {"<t x y='1'><t y='1' x></t>", false, "<t x= y=1>|<t y=1>|</t>"},
        {"<t a='it\"s'\n b = \"x\ny\">", false, "<t a=it\"s b=x y>"},
        {"<t a='1''2' b='3'>", false, "<t a=1>"}, // a character that cannot begin a name ends the attributes
        {"<?xml version=\"1.0\"?><?xml-stylesheet href='s.css'?><?pi some text?>", false,
         "?xml|?xml-stylesheet: href='s.css'|?pi: some text"},
        {"<!-- a <b> comment --><r><![CDATA[<x> & y]]></r>", false, "!--|<r>|[<x> & y]|</r>"},
        {"<r><!-- never closed <x>", false, "<r>|!--"},
        {"<r a='never closed>text", false, "<r a=never closed>text>"},
        {"<r>&#65;&#x42;&#X43;|&#6x5;|&#;|&nope;|&lt;&gt;&amp;&apos;&quot;</r>", false,
         "<r>|'ABC| | |nope|<>&'\"'|</r>"},
        {"<r>a & b</r>", false, "<r>|'a  b'|</r>"},
        {"<r>&amp;#65;</r>", false, "<r>|'&#65;'|</r>"},
        {"<r a='&amp;#65; &lt;&#66;&undeclared;'/>", false, "<r a=&#65; <B&undeclared;/>"},
        {"text only", false, "'text only'"},
        {"", false, ""},
    };
    for (const auto& [xml, collapse, trace] : cases) EXPECT_EQ(Trace(xml, collapse), trace) << xml;
}

TEST(XmlParser, LooksUpAttributesIgnoringCaseAndReadsTheDeclaration) {
    TXmlParser parser;
    const std::string xml = "<?xml version='1.0' encoding='iso-8859-1' standalone='yes'?><T b='1' A='2'/>";
    parser.AttachText(xml);
    parser.Rewind();
    ASSERT_TRUE(parser.NextPart());
    EXPECT_EQ(parser.PartKind(), xpProlog);
    EXPECT_EQ(parser.PartName(), "");
    EXPECT_EQ(parser.DocumentVersion(), "1.0");
    EXPECT_EQ(parser.DocumentEncoding(), "iso-8859-1");
    EXPECT_TRUE(parser.DocumentStandalone());
    EXPECT_EQ(parser.ActiveEncoding(), "ISO-8859-1");
    ASSERT_TRUE(parser.NextPart());
    EXPECT_EQ(parser.PartKind(), xpEmptyTag);
    EXPECT_EQ(parser.PartAttributes().ValueOf("a"), "2");
    EXPECT_EQ(parser.PartAttributes().FindNode("B")->Value, "1");
    EXPECT_EQ(parser.PartAttributes().FindNode("c"), nullptr);
    EXPECT_EQ(parser.SourceName(), "<REFERENCE>");
    EXPECT_EQ(parser.DocumentText(), xml);
    // The end is sticky, and rewinding starts over.
    EXPECT_FALSE(parser.NextPart());
    EXPECT_FALSE(parser.NextPart());
    EXPECT_EQ(test::Trace(parser), "?xml|<T A=2 b=1/>");
}

TEST(XmlParser, DecodesUtf8OnlyWhenTheDeclarationAsksForIt) {
    const std::string body =
        "<r a='\xC3\xA4'>\xC3\xA4\xE2\x82\xAC|\xF0\x9F\x98\x80|\xE4\xB8\xAD|M\xFCller|"
        "\xE2\x82|\xC3\xA4</r>";
    const struct {
        std::string prolog, text, attribute;
    } cases[] = {
        {"<?xml version='1.0'?>", "ä€|¿|¿|M¿ller|¿|ä"_ansi, "ä"_ansi},
        {"<?xml version='1.0' encoding='utf-8'?>", "ä€|¿|¿|M¿ller|¿|ä"_ansi, "ä"_ansi},
        {"", "\xC3\xA4\xE2\x82\xAC|\xF0\x9F\x98\x80|\xE4\xB8\xAD|M\xFCller|\xE2\x82|\xC3\xA4", "\xC3\xA4"},
        {"<?xml version='1.0' encoding='windows-1252'?>",
         "\xC3\xA4\xE2\x82\xAC|\xF0\x9F\x98\x80|\xE4\xB8\xAD|"
         "M\xFCller|\xE2\x82|\xC3\xA4",
         "\xC3\xA4"},
    };
    for (const auto& [prolog, text, attribute] : cases) {
        TXmlParser parser;
        const std::string xml = prolog + body;
        parser.AttachText(xml);
        parser.Rewind();
        while (parser.NextPart() && parser.PartKind() != xpStartTag) {
        }
        EXPECT_EQ(parser.PartAttributes().ValueOf("a"), attribute) << prolog;
        ASSERT_TRUE(parser.NextPart());
        EXPECT_EQ(parser.PartText(), text) << prolog;
    }
    // Each bad sequence costs one replacement byte and never the characters behind it.
    EXPECT_EQ(XmlUtf8ToCp1252("a\xC3"
                              "b\xE2\x82"
                              "c\x80"
                              "d\xC0\x80"
                              "e\xF8z"),
              "a¿b¿c¿d¿e¿z"_ansi);
    EXPECT_EQ(XmlUtf8ToCp1252("\xC2\x81\xC2\x80\xC5\xA0"), test::Bytes({0x81, 0xBF, 0x8A}));
}

TEST(XmlParser, CharacterReferencesGiveWindows1252Bytes) {
    const struct {
        std::string reference, expected;
    } cases[] = {
        {"&#228;", "ä"_ansi},   {"&#x20AC;", "€"_ansi}, {"&#8364;", "€"_ansi},   {"&#x152;", "Œ"_ansi},
        {"&#20013;", "¿"_ansi}, {"&#x141;", "¿"_ansi},  {"&#128512;", "¿"_ansi}, {"&#99999999999;", "¿"_ansi},
        {"&#128;", "\x80"},     {"&#x41;", "A"},
    };
    for (const auto& [reference, expected] : cases) {
        // In text and in attribute values alike, with and without decoding.
        for (const std::string prolog : {"", "<?xml version='1.0' encoding='UTF-8'?>"}) {
            EXPECT_EQ(Trace(prolog + "<r a='" + reference + "'>" + reference + "</r>"),
                      std::string(prolog.empty() ? "" : "?xml|") + "<r a=" + expected + ">|'" + expected + "'|</r>")
                << reference;
        }
    }
}

TEST(XmlParser, ReadsAnXmlRpcAnswerWithManyContacts) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse><params><param><value><array><data>";
    for (int i = 0; i < 1000; ++i) {
        xml += "\n<value><struct><member><name>Id</name><value><int>" + std::to_string(i) +
               "</int></value></member><member><name>Name</name><value><string>M\xC3\xBCller &amp; S\xC3\xB6hne "
               "&lt;" +
               std::to_string(i) + "&gt;</string></value></member></struct></value>";
    }
    xml += "</data></array></value></param></params></methodResponse>";
    TXmlParser parser;
    parser.SetCollapseWhiteSpace(false);
    parser.AttachText(xml);
    parser.Rewind();
    int names = 0;
    int last = -1;
    while (parser.NextPart()) {
        if (parser.PartKind() != xpStartTag) continue;
        if (parser.PartName() == "string") {
            ASSERT_TRUE(parser.NextPart());
            EXPECT_EQ(parser.PartText(), "Müller & Söhne <"_ansi + std::to_string(names++) + ">");
        } else if (parser.PartName() == "int") {
            ASSERT_TRUE(parser.NextPart());
            EXPECT_EQ(std::stoi(parser.PartText()), last + 1);
            last = std::stoi(parser.PartText());
        }
    }
    EXPECT_EQ(names, 1000);
    EXPECT_EQ(last, 999);
    EXPECT_EQ(parser.PartKind(), xpEndTag);
    EXPECT_EQ(parser.PartName(), "methodResponse");
}

TEST(XmlParser, AnotherDocumentStartsWithoutTheOldDeclaration) {
    TXmlParser parser;
    parser.AttachText("<?xml version='1.0'?><r/>");
    EXPECT_EQ(Trace(parser), "?xml|<r/>");
    EXPECT_EQ(parser.ActiveEncoding(), "UTF-8");
    const std::string second = "<r a='\xC3\xA4'/>";
    parser.AttachText(second);
    EXPECT_EQ(Trace(parser), "<r a=\xC3\xA4/>"); // not decoded: this document declares nothing
    EXPECT_EQ(parser.DocumentVersion(), "");
}
