#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/zel_xmlparser.h"
#include "tests/foundation/xml_trace.h"
#include "tests/support/test_support.h"

using test::Trace;

namespace {

class RecordingParser : public TXmlParser {
public:
    std::vector<TXmlDtdPartKind> parts;

protected:
    void DtdPartFound(const TXmlDtdPart& part) override { parts.push_back(part.Kind); }
};

void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

TEST(XmlDoctype, InternalEntitiesExpandInTextAndAttributes) {
    TXmlParser parser;
    parser.SetCollapseWhiteSpace(false);
    const std::string xml =
        "<!DOCTYPE order [\n"
        "  <!ENTITY co \"KRV &amp; Partner\">\n"
        "  <!ENTITY markup '<b>bold</b>'>\n"
        "  <!ENTITY inner '<i/>'>\n"
        "  <!ENTITY outer '&inner;'>\n"
        "  <!ENTITY e-acute '&#233;'>\n"
        "]><order by='&co;'>&co; &CO; &markup;&outer;&e-acute;</order>";
    parser.AttachText(xml);
    EXPECT_EQ(Trace(parser),
              "!DOCTYPE|<order by=KRV & Partner>|'KRV & Partner CO '|<b>|'bold'|</b>|'"
              "'|<i/>|'\xE9'|</order>");
    EXPECT_EQ(parser.DoctypeRoot(), "order");
    ASSERT_NE(parser.DoctypeEnd(), nullptr);
    EXPECT_EQ(*parser.DoctypeEnd(), '>');
    EXPECT_EQ(parser.GeneralEntities().Count(), 5U);
    // A character reference in a declared value comes out the same in a document that is decoded from UTF-8.
    EXPECT_EQ(Trace("<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e '&#233;&#8364;'>]><r a='&e;'>&e;</r>"),
              "?xml|!DOCTYPE|<r a=\xE9\x80>|'\xE9\x80'|</r>");
}

TEST(XmlDoctype, AttributeDeclarationsFillInDefaultsAndTypes) {
    TXmlParser parser;
    const std::string xml =
        "<!DOCTYPE r [\n"
        "<!ELEMENT r (item)*>\n"
        "<!ATTLIST item kind ( one | two ) 'one'\n"
        "               tags NMTOKENS #IMPLIED\n"
        "               version CDATA #FIXED \"2.0\"\n"
        "               id ID #REQUIRED>\n"
        "]><r><item tags='  a \n b ' version='1.0'/><ITEM/></r>";
    parser.AttachText(xml);
    parser.Rewind();
    const TElemDef* item = nullptr;
    while (parser.NextPart()) {
        if (parser.PartKind() != xpEmptyTag) continue;
        item = parser.ElementDecls().FindDecl("Item");
        const auto& attrs = parser.PartAttributes();
        ASSERT_NE(attrs.FindNode("kind"), nullptr);
        EXPECT_EQ(attrs.FindNode("kind")->Value, "one");
        EXPECT_EQ(attrs.FindNode("kind")->ValueKind, vkDefault);
        EXPECT_EQ(attrs.FindNode("kind")->Kind, akEnumeration);
        EXPECT_EQ(attrs.FindNode("version")->Value, "2.0");
        EXPECT_EQ(attrs.FindNode("version")->ValueKind, vkFixed);
        EXPECT_EQ(attrs.FindNode("id"), nullptr); // a missing required attribute is not reported
        if (parser.PartName() == "item") {
            EXPECT_EQ(attrs.FindNode("tags")->Value, "a b");
            EXPECT_EQ(attrs.FindNode("tags")->ValueKind, vkImplied);
        }
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ContentKind, ckAny); // declared by its attribute list only
    EXPECT_EQ(item->AttrDefs.FindNode("kind")->TypeText, "one|two");
    EXPECT_EQ(item->AttrDefs.FindNode("id")->DefaultKind, dkRequired);
    EXPECT_EQ(parser.ElementDecls().FindDecl("r")->ContentKind, ckChildren);
    EXPECT_EQ(parser.ElementDecls().FindDecl("r")->ContentText, "(item)*");
}

TEST(XmlDoctype, ParameterEntitiesAndEveryDeclarationKind) {
    RecordingParser parser;
    const std::string xml =
        "<!DOCTYPE r [\n"
        "<!ENTITY % decl \"<!ENTITY fromPe 'read'>\">\n"
        "%decl; <!ENTITY after 'too'>\n"
        "<!ENTITY % model '(#PCDATA|b)*'>\n"
        "<!ELEMENT r %model;>\n"
        "<!NOTATION png SYSTEM 'image/png'>\n"
        "<!ENTITY logo SYSTEM 'logo.png' NDATA png>\n"
        "<!-- comment --><?pi text?> <junk\n"
        "]><r>&fromPe; &after;</r>";
    parser.AttachText(xml);
    EXPECT_EQ(Trace(parser), "!DOCTYPE|<r>|'read too'|</r>");
    EXPECT_EQ(parser.ElementDecls().FindDecl("r")->ContentKind, ckMixed);
    EXPECT_EQ(parser.ElementDecls().FindDecl("r")->ContentText, "(#PCDATA|b)*");
    EXPECT_EQ(parser.NotationDecls().ValueOf("PNG"), "image/png");
    const TEntityDef* logo = parser.GeneralEntities().FindNode("logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->SystemId, "logo.png");
    EXPECT_EQ(logo->NotationName, "png");
    EXPECT_EQ(parser.ParameterEntities().Count(), 2U);
    EXPECT_EQ(parser.parts, (std::vector<TXmlDtdPartKind>{dpEntity, dpEntity, dpEntity, dpEntity, dpElement, dpNotation,
                                                          dpEntity, dpComment, dpInstruction, dpError}));
}

TEST(XmlDoctype, AttachedTextNeverOpensAFile) {
    const test::TempDir dir;
    std::filesystem::create_directory(dir / "dtd");
    WriteFile(dir / "dtd" / "types.dtd", "<!ENTITY fromSubset 'subset'>");
    WriteFile(dir / "secret.txt", "secret");
    const std::string xml =
        "<!DOCTYPE r SYSTEM 'dtd/types.dtd' [<!ENTITY file SYSTEM 'secret.txt'>]>"
        "<r a='&file;'>&fromSubset;|&file;|</r>";
    WriteFile(dir / "doc.xml", xml);

    // Loaded from its file, the document resolves both against the file's folder.
    TXmlParser loaded;
    ASSERT_TRUE(loaded.LoadFromFile(dir / "doc.xml"));
    EXPECT_EQ(loaded.SourceName(), (dir / "doc.xml").string());
    EXPECT_EQ(Trace(loaded), "!DOCTYPE|<r a=secret>|'subset|secret|'|</r>");

    // The same text attached, as an answer from a server arrives, reads them as empty.
    TXmlParser attached;
    attached.AttachText(xml);
    EXPECT_EQ(Trace(attached), "!DOCTYPE|<r a=>|'fromSubset||'|</r>");

    TXmlParser missing;
    EXPECT_FALSE(missing.LoadFromFile(dir / "none.xml"));
    EXPECT_EQ(missing.DocumentText(), "");
    EXPECT_FALSE(missing.NextPart());
}

TEST(XmlDoctype, EntityExpansionIsBoundedAndNeverThrows) {
    std::string laughs = "<!DOCTYPE r [<!ENTITY l0 'ha'>";
    for (int i = 1; i <= 12; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " '" + [&] {
            std::string refs;
            for (int k = 0; k < 10; ++k) refs += "&l" + std::to_string(i - 1) + ";";
            return refs;
        }() + "'>";
    laughs += "]><r a='&l12;'>&l12;</r>";
    const struct {
        std::string name, xml;
    } cases[] = {
        {"self reference", "<!DOCTYPE r [<!ENTITY a 'x&a;'>]><r a='&a;'>&a;</r>"},
        {"mutual reference", "<!DOCTYPE r [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><r>&a;</r>"},
        {"parameter self reference",
         "<!DOCTYPE r [<!ENTITY % p '%p;'> %p; <!ENTITY % q 'x%q;'>"
         "<!ELEMENT r %q;>]><r></r>"},
        {"exponential", laughs},
    };
    for (const auto& [name, xml] : cases) {
        TXmlParser parser;
        parser.SetCollapseWhiteSpace(false);
        parser.AttachText(xml);
        parser.Rewind();
        std::size_t text = 0;
        std::string last;
        while (parser.NextPart()) {
            text += parser.PartText().size();
            for (const auto& attr : parser.PartAttributes()) text += attr.Value.size();
            last = test::PartTrace(parser);
        }
        EXPECT_EQ(last, "</r>") << name; // the document is read to its end
        EXPECT_LE(text, 2 * TXmlParser::kMaxExpansion) << name;
    }
    // The bound stops an endless expansion early: a self reference yields at most one "x" per level.
    EXPECT_EQ(Trace("<!DOCTYPE r [<!ENTITY a 'x&a;'>]><r>&a;</r>"),
              "!DOCTYPE|<r>|'" + std::string(TXmlParser::kMaxEntityDepth, 'x') + "'|</r>");
}

TEST(XmlDoctype, MalformedDeclarationsEndWhereTheyCan) {
    const struct {
        std::string xml, trace;
    } cases[] = {
        {"<!DOCTYPE r [ % no semicolon ]><r/>", "!DOCTYPE|<r/>"},
        {"<!DOCTYPE r SYSTEM><r/>", "!DOCTYPE|<r/>"},
        {"<!DOCTYPE r PUBLIC 'only public'><r/>", "!DOCTYPE|<r/>"},
        {"<!DOCTYPE r [<!ENTITY e 'never closed>]><r/>", "!DOCTYPE"},
        {"<!DOCTYPE r [<!ATTLIST>]><r/>", "!DOCTYPE|<r/>"},
        {"<!DOCTYPE r [<!ELEMENT>]><r/>", "!DOCTYPE|<r/>"},
        {"<!DOCTYPE r [<!ENTITY % e '<!ENTITY % e \"x\">'> %e; %e;]><r/>", "!DOCTYPE|<r/>"},
        {"<!DOCTYPE r [<!ENTITY % p 'SYSTEM \"x\"> <stray/'>]><r/>", "!DOCTYPE|<r/>"},
        {"<!DOCTYPE r [<!ENTITY d '<!DOCTYPE x [<!ENTITY y \"z\">]>'>]><r>&d;&y;</r>",
         "!DOCTYPE|<r>|''|!DOCTYPE|'z'|</r>"},
        {"<!DOCTYPE", "!DOCTYPE"},
    };
    for (const auto& [xml, trace] : cases) EXPECT_EQ(Trace(xml), trace) << xml;
}
