// JSON-RPC 1.1: a record is an object without its zero, false, empty and nil members, an array an array, and a
// parameter set the comma-separated list of its positional values. Text is UTF-8 on the wire.

#include <cmath>
#include <stdexcept>

#include "foundation/zel_utils.h"
#include "rpc/zel_jsonparser.h"
#include "rpc/zel_rpcitem.h"
#include "rpc/zel_rpcitem_detail.h"
#include "rpc/zel_rpcutils.h"

using zel_rpc_detail::Fail;

namespace {

constexpr double kUnixEpochDays = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

bool IsPlainAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\\' || c == '"' || c == '/' ||
            static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

void AppendString(std::string& out, std::string_view text) {
    out += '"';
    if (IsPlainAscii(text))
        out += text;
    else
        out += JsonEscape(AnsiToCharset(text, "UTF-8"));
    out += '"';
}

// Rounded to the nearest second, an exact half to the even neighbour. A day count holds milliseconds only
// approximately, so they are rounded first: otherwise 0.5 seconds would read as 0.4999... and round down.
std::int64_t DateTimeToSeconds(double days) {
    const auto ms = static_cast<std::int64_t>(std::llround((days - kUnixEpochDays) * kSecondsPerDay * 1000.0));
    std::int64_t seconds = ms / 1000;
    std::int64_t rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    if (rest > 500 || (rest == 500 && seconds % 2 != 0)) ++seconds;
    return seconds;
}

// A string value as it is held in memory: UTF-8 decoded once, then the escapes resolved.
void DecodeString(std::string_view value, std::string& target) {
    bool plain = true;
    for (char c : value)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\\') plain = false;
    if (plain)
        target.assign(value);
    else
        target = JsonUnescape(CharsetToAnsi(value, "UTF-8", false));
}

bool IsTrueOrFalse(std::string_view value, std::int32_t& ordinal) {
    if (zel_rpc_detail::SameName(value, "true"))
        ordinal = 1;
    else if (zel_rpc_detail::SameName(value, "false"))
        ordinal = 0;
    else
        return false;
    return true;
}

bool IsContainer(const TZelJsonParser& parser) {
    return parser.TokenKind() == jtObject || parser.TokenKind() == jtArray;
}

bool IsScalar(const TZelJsonParser& parser) {
    return parser.TokenKind() == jtBareValue || parser.TokenKind() == jtStringValue;
}

// Passes over the container just opened, up to its end.
void SkipContainer(TZelJsonParser& parser, int depth) {
    while (parser.Depth() > depth && parser.Next()) {
    }
}

void CheckDepth(const TZelRpcItem& item, int depth) {
    if (depth > zel_rpc_detail::kMaxNesting)
        Fail("Failed to parse JSON: values nest too deep in \"%s\".", {item.ClassName()});
}

// A member value of a record; empty when the member is left out.
void AppendMemberValue(const TZelRpcItem& item, const TZelRpcProperty& p, std::string& out) {
    switch (p.Kind) {
        case TZelRpcKind::Integer:
        case TZelRpcKind::Enumeration:
        case TZelRpcKind::Set: {
            const std::int32_t ordinal = p.GetOrdinal(item);
            if (ordinal == 0) return;
            out += p.IsBoolean ? "true" : std::to_string(ordinal);
            return;
        }
        case TZelRpcKind::Float: {
            const double value = p.GetFloat(item);
            if (value == 0.0) return;
            out += p.IsDateTime ? std::to_string(DateTimeToSeconds(value)) : FloatToStrDot(value, '.');
            return;
        }
        case TZelRpcKind::Int64:
            if (const std::int64_t value = p.GetInt64(item); value != 0) out += std::to_string(value);
            return;
        case TZelRpcKind::String: {
            const std::string& text = p.GetString(item);
            if (text.empty()) return;
            if (p.IsBinary)
                out.append("\"").append(Base64EncodeStr(text, false)).append("\"");
            else
                AppendString(out, text);
            return;
        }
        case TZelRpcKind::Object:
            if (const TZelRpcItem* value = p.GetObject(item)) {
                if (const auto* array = dynamic_cast<const TZelRpcArray*>(value); array && array->Count() == 0) return;
                value->WriteJson(out);
            }
            return;
    }
}

} // namespace

namespace zel_rpc_detail {

// The member or element Value set into a scalar property.
void SetValueFromJson(TZelRpcItem& item, const TZelRpcProperty& p, const std::string& value) {
    switch (p.Kind) {
        case TZelRpcKind::Integer:
        case TZelRpcKind::Enumeration:
        case TZelRpcKind::Set: {
            std::int32_t ordinal = 0;
            if (IsTrueOrFalse(value, ordinal))
                p.SetOrdinal(item, ordinal);
            else
                SetOrdinalChecked(item, p, item, value.empty() ? 0 : StrToInt32(value));
            return;
        }
        case TZelRpcKind::Float:
            if (value.empty())
                p.SetFloat(item, 0.0);
            else if (p.IsDateTime)
                p.SetFloat(item, static_cast<double>(StrToInt64(value)) / kSecondsPerDay + kUnixEpochDays);
            else
                p.SetFloat(item, StrToFloatDot(value, '.'));
            return;
        case TZelRpcKind::Int64: p.SetInt64(item, value.empty() ? 0 : StrToInt64(value)); return;
        case TZelRpcKind::String:
            if (p.IsBinary)
                p.StringRef(item) = Base64DecodeStr(value);
            else
                DecodeString(value, p.StringRef(item));
            return;
        case TZelRpcKind::Object: return;
    }
}

// Where a list belongs, the answer must hold an array, or null that names none; an object or a single value in its
// place would otherwise read as an empty list, and the caller would act on a list that the server never sent.
void CheckListToken(const TZelRpcItem& item, const TZelRpcProperty& p, const TZelJsonParser& parser) {
    if (p.Kind != TZelRpcKind::Object || p.ObjectClass == nullptr || !p.ObjectClass->IsArray) return;
    if (parser.TokenKind() == jtObject)
        Fail("Failed to parse JSON: the answer holds an object where the list \"%s\" belongs in \"%s\".",
             {p.Name, item.ClassName()});
    if (IsScalar(parser) && !(parser.TokenKind() == jtBareValue && parser.Value() == "null"))
        Fail("Failed to parse JSON: the answer holds a single value where the list \"%s\" belongs in \"%s\".",
             {p.Name, item.ClassName()});
}

// The container just opened read into the object property.
void LoadObjectFromJson(TZelRpcItem& item, const TZelRpcProperty& p, TZelJsonParser& parser, int depth) {
    if (p.Kind != TZelRpcKind::Object)
        Fail("Property \"%s\" is not assigned or has invalid data type while loading json data in \"%s\".",
             {p.Name, item.ClassName()});
    CheckListToken(item, p, parser);
    p.EnsureObject(item).ReadJson(parser, depth + 1);
}

void WriteJsonParams(const TZelRpcParameters& params, std::string& out) {
    bool any = false;
    for (const TZelRpcProperty& p : params.Properties()) {
        if (!params.CanWrite(p)) continue;
        if (any) out += ',';
        any = true;
        switch (p.Kind) {
            case TZelRpcKind::Integer:
            case TZelRpcKind::Enumeration:
            case TZelRpcKind::Set:
                if (p.IsBoolean)
                    out += p.GetOrdinal(params) == 1 ? "true" : "false";
                else
                    out += std::to_string(p.GetOrdinal(params));
                break;
            case TZelRpcKind::Float:
                if (p.IsDateTime)
                    out += std::to_string(DateTimeToSeconds(p.GetFloat(params)));
                else
                    out += FloatToStrDot(p.GetFloat(params), '.');
                break;
            case TZelRpcKind::Int64: out += std::to_string(p.GetInt64(params)); break;
            case TZelRpcKind::String:
                if (p.IsBinary)
                    out.append("\"").append(Base64EncodeStr(p.GetString(params), false)).append("\"");
                else
                    AppendString(out, p.GetString(params));
                break;
            case TZelRpcKind::Object: {
                const TZelRpcItem* value = p.GetObject(params);
                if (value == nullptr)
                    Fail("Object for property %s is not assigned in object %s.", {p.TypeName, params.ClassName()});
                const std::size_t before = out.size();
                value->WriteJson(out);
                if (out.size() == before) out += p.ObjectClass->IsArray ? "[]" : "{}";
                break;
            }
        }
    }
    if (!any) out += "null";
}

void ReadJsonMessage(TZelRpcParameters& params, std::string_view text) {
    TZelJsonParser parser;
    parser.SetText(text);
    parser.Start();
    params.ReadJson(parser, 0);
}

} // namespace zel_rpc_detail

// ---------------------------------------------------------------------------------------------------------------
// Writing

void TZelRpcItem::WriteJson(std::string& out) const {
    const std::size_t start = out.size();
    for (const TZelRpcProperty& p : Properties()) {
        if (!CanWrite(p)) continue;
        const std::size_t memberStart = out.size();
        out += out.size() == start ? '{' : ',';
        out += '"';
        out += p.Name;
        out += "\":";
        const std::size_t valueStart = out.size();
        AppendMemberValue(*this, p, out);
        if (out.size() == valueStart) out.resize(memberStart);
    }
    if (out.size() != start) out += '}';
}

void TZelRpcIntegerArray::WriteJson(std::string& out) const {
    out += '[';
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(items_[i]);
    }
    out += ']';
}

void TZelRpcStringArray::WriteJson(std::string& out) const {
    out += '[';
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) out += ',';
        if (IsBinary())
            out.append("\"").append(Base64EncodeStr(items_[i], false)).append("\"");
        else
            AppendString(out, items_[i]);
    }
    out += ']';
}

void TZelRpcStructArray::WriteJson(std::string& out) const {
    out += '[';
    bool any = false;
    for (const auto& item : items_) {
        const std::size_t before = out.size();
        if (any) out += ',';
        const std::size_t itemStart = out.size();
        item->WriteJson(out);
        if (out.size() == itemStart)
            out.resize(before); // an item without members is left out
        else
            any = true;
    }
    out += ']';
}

// ---------------------------------------------------------------------------------------------------------------
// Reading

void TZelRpcItem::LoadFromJson(TZelJsonParser& parser) {
    ReadJson(parser, 1);
}

void TZelRpcItem::ReadJson(TZelJsonParser& parser, int depth) {
    CheckDepth(*this, depth);
    const int d = parser.Depth();
    const auto& table = Properties();
    std::size_t hint = 0;
    while (parser.Next() && parser.Depth() >= d) {
        // Members stand one level below the record; a token at the record's own level closes a nested container.
        if (parser.Depth() != d + 1) continue;
        const TZelRpcProperty* p = table.Find(parser.Key(), hint);
        if (p != nullptr) hint = static_cast<std::size_t>(p->Index) + 1;
        if (IsScalar(parser)) {
            if (p == nullptr || !CanRead(*p)) continue;
            if (p->Kind != TZelRpcKind::Object)
                zel_rpc_detail::SetValueFromJson(*this, *p, parser.Value());
            else
                zel_rpc_detail::CheckListToken(*this, *p, parser);
        } else if (IsContainer(parser)) {
            if (p != nullptr && p->Kind == TZelRpcKind::Object && CanRead(*p))
                zel_rpc_detail::LoadObjectFromJson(*this, *p, parser, depth);
            else
                SkipContainer(parser, d);
        }
    }
}

void TZelRpcArray::ReadJson(TZelJsonParser& parser, int depth) {
    CheckDepth(*this, depth);
    const int d = parser.Depth();
    std::string text;
    while (parser.Next() && parser.Depth() >= d) {
        switch (parser.TokenKind()) {
            case jtBareValue: AddAsString(parser.Value()); break;
            case jtStringValue:
                DecodeString(parser.Value(), text);
                AddAsString(text);
                break;
            case jtObject:
            case jtArray:
                // An element that opens a container; a closing token never reaches this depth.
                if (parser.Depth() > d) LoadItemFromJson(parser, depth);
                break;
            case jtNone: break;
        }
    }
}

void TZelRpcArray::LoadItemFromJson(TZelJsonParser& parser, int /*depth*/) {
    SkipContainer(parser, parser.Depth() - 1);
}

void TZelRpcStructArray::LoadItemFromJson(TZelJsonParser& parser, int depth) {
    AddNew().ReadJson(parser, depth + 1);
}

void TZelRpcParameters::ReadJson(TZelJsonParser& parser, int depth) {
    CheckDepth(*this, depth);
    const auto& table = Properties();
    const TZelRpcProperty* returnProp = ReturnProp();
    std::size_t next = 0;
    bool inParams = false;
    while (parser.Next()) {
        const int level = parser.Depth();
        if (level == 2) {
            inParams = false;
            if (direction_ == rdOutgoing && returnProp != nullptr && parser.Key() == "result") {
                if (returnProp->Kind == TZelRpcKind::Object) {
                    if (IsScalar(parser))
                        zel_rpc_detail::CheckListToken(*this, *returnProp, parser);
                    else
                        zel_rpc_detail::LoadObjectFromJson(*this, *returnProp, parser, depth);
                } else if (IsScalar(parser)) {
                    zel_rpc_detail::SetValueFromJson(*this, *returnProp, parser.Value());
                } else {
                    SkipContainer(parser, 1);
                }
            } else if (direction_ == rdIncoming && parser.Key() == "params") {
                inParams = parser.TokenKind() == jtArray;
            }
        } else if (level == 3 && inParams) {
            while (next < table.size() && !CanRead(table[next])) ++next;
            if (next >= table.size()) return; // more values than parameters: the rest is not read
            const TZelRpcProperty& p = table[next++];
            if (IsScalar(parser)) {
                zel_rpc_detail::CheckListToken(*this, p, parser);
                zel_rpc_detail::SetValueFromJson(*this, p, parser.Value());
            } else
                zel_rpc_detail::LoadObjectFromJson(*this, p, parser, depth);
        } else if (level < 3) {
            inParams = false;
        }
    }
    // The text ended before the answer was complete, or broke off as malformed.
    if (parser.Failed() || parser.Depth() > 0)
        Fail("Failed to parse JSON: the text ends before the answer is complete in \"%s\".", {ClassName()});
}

// ---------------------------------------------------------------------------------------------------------------
// Envelopes

std::string TZelRpcJsonRequest::GetText(std::string_view params) const {
    std::string out;
    out.reserve(params.size() + MethodName.size() + 48);
    out += R"({"version":"1.1","method":)";
    AppendString(out, MethodName);
    out += R"(,"params":[)";
    out += params;
    out += "]}";
    return out;
}

void TZelRpcJsonResponse::Parse(std::string_view text) {
    ErrorCode = 0;
    ErrorMessage.clear();
    TZelJsonParser parser;
    parser.SetText(text);
    parser.Start();
    bool versionSeen = false;
    bool inError = false;
    bool errorObject = false;
    bool codeValid = false;
    while (parser.Next()) {
        const int level = parser.Depth();
        if (level == 2 && parser.Key() == "version") {
            if (parser.Value() != "1.1")
                throw std::runtime_error("Failed to parse JSON: Invalid JSON-RPC version (version 1.1 expected).");
            versionSeen = true;
        } else if (level == 2 && parser.Key() == "error") {
            inError = true;
            if (parser.TokenKind() == jtObject) errorObject = true;
        } else if (inError && level == 3) {
            if (parser.Key() == "code") {
                try {
                    ErrorCode = StrToInt32(parser.Value());
                    codeValid = IsScalar(parser);
                } catch (const std::invalid_argument&) {
                    ErrorCode = 0;
                    codeValid = false;
                }
            } else if (parser.Key() == "message") {
                DecodeString(parser.Value(), ErrorMessage);
            }
        } else if (inError && level < 3) {
            inError = false;
        }
    }
    if (!versionSeen)
        throw std::runtime_error("Failed to parse JSON: Missing JSON-RPC version (version 1.1 expected).");
    // An error that names no code must not pass for success.
    if (errorObject && !codeValid) {
        ErrorCode = 0;
        throw std::runtime_error("Failed to parse JSON: Invalid JSON-RPC error (no numeric code)" +
                                 (ErrorMessage.empty() ? std::string() : ": " + ErrorMessage) + ".");
    }
}
