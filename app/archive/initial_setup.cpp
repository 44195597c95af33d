#include "app/archive/initial_setup.h"

#include <chrono>
#include <string>

#include "app/settings/deployment.h"
#include "foundation/zel_json_object.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_jobprogress.h"
#include "jobbase/zel_lang.h"
#include "rpc/zel_httpclient.h"
#include "rpc/zel_rpcerror.h"

namespace {

const char* const kInvalidPayload = "Invalid config data payload";

// The object member of that name; an absent one, or one of another kind, fails the whole answer.
TZelJsonObject& Part(TZelJsonObject& root, std::string_view name) {
    if (!root.Exists(name)) throw EInitialSetupError(kInvalidPayload);
    TZelJsonItem& item = root.GetItem(name);
    if (item.Kind() != jkObject) throw EInitialSetupError(kInvalidPayload);
    return item.AsObject();
}

// The member as text: a number or a truth value as it is written ("password": 12345 is the password "12345"). The
// service has deleted the data by now, so an answer that can be read at all must not be thrown away.
std::string Text(TZelJsonObject& part, std::string_view name) {
    if (!part.Exists(name)) return {};
    const TZelJsonItem& item = part.GetItem(name);
    if (item.Kind() == jkObject || item.Kind() == jkArray) throw EInitialSetupError(kInvalidPayload);
    return item.AsString();
}

// A number, or a text that holds one; text that is no number, and a truth value, give 0.
std::int32_t Port(TZelJsonObject& part, std::string_view name) {
    if (!part.Exists(name)) return 0;
    const TZelJsonItem& item = part.GetItem(name);
    if (item.Kind() == jkObject || item.Kind() == jkArray) throw EInitialSetupError(kInvalidPayload);
    if (item.Kind() == jkBoolean) return 0;
    const std::int64_t port = item.AsInt64();
    return port >= 0 && port <= 65535 ? static_cast<std::int32_t>(port) : 0;
}

} // namespace

std::string StorageDataUrl(const std::string& makerHost, const std::string& installationKey) {
    // Percent-encoding, never the form's "+": the key is a path segment.
    std::string key = FastStringReplace(UrlEncode(installationKey), "+", "%20", rfReplaceAll);
    return "https://" + makerHost + "/ptq/rest/storage/" + key + "/data?delete=1";
}

TInitialSetupData ParseSetupData(const std::string& answer) {
    TZelJsonObject root;
    try {
        root.LoadFromString(Utf8ToAnsi1252(answer));
    } catch (const std::exception&) {
        throw EInitialSetupError(kInvalidPayload);
    }
    TZelJsonObject& groupware = Part(root, "volandrix");
    TZelJsonObject& database = Part(root, "krvMsSql");
    TInitialSetupData data;
    data.Connection.Host = Text(groupware, "hostname");
    data.Connection.Username = Text(groupware, "username");
    data.Connection.Password = Text(groupware, "password");
    data.Database.Host = Text(database, "hostname");
    data.Database.Port = Port(database, "port");
    data.Database.Database = Text(database, "database");
    data.Database.Username = Text(database, "username");
    data.Database.Password = Text(database, "password");
    return data;
}

TInitialSetupData DownloadSetupData(const TStorageServiceOptions& options, const std::string& installationKey,
                                    TZelJobProgress& progress) {
    if (options.MakerHost.empty()) throw EInitialSetupError("No storage service host is configured (MakerHost)");
    TZelHttpOptions http;
    http.ConnectTimeout = std::chrono::milliseconds(10000);
    http.ReadTimeout = std::chrono::milliseconds(10000);
    http.CaFile = options.CaFile;
    http.UserAgent = "VOLANDRIX Client";
    http.UseBasicAuth = true;
    http.UserName = DecipheredDeploymentValue(options.StorageUser);
    http.Password = DecipheredDeploymentValue(options.StoragePassword);
    http.FollowRedirects = false;
    if (http.UserName.empty() || http.Password.empty())
        throw EInitialSetupError("The storage service's login is not configured (StorageUser, StoragePassword)");

    TZelHttpClient client(http);
    TZelHttpRequest request;
    request.Url = StorageDataUrl(options.MakerHost, installationKey);
    request.MaxBodySize = 1024 * 1024;
    TZelHttpResponse response;
    try {
        response = client.Perform(request);
    } catch (const EZelTransportError& error) {
        // The transport names the address, and the address holds the key.
        throw EInitialSetupError(FastStringReplace(
            error.what(), request.Url, "https://" + options.MakerHost + "/ptq/rest/storage/...", rfReplaceAll));
    }
    if (progress.Finished()) throw EInitialSetupError("The set-up was cancelled");
    if (!response.Succeeded()) throw EInitialSetupError("The storage service answered " + response.StatusLine);
    return ParseSetupData(response.Body);
}

std::string InitialSetupErrorText() {
    return ZelLangText("TZelMain.InitialSetupError1", "Die Ersteinrichtung konnte nicht abgeschlossen werden!") +
           "\r\n" +
           ZelLangText("TZelMain.InitialSetupError2",
                       "Der eingegebene Installations-Schl\xFCssel ist bereits verwendet worden oder ung\xFCltig.") +
           "\r\n" +
           ZelLangText("TZelMain.InitialSetupError3", "Bitte starte die Einrichtung in Deinem Webclient erneut.");
}

void ApplyInitialSetupData(TSettings& settings, const TInitialSetupData& data) {
    settings.Interval = 5;
    settings.SyncContacts = true;
    settings.AutoStart = true;
    settings.AutoActivate = true;
    settings.BlockSizeContacts = 256;
    settings.Database.Host = data.Database.Host;
    settings.Database.Port = data.Database.Port;
    settings.Database.Database = data.Database.Database;
    settings.Database.Username = data.Database.Username;
    settings.Database.Password = data.Database.Password;
    settings.Connection = TConnectionSettings{};
    settings.Connection.Host = data.Connection.Host;
    settings.Connection.Username = data.Connection.Username;
    settings.Connection.Password = data.Connection.Password;
    settings.Connection.ProtocolKind = TProtocolKind::Rpcp;
    settings.Connection.Port = 9000;
    // A server on another port than the usual one is handed out as "host:port".
    const std::string& host = data.Connection.Host;
    const auto colon = host.rfind(':');
    if (colon != std::string::npos && colon > 0 && host.find(':') == colon && colon + 1 < host.size() &&
        colon + 6 >= host.size() && host.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        const int port = std::stoi(host.substr(colon + 1));
        if (port > 0 && port < 65536) {
            settings.Connection.Host = host.substr(0, colon);
            settings.Connection.Port = port;
        }
    }
    settings.Connection.ConnectTimeout = 10;
    settings.Connection.ReadTimeout = 60;
    settings.Connection.PoolSize = 4;
    settings.Connection.UseEncryption = true;
    settings.Connection.UseCompression = false;
}
