#include "app/erp/erp_server.h"

#include <algorithm>
#include <charconv>

#include "foundation/ansi.h"
#include "platform/net.h"

namespace {

bool IsAsciiAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool AllOf(std::string_view text, std::string_view extra) {
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return IsAsciiAlnum(c) || extra.find(c) != std::string_view::npos; });
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

} // namespace

TErpServerAddress ParseErpServer(std::string_view host, std::int32_t port) {
    TErpServerAddress address;
    const auto slash = host.find('\\');
    address.Host = host.substr(0, slash);
    if (slash != std::string_view::npos) address.Instance = host.substr(slash + 1);
    if (address.Host.empty() || !AllOf(address.Host, ".-_:"))
        throw EErpError("The database host \"" + AnsiToUtf8(host) + "\" is not a valid host name");
    if (slash != std::string_view::npos && (address.Instance.empty() || !AllOf(address.Instance, "_$#")))
        throw EErpError("The database instance in \"" + AnsiToUtf8(host) + "\" is not a valid instance name");
    if (port < 1 || port > 65535) throw EErpError("The database port " + std::to_string(port) + " is not valid");
    address.Port = static_cast<std::uint16_t>(port);
    return address;
}

std::optional<std::uint16_t> BrowserAnswerPort(std::string_view answer, std::string_view instance) {
    // 05, the length as 16 bits, then "key;value;...;;" once per instance.
    if (answer.size() < 3 || answer[0] != 0x05) return std::nullopt;
    const auto text = answer.substr(3);
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find(";;", start);
        if (end == std::string_view::npos) end = text.size();
        const auto fields = Split(text.substr(start, end - start), ';');
        start = end + 2;
        bool named = false;
        std::optional<std::uint16_t> port;
        for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
            if (AnsiSameText(fields[i], "InstanceName")) named = AnsiSameText(fields[i + 1], instance);
            if (AnsiSameText(fields[i], "tcp")) {
                std::uint16_t value = 0;
                const auto& digits = fields[i + 1];
                const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
                if (error == std::errc() && last == digits.data() + digits.size() && value != 0) port = value;
            }
        }
        if (named && port) return port;
    }
    return std::nullopt;
}

TErpServerAddress ResolveErpServer(const TErpConnectionSettings& settings, std::chrono::milliseconds timeout) {
    auto address = ParseErpServer(settings.Host, settings.Port);
    if (address.Instance.empty() || address.Port != 1433) return address;
    // CLNT_UCAST_INST: the one instance, named in the code page of the host.
    std::string request = "\x04" + address.Instance;
    request += '\0';
    const auto where =
        "The SQL Server Browser on " + address.Host + " (UDP " + std::to_string(settings.BrowserPort) + ")";
    if (const auto answer = platform::UdpExchange(address.Host, settings.BrowserPort, request, timeout)) {
        if (const auto port = BrowserAnswerPort(*answer, address.Instance))
            address.Port = *port;
        else
            address.BrowserNote =
                where + " knows no instance " + address.Instance + " that listens on TCP, so port 1433 was tried.";
    } else {
        address.BrowserNote =
            where + " did not answer for the instance " + address.Instance + ", so port 1433 was tried.";
    }
    return address;
}

std::string ErpServerConfig(std::string_view section, const TErpServerAddress& address,
                            const std::filesystem::path& caFile, std::int32_t connectTimeout,
                            std::int32_t queryTimeout) {
    std::string ca = "system";
    if (!caFile.empty()) {
        // The library hands the name to OpenSSL, which takes UTF-8 on every system.
        const auto utf8 = std::filesystem::absolute(caFile).u8string();
        ca.assign(utf8.begin(), utf8.end());
        // A value ends at a line break, "#" or ";", and its blanks are squeezed; such a name cannot be said.
        const bool sayable =
            std::none_of(
                ca.begin(), ca.end(),
                [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '#' || c == ';'; }) &&
            ca.find("  ") == std::string::npos && ca.front() != ' ' && ca.back() != ' ' && ca != "system";
        if (!sayable)
            throw EErpError("The certificate file \"" + Utf8ToAnsi(ca) + "\" cannot be used for the database");
    }
    const auto line = [](std::string_view key, const std::string& value) {
        return "\t" + std::string(key) + " = " + value + "\n";
    };
    std::string config = "[" + std::string(section) + "]\n";
    config += line("host", address.Host);
    config += line("port", std::to_string(address.Port));
    config += line("tds version", "7.4");
    // Without a CA file the library would take any certificate, even with encryption required.
    config += line("encryption", "require");
    config += line("ca file", ca);
    config += line("check certificate hostname", "yes");
    config += line("client charset", "UTF-8");
    config += line("connect timeout", std::to_string(std::max(connectTimeout, 1)));
    config += line("timeout", std::to_string(std::max(queryTimeout, 1)));
    return config;
}
