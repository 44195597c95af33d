#pragma once

// A compact trace of the parts of an XML document, for expectations that show a whole document at a glance:
// <a x=1> start tag, <a/> empty tag, </a> end tag, 'text', [cdata], ?target:text, ?xml, !-- and !DOCTYPE.

#include <string>

#include "foundation/zel_xmlparser.h"

namespace test {

inline std::string PartTrace(const TXmlParser& parser) {
    std::string attributes;
    for (const auto& attr : parser.PartAttributes()) attributes += " " + attr.Name + "=" + attr.Value;
    switch (parser.PartKind()) {
        case xpProlog: return "?xml";
        case xpComment: return "!--";
        case xpInstruction: return "?" + parser.PartName() + ":" + parser.PartText();
        case xpDoctype: return "!DOCTYPE";
        case xpStartTag: return "<" + parser.PartName() + attributes + ">";
        case xpEmptyTag: return "<" + parser.PartName() + attributes + "/>";
        case xpEndTag: return "</" + parser.PartName() + ">";
        case xpText: return "'" + parser.PartText() + "'";
        case xpCData: return "[" + parser.PartText() + "]";
        default: return "none";
    }
}

// Reads every part of an attached parser; the parts joined by "|".
inline std::string Trace(TXmlParser& parser) {
    std::string trace;
    parser.Rewind();
    while (parser.NextPart()) trace += (trace.empty() ? "" : "|") + PartTrace(parser);
    return trace;
}

inline std::string Trace(const std::string& text, bool collapse = false) {
    TXmlParser parser;
    parser.SetCollapseWhiteSpace(collapse);
    parser.AttachText(text);
    return Trace(parser);
}

} // namespace test
