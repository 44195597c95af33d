#include "app/erp/erp_statement.h"

#include <algorithm>

#include "foundation/ansi.h"

namespace {

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && IsNameStart(name.front()) && std::all_of(name.begin(), name.end(), IsNameChar);
}

// The position after a literal, quoted name or comment that starts at i, or i when none does.
std::size_t SkipQuoted(std::string_view sql, std::size_t i) {
    const auto closeOf = [](char open) { return open == '[' ? ']' : open; };
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '[') {
        const char close = closeOf(c);
        for (std::size_t j = i + 1; j < sql.size(); ++j) {
            if (sql[j] != close) continue;
            // A doubled closing character stands for itself.
            if (j + 1 < sql.size() && sql[j + 1] == close) {
                ++j;
                continue;
            }
            return j + 1;
        }
        return sql.size();
    }
    if (sql.substr(i, 2) == "--") {
        const auto end = sql.find('\n', i);
        return end == std::string_view::npos ? sql.size() : end + 1;
    }
    if (sql.substr(i, 2) == "/*") {
        // Block comments nest in T-SQL.
        int depth = 0;
        for (std::size_t j = i; j < sql.size(); ++j) {
            if (sql.substr(j, 2) == "/*") {
                ++depth;
                ++j;
            } else if (sql.substr(j, 2) == "*/") {
                ++j;
                if (--depth == 0) return j + 1;
            }
        }
        return sql.size();
    }
    return i;
}

} // namespace

std::string ErpParamType(const TErpParamValue& value) {
    struct {
        std::string operator()(TErpNull) const { return "nvarchar(1)"; }
        std::string operator()(std::int32_t) const { return "int"; }
        std::string operator()(std::int64_t) const { return "bigint"; }
        std::string operator()(bool) const { return "bit"; }
        std::string operator()(double) const { return "float"; }
        std::string operator()(const std::string& text) const {
            // Each Windows-1252 character is one UTF-16 unit.
            return text.size() <= 4000 ? "nvarchar(4000)" : "nvarchar(max)";
        }
        std::string operator()(const TErpBinary& binary) const {
            return binary.Bytes.size() <= 8000 ? "varbinary(8000)" : "varbinary(max)";
        }
        std::string operator()(TDateTime) const { return "datetime"; }
    } visitor;
    return std::visit(visitor, value);
}

bool TravelsAsNull(const TErpParamValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr && text->empty();
}

TErpPreparedStatement PrepareStatement(std::string_view sql, const TErpParams& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (!IsPlainName(params[i].Name)) throw EErpError("'" + params[i].Name + "' is not a valid parameter name");
        for (std::size_t j = 0; j < i; ++j)
            if (AnsiSameText(params[i].Name, params[j].Name))
                throw EErpError("The parameter '" + params[i].Name + "' is given twice");
    }
    const auto find = [&](std::string_view name) {
        return std::find_if(params.begin(), params.end(),
                            [&](const TErpParam& p) { return AnsiSameText(p.Name, name); });
    };

    TErpPreparedStatement prepared;
    prepared.Text.reserve(sql.size());
    std::size_t i = 0;
    while (i < sql.size()) {
        if (const auto after = SkipQuoted(sql, i); after != i) {
            prepared.Text.append(sql.substr(i, after - i));
            i = after;
            continue;
        }
        const char c = sql[i];
        // "::" is T-SQL's own (type::Method), and a name glued to the colon's left is no parameter either.
        const bool gluedLeft = i > 0 && (IsNameChar(sql[i - 1]) || sql[i - 1] == ':' || sql[i - 1] == '@');
        if (c == ':' && !gluedLeft && i + 1 < sql.size() && IsNameStart(sql[i + 1])) {
            std::size_t end = i + 1;
            while (end < sql.size() && IsNameChar(sql[end])) ++end;
            const auto name = sql.substr(i + 1, end - i - 1);
            const auto param = find(name);
            if (param == params.end()) throw EErpError("Parameter '" + std::string(name) + "' not found");
            // Spelt as declared: on a server with a case-sensitive collation, variable names are too.
            prepared.Text += '@' + param->Name;
            i = end;
            continue;
        }
        prepared.Text += c;
        ++i;
    }

    std::string assignments;
    for (const auto& param : params) {
        if (TravelsAsNull(param.Value)) assignments += "SET @" + param.Name + " = N'';\n";
        if (!prepared.Definitions.empty()) prepared.Definitions += ", ";
        prepared.Definitions += '@' + param.Name + ' ' + ErpParamType(param.Value);
        prepared.Values.emplace_back('@' + param.Name, &param.Value);
    }
    prepared.Text.insert(0, assignments);
    return prepared;
}
