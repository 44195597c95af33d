// Reading XML-RPC with the pull parser. Tag and member names compare without regard to case; every other part of
// the document is passed over.

#include <stdexcept>

#include "foundation/zel_utils.h"
#include "foundation/zel_xmlparser.h"
#include "rpc/zel_rpcitem.h"
#include "rpc/zel_rpcitem_detail.h"
#include "rpc/zel_rpcutils.h"

using zel_rpc_detail::Fail;
using zel_rpc_detail::SameName;

namespace {

bool IsStart(const TXmlParser& parser, std::string_view name) {
    return parser.PartKind() == xpStartTag && SameName(parser.PartName(), name);
}

bool IsEnd(const TXmlParser& parser, std::string_view name) {
    return parser.PartKind() == xpEndTag && SameName(parser.PartName(), name);
}

bool HasHighBytes(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// A text part counts unless it is white space only. Text is decoded from UTF-8 exactly once: the parser does it
// when the document declares UTF-8 (or a declaration names no encoding); a document without any declaration is
// UTF-8 as well, and is decoded here. A second decoding would damage text that merely looks like UTF-8.
bool TakeText(const TXmlParser& parser, std::string& target) {
    if (parser.PartKind() != xpText) return false;
    const std::string& text = parser.PartText();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return true;
    if (parser.ActiveEncoding().empty() && HasHighBytes(text))
        target = CharsetToAnsi(text, "UTF-8", false);
    else
        target = text;
    return true;
}

// Passes over the element whose start tag was just read, up to and including its end tag.
void SkipElement(TXmlParser& parser) {
    std::size_t open = 1;
    while (open > 0 && parser.NextPart()) {
        if (parser.PartKind() == xpStartTag)
            ++open;
        else if (parser.PartKind() == xpEndTag)
            --open;
    }
}

void CheckDepth(const TZelRpcItem& item, int depth) {
    if (depth > zel_rpc_detail::kMaxNesting)
        Fail("Failed to parse XML: values nest too deep in \"%s\".", {item.ClassName()});
}

std::int32_t BooleanOrInteger(std::string_view text) {
    if (SameName(text, "true")) return 1;
    if (SameName(text, "false")) return 0;
    return StrToInt32(text);
}

} // namespace

namespace zel_rpc_detail {

void SetValueFromXml(TZelRpcItem& item, const TZelRpcProperty& p, TZelXmlRpcType type, const std::string& text) {
    auto invalid = [&] {
        Fail("Invalid value for property \"%s\" in object \"%s\": %s", {p.Name, item.ClassName(), text});
    };
    const bool ordinal =
        p.Kind == TZelRpcKind::Integer || p.Kind == TZelRpcKind::Set || p.Kind == TZelRpcKind::Enumeration;
    switch (type) {
        case xtInt:
            if (!ordinal) invalid();
            SetOrdinalChecked(item, p, item, text.empty() ? 0 : StrToInt32(text));
            return;
        case xtInt64:
            if (p.Kind != TZelRpcKind::Int64) invalid();
            p.SetInt64(item, text.empty() ? 0 : StrToInt64(text));
            return;
        case xtBoolean: {
            if (ordinal && (SameName(text, "true") || SameName(text, "false"))) {
                p.SetOrdinal(item, BooleanOrInteger(text));
                return;
            }
            if (p.Kind != TZelRpcKind::Enumeration) invalid();
            SetOrdinalChecked(item, p, item, text.empty() ? 0 : BooleanOrInteger(text));
            return;
        }
        case xtDouble:
            if (p.Kind != TZelRpcKind::Float) invalid();
            p.SetFloat(item, text.empty() ? 0.0 : StrToFloatDot(text, '.'));
            return;
        case xtDateTime:
            if (p.Kind != TZelRpcKind::Float) invalid();
            p.SetFloat(item, text.empty() ? 0.0 : Iso8601ToDateTime(text).Days);
            return;
        case xtString:
            if (p.Kind != TZelRpcKind::String) invalid();
            p.StringRef(item) = text;
            return;
        case xtBase64:
            if (p.Kind != TZelRpcKind::String) invalid();
            p.StringRef(item) = Base64DecodeStr(text);
            return;
        case xtStruct:
        case xtArray: return;
    }
}

// The struct or array whose start tag was just read, into the object property.
void LoadObjectFromXml(TZelRpcItem& item, const TZelRpcProperty& p, TXmlParser& parser, int depth) {
    if (p.Kind != TZelRpcKind::Object)
        Fail("Property \"%s\" is not assigned or has invalid data type while loading xml data in \"%s\".",
             {p.Name, item.ClassName()});
    p.EnsureObject(item).ReadXml(parser, depth + 1);
}

void ReadXmlMessage(TZelRpcParameters& params, std::string_view text) {
    // The parser reads a zero-terminated text; a view need not be one.
    const std::string document(text);
    TXmlParser parser;
    parser.SetCollapseWhiteSpace(false);
    parser.AttachText(document.c_str());
    parser.Rewind();
    params.ReadXml(parser, 0);
}

} // namespace zel_rpc_detail

// ---------------------------------------------------------------------------------------------------------------
// Reading

void TZelRpcItem::LoadFromXml(TXmlParser& parser) {
    ReadXml(parser, 1);
}

void TZelRpcItem::ReadXml(TXmlParser& parser, int depth) {
    CheckDepth(*this, depth);
    if (!IsStart(parser, "struct"))
        Fail("XML element is not struct (it's \"%s\") in \"%s\".", {parser.PartName(), ClassName()});
    const auto& table = Properties();
    std::size_t hint = 0;
    enum { kBetween, kInMember, kInName, kInValue } state = kBetween;
    std::string name;
    std::string text;
    TZelXmlRpcType type = xtString;
    auto reset = [&] {
        name.clear();
        text.clear();
        type = xtString;
    };
    while (parser.NextPart()) {
        switch (state) {
            case kBetween:
                if (IsStart(parser, "member"))
                    state = kInMember;
                else if (IsEnd(parser, "struct"))
                    return;
                break;
            case kInMember:
                if (IsStart(parser, "name")) {
                    state = kInName;
                } else if (IsStart(parser, "value")) {
                    state = kInValue;
                } else if (IsEnd(parser, "member")) {
                    const TZelRpcProperty* p = name.empty() ? nullptr : table.Find(name, hint);
                    if (p != nullptr) {
                        hint = static_cast<std::size_t>(p->Index) + 1;
                        // A single value where a list belongs is refused like any value of the wrong kind; read as
                        // nothing, it would leave an empty list that the server never sent. An empty value names none.
                        const bool listGiven = p->Kind == TZelRpcKind::Object && p->ObjectClass != nullptr &&
                                               p->ObjectClass->IsArray && (type != xtString || !text.empty());
                        if ((p->Kind != TZelRpcKind::Object || listGiven) && CanRead(*p))
                            zel_rpc_detail::SetValueFromXml(*this, *p, type, text);
                    }
                    reset();
                    state = kBetween;
                }
                break;
            case kInName:
                if (!TakeText(parser, name) && IsEnd(parser, "name")) state = kInMember;
                break;
            case kInValue:
                if (TakeText(parser, text)) break;
                if (IsEnd(parser, "value")) {
                    state = kInMember;
                } else if (parser.PartKind() == xpStartTag) {
                    type = XmlRpcTypeCode(parser.PartName());
                    if (type == xtStruct || type == xtArray) {
                        if (name.empty())
                            Fail(
                                "Cannot find name for struct while loading xml data in \"%s\" (xml file in wrong "
                                "order?).",
                                {ClassName()});
                        const TZelRpcProperty* p = table.Find(name, hint);
                        if (p != nullptr && p->Kind == TZelRpcKind::Object && CanRead(*p)) {
                            hint = static_cast<std::size_t>(p->Index) + 1;
                            zel_rpc_detail::LoadObjectFromXml(*this, *p, parser, depth);
                        } else {
                            SkipElement(parser);
                        }
                        // The member's remaining end tags pass unnoticed.
                        reset();
                        state = kBetween;
                    }
                } else if (parser.PartKind() == xpEmptyTag) {
                    type = XmlRpcTypeCode(parser.PartName());
                }
                break;
        }
    }
    Fail("Failed to parse XML in \"%s\".", {ClassName()});
}

void TZelRpcArray::ReadXml(TXmlParser& parser, int depth) {
    CheckDepth(*this, depth);
    if (!IsStart(parser, "array"))
        Fail("XML element is not array (it's \"%s\") in \"%s\".", {parser.PartName(), ClassName()});
    enum { kOutside, kInData, kInValue } state = kOutside;
    std::string text;
    TZelXmlRpcType type = xtString;
    while (parser.NextPart()) {
        switch (state) {
            case kOutside:
                if (IsStart(parser, "data"))
                    state = kInData;
                else if (IsEnd(parser, "array"))
                    return;
                break;
            case kInData:
                if (IsStart(parser, "value")) {
                    state = kInValue;
                    text.clear();
                    type = xtString;
                } else if (IsEnd(parser, "data")) {
                    state = kOutside;
                }
                break;
            case kInValue:
                if (TakeText(parser, text)) break;
                if (IsEnd(parser, "value")) {
                    AddAsString(type == xtBase64 ? Base64DecodeStr(text) : text);
                    state = kInData;
                } else if (parser.PartKind() == xpStartTag) {
                    type = XmlRpcTypeCode(parser.PartName());
                    if (type == xtStruct || type == xtArray) {
                        LoadItemFromXml(parser, depth);
                        state = kInData;
                    }
                }
                break;
        }
    }
    // The text ended early: what was read stays, and the list is not taken for complete.
    Fail("Failed to parse XML in \"%s\".", {ClassName()});
}

void TZelRpcArray::LoadItemFromXml(TXmlParser& parser, int /*depth*/) {
    SkipElement(parser);
}

void TZelRpcStructArray::LoadItemFromXml(TXmlParser& parser, int depth) {
    AddNew().ReadXml(parser, depth + 1);
}

void TZelRpcParameters::ReadXml(TXmlParser& parser, int depth) {
    CheckDepth(*this, depth);
    const auto& table = Properties();
    const std::string_view message = direction_ == rdIncoming ? "methodcall" : "methodresponse";
    std::size_t next = 0;
    auto nextParameter = [&]() -> const TZelRpcProperty& {
        while (next < table.size() && !CanRead(table[next])) ++next;
        if (next >= table.size()) Fail("Too many parameters while loading xml data in \"%s\".", {ClassName()});
        return table[next++];
    };
    enum { kOutside, kInMessage, kInParams, kInParam, kInValue } state = kOutside;
    std::string text;
    TZelXmlRpcType type = xtString;
    while (parser.NextPart()) {
        switch (state) {
            case kOutside:
                if (IsStart(parser, message)) state = kInMessage;
                break;
            case kInMessage:
                if (IsStart(parser, "params"))
                    state = kInParams;
                else if (IsEnd(parser, message))
                    state = kOutside;
                break;
            case kInParams:
                if (IsStart(parser, "param"))
                    state = kInParam;
                else if (IsEnd(parser, "params"))
                    state = kInMessage;
                break;
            case kInParam:
                if (IsStart(parser, "value")) {
                    state = kInValue;
                    text.clear();
                    type = xtString;
                } else if (IsEnd(parser, "param")) {
                    state = kInParams;
                }
                break;
            case kInValue:
                if (TakeText(parser, text)) break;
                if (parser.PartKind() == xpStartTag || parser.PartKind() == xpEmptyTag) {
                    type = XmlRpcTypeCode(parser.PartName());
                    if (type == xtStruct || type == xtArray) {
                        const TZelRpcProperty& p = nextParameter();
                        if (parser.PartKind() == xpStartTag) zel_rpc_detail::LoadObjectFromXml(*this, p, parser, depth);
                        state = kInParam;
                        text.clear();
                        type = xtString;
                    }
                } else if (IsEnd(parser, "value")) {
                    zel_rpc_detail::SetValueFromXml(*this, nextParameter(), type, text);
                    state = kInParam;
                    type = xtString;
                }
                break;
        }
    }
    if (state != kOutside) Fail("Failed to parse XML in \"%s\".", {ClassName()});
}

// ---------------------------------------------------------------------------------------------------------------
// Envelopes

void TZelRpcXmlResponse::Parse(std::string_view text) {
    FaultCode = 0;
    FaultString.clear();
    const std::string document(text);
    TXmlParser parser;
    parser.SetCollapseWhiteSpace(false);
    parser.AttachText(document.c_str());
    parser.Rewind();
    int state = 0;
    bool success = false;
    std::string name;
    std::string value;
    TZelXmlRpcType type = xtString;
    bool stop = false;
    while (!stop && parser.NextPart()) {
        const bool start = parser.PartKind() == xpStartTag;
        const bool end = parser.PartKind() == xpEndTag;
        const std::string& tag = parser.PartName();
        switch (state) {
            case 0:
                if (start && SameName(tag, "methodresponse")) state = 1;
                break;
            case 1:
                if (start && SameName(tag, "params")) {
                    // An answer, not a fault: nothing more to look for.
                    success = true;
                    stop = true;
                } else if (start && SameName(tag, "fault")) {
                    state = 2;
                } else if (end && SameName(tag, "methodresponse")) {
                    state = 0;
                }
                break;
            case 2:
                if (start && SameName(tag, "value"))
                    state = 3;
                else if (end && SameName(tag, "fault"))
                    state = 1;
                break;
            case 3:
                if (start && SameName(tag, "struct"))
                    state = 4;
                else if (end && SameName(tag, "value"))
                    state = 2;
                break;
            case 4:
                if (start && SameName(tag, "member"))
                    state = 5;
                else if (end && SameName(tag, "struct"))
                    state = 3;
                break;
            case 5:
                if (start && SameName(tag, "name"))
                    state = 6;
                else if (start && SameName(tag, "value"))
                    state = 7;
                else if (end && SameName(tag, "member"))
                    state = 4;
                break;
            case 6:
                if (TakeText(parser, name)) break;
                if (end && SameName(tag, "name")) state = 5;
                break;
            case 7:
                if (TakeText(parser, value)) break;
                if (start) {
                    type = XmlRpcTypeCode(tag);
                } else if (end && SameName(tag, "value")) {
                    if (SameName(name, "faultcode") && type == xtInt) {
                        FaultCode = StrToInt32(value);
                        success = true;
                    } else if (SameName(name, "faultstring")) {
                        FaultString = value;
                    }
                    state = 5;
                }
                break;
            default: break;
        }
    }
    // Stopping at "params" leaves the state inside the message; that is an answer all the same.
    if (!success || (state != 0 && !stop)) throw std::runtime_error("Failed to parse XML: Invalid method response.");
}
