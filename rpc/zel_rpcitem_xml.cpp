// XML-RPC: a record is a struct without its zero, false, empty and nil members, an array an array, and a parameter
// set its list of params. Nothing is indented. Text is UTF-8 on the wire; the pull parser decodes it.

#include <stdexcept>

#include "foundation/zel_utils.h"
#include "rpc/zel_rpcitem.h"
#include "rpc/zel_rpcitem_detail.h"
#include "rpc/zel_rpcutils.h"

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Writing

// Every text passes both steps: each of them decides by itself, byte by byte, what it changes, so that no shortcut
// can wave through a byte that one of them would have changed (a carriage return, a control character).
void AppendText(std::string& out, std::string_view text) {
    out += XmlEscape(AnsiToCharset(text, "UTF-8"));
}

void AppendTyped(std::string& out, std::string_view type, std::string_view value) {
    out.append("<").append(type).append(">").append(value).append("</").append(type).append(">");
}

// A member's value; nothing when the member is left out.
void AppendMemberValue(const TZelRpcItem& item, const TZelRpcProperty& p, std::string& out) {
    switch (p.Kind) {
        case TZelRpcKind::Integer:
        case TZelRpcKind::Enumeration:
        case TZelRpcKind::Set: {
            const std::int32_t ordinal = p.GetOrdinal(item);
            if (ordinal == 0) return;
            if (p.IsBoolean)
                AppendTyped(out, "boolean", "1");
            else
                AppendTyped(out, "i4", std::to_string(ordinal));
            return;
        }
        case TZelRpcKind::Float: {
            const double value = p.GetFloat(item);
            if (value == 0.0) return;
            if (p.IsDateTime)
                AppendTyped(out, "dateTime.iso8601", DateTimeToIso8601(TDateTime{value}));
            else
                AppendTyped(out, "double", FloatToStrDot(value, '.'));
            return;
        }
        case TZelRpcKind::Int64:
            if (const std::int64_t value = p.GetInt64(item); value != 0) AppendTyped(out, "i8", std::to_string(value));
            return;
        case TZelRpcKind::String: {
            const std::string& text = p.GetString(item);
            if (text.empty()) return;
            if (p.IsBinary)
                AppendTyped(out, "base64", Base64EncodeStr(text, false));
            else
                AppendText(out, text);
            return;
        }
        case TZelRpcKind::Object:
            if (const TZelRpcItem* value = p.GetObject(item)) {
                if (const auto* array = dynamic_cast<const TZelRpcArray*>(value); array && array->Count() == 0) return;
                value->WriteXml(out);
            }
            return;
    }
}

} // namespace

namespace zel_rpc_detail {

void WriteXmlParams(const TZelRpcParameters& params, std::string& out) {
    for (const TZelRpcProperty& p : params.Properties()) {
        if (!params.CanWrite(p)) continue;
        out += "<param><value>";
        switch (p.Kind) {
            case TZelRpcKind::Integer:
            case TZelRpcKind::Enumeration:
            case TZelRpcKind::Set:
                if (p.IsBoolean)
                    AppendTyped(out, "boolean", p.GetOrdinal(params) == 1 ? "1" : "0");
                else
                    AppendTyped(out, "i4", std::to_string(p.GetOrdinal(params)));
                break;
            case TZelRpcKind::Float:
                if (p.IsDateTime)
                    AppendTyped(out, "dateTime.iso8601", DateTimeToIso8601(TDateTime{p.GetFloat(params)}));
                else
                    AppendTyped(out, "double", FloatToStrDot(p.GetFloat(params), '.'));
                break;
            case TZelRpcKind::Int64: AppendTyped(out, "i8", std::to_string(p.GetInt64(params))); break;
            case TZelRpcKind::String:
                if (p.IsBinary)
                    AppendTyped(out, "base64", Base64EncodeStr(p.GetString(params), false));
                else
                    AppendText(out, p.GetString(params));
                break;
            case TZelRpcKind::Object: {
                const TZelRpcItem* value = p.GetObject(params);
                if (value == nullptr)
                    zel_rpc_detail::Fail("Object for property %s is not assigned in object %s.",
                                         {p.TypeName, params.ClassName()});
                value->WriteXml(out);
                break;
            }
        }
        out += "</value></param>";
    }
}

} // namespace zel_rpc_detail

// ---------------------------------------------------------------------------------------------------------------
// Writing

void TZelRpcItem::WriteXml(std::string& out) const {
    const std::size_t start = out.size();
    out += "<struct>";
    bool any = false;
    for (const TZelRpcProperty& p : Properties()) {
        if (!CanWrite(p)) continue;
        const std::size_t memberStart = out.size();
        out.append("<member><name>").append(p.Name).append("</name><value>");
        const std::size_t valueStart = out.size();
        AppendMemberValue(*this, p, out);
        if (out.size() == valueStart) {
            out.resize(memberStart);
        } else {
            out += "</value></member>";
            any = true;
        }
    }
    if (any)
        out += "</struct>";
    else
        out.resize(start);
}

void TZelRpcIntegerArray::WriteXml(std::string& out) const {
    out += "<array><data>";
    for (std::int32_t value : items_) {
        out += "<value>";
        AppendTyped(out, "i4", std::to_string(value));
        out += "</value>";
    }
    out += "</data></array>";
}

void TZelRpcStringArray::WriteXml(std::string& out) const {
    out += "<array><data>";
    for (const std::string& text : items_) {
        out += "<value>";
        if (IsBinary())
            AppendTyped(out, "base64", Base64EncodeStr(text, false));
        else
            AppendText(out, text);
        out += "</value>";
    }
    out += "</data></array>";
}

void TZelRpcStructArray::WriteXml(std::string& out) const {
    out += "<array><data>";
    for (const auto& item : items_) {
        out += "<value>";
        item->WriteXml(out);
        out += "</value>";
    }
    out += "</data></array>";
}

// ---------------------------------------------------------------------------------------------------------------
// Envelopes

std::string TZelRpcXmlRequest::GetText(std::string_view params) const {
    std::string out;
    out.reserve(params.size() + MethodName.size() + 96);
    out += R"(<?xml version="1.0" encoding="UTF-8"?><methodCall><methodName>)";
    out += MethodName;
    out += "</methodName><params>";
    out += params;
    out += "</params></methodCall>";
    return out;
}
