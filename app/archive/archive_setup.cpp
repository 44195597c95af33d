#include "app/archive/archive_setup.h"

#include "app/archive/archive_contact.h"
#include "app/archive/archive_objects.h"
#include "app/archive/archive_rules.h"
#include "app/archive/archive_smtp.h"
#include "app/archive/archive_users.h"
#include "app/archive/archive_workflows.h"
#include "foundation/ansi.h"
#include "foundation/zel_integerlist.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_jobprogress.h"
#include "jobbase/zel_lang.h"
#include "rpc/api/rpc_infolib_intf.h"
#include "rpc/zel_rpcclient.h"
#include "rpc/zel_rpcerror.h"

namespace {

TRpcServerInfo GetArchiveServerInfo(TZelRpcClient& client) {
    TRpcInfo info(client);
    return info.GetServerInfo(false);
}

void ShowStep(TZelJobProgress& progress, std::int32_t position, const char* key, const char* text) {
    progress.SetPosition(position);
    progress.SetCaption(ZelLangText("TZelMain.ManualSetupCaption", "KRV-Archive/Workflows einrichten"));
    progress.SetDetail(ZelLangText(key, text));
}

std::string WithArgument(const std::string& format, std::string_view argument) {
    return FastStringReplace(format, "%s", argument, 0);
}

} // namespace

TArchiveSetupResult SetupKrvArchive(const TArchiveSetupOptions& options, TZelRpcClient& client,
                                    TZelJobProgress& progress) {
    TArchiveSetupResult result;
    const TErpMailCipher cipher(options.ErpMailPassword, options.ErpMailSalt);

    TErpConnection connection;
    connection.Open(options.Database);
    std::string erpVersion;
    if (!CheckErpVersion(connection, erpVersion))
        throw EArchiveSetupError("Unsupported KRV-Wawi version found, version 1.9 or higher required");

    ShowStep(progress, 33, "TZelMain.ManualSetupStatus2", "Die KRV-Workflows werden eingerichtet, bitte warten...");
    const std::filesystem::path handler = GetProtocolHandlerPath(options.ClientInstallDir);
    // The first remote call: a server that cannot be reached or refuses the login stops the job before the ERP
    // gets a single workflow.
    GetArchiveServerInfo(client);
    AddArchiveWorkflows(connection, erpVersion, handler);

    ShowStep(progress, 66, "TZelMain.ManualSetupStatus1",
             "Die KRV-Archive Konfiguration wird durchgef\xFChrt, bitte warten...");
    const std::vector<TArchiveCompany> companies = ReadArchiveCompanies(connection);
    const TRpcServerInfo server = GetArchiveServerInfo(client);
    if (server.AccessSmtpPort == 0)
        throw EArchiveSetupError("Mobile smtp access server is inactive and cannot be configured as relay");

    const TArchiveUsers users = EnsureArchiveUsers(client);
    result.ArchiveUserName = users.ArchiveUserName;
    result.ArchivePassword = users.ArchivePassword;
    result.ArchiveUrl = ArchiveAutoLoginUrl(server, users.ArchiveUserName, users.ArchivePassword);

    const TRelayTarget relay{client.Host, server.AccessSmtpPort, users.RelayPassword};
    TZelIntegerList categoryIds;
    TZelIntegerList groupIds;
    for (const TArchiveCompany& company : companies) {
        if (ConvertCompanyMail(connection, client, cipher, company, relay)) result.SmtpOAuthUsed = true;
        const std::string sender = CompanySender(company);
        const std::string name = ArchiveObjectName(company.Name);
        const std::int32_t category =
            EnsureArchiveCategory(client, name, users.AdminId, users.RelayId, users.ArchiveUserId);
        const std::int32_t group =
            EnsureArchiveGroup(client, name, company.Name, sender, category, options.SelectedContactGroup);
        EnsureArchiveFilter(client, "KRV-ARCHIVE (" + company.Name + ")", category, group);
        AddCategoryToColors(client, category);
        AddCategoryToTopics(client, category);
        EnsureCompanyContact(client, company, sender, options.SelectedContactGroup);
        categoryIds.Add(category);
        groupIds.Add(group);
    }

    ImportArchiveRules(client, options.ResourcesDir, categoryIds, groupIds);
    // Only this edition of the server has the archive extension.
    if (server.Edition == 8) PutArchiveExtensionSettings(client, result.SmtpOAuthUsed);
    connection.Close();
    return result;
}

std::string ArchiveSetupErrorText(const std::exception& error) {
    std::string first;
    if (dynamic_cast<const EErpError*>(&error) != nullptr) {
        first =
            ZelLangText("TZelMain.SetupKrvExceptionText1", "Fehler in der Kommunikation mit dem KRV MS-SQL Server!");
    } else if (dynamic_cast<const EZelRpcError*>(&error) != nullptr ||
               dynamic_cast<const EZelTransportError*>(&error) != nullptr) {
        first = ZelLangText("TZelMain.SetupKrvExceptionText3", "Fehler in der Kommunikation mit dem VOLANDRIX Server!");
    } else {
        first = ZelLangText("TZelMain.SetupKrvExceptionText4", "Die Konfiguration konnte nicht abgeschlossen werden!");
    }
    return first + "\r\n" +
           WithArgument(ZelLangText("TZelMain.SetupKrvExceptionText2", "Fehlermeldung: %s"), error.what());
}

std::string ArchiveSetupResultText(const TArchiveSetupResult& result) {
    std::string text = ZelLangText("TZelMain.SetupKrvSuccessText3",
                                   "F\xFCr die Anmeldung in KRV-Archive wurde ein neuer Benutzer mit folgenden Daten "
                                   "angelegt:");
    text += "\r\n\r\n" +
            WithArgument(ZelLangText("TZelMain.SetupKrvSuccessText4", "Benutzername: %s"), result.ArchiveUserName);
    text += "\r\n" + WithArgument(ZelLangText("TZelMain.SetupKrvSuccessText5", "Kennwort: %s"), result.ArchivePassword);
    if (result.SmtpOAuthUsed)
        text +=
            "\r\n\r\n" + ZelLangText("TZelMain.SetupKrvSuccessText2",
                                     "Mindestens ein SMTP Ausgangskonto in der KRV-Wawi verwendet eine OAuth2 "
                                     "Konfiguration. Die entsprechenden SMTP Konten m\xFCssen vor Verwendung nochmal "
                                     "neu verkn\xFCpft werden!");
    text += "\r\n\r\n" + ZelLangText("TZelMain.SetupKrvSuccessText1",
                                     "Die Einrichtung von KRV-Archive wurde erfolgreich abgeschlossen.");
    return text;
}

bool IsOpenableArchiveUrl(const std::string& url) {
    // The address comes from the server; the shell would run anything else that it names.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    const auto startsWith = [&](std::string_view scheme) {
        return url.size() > scheme.size() && AnsiSameText(std::string_view(url).substr(0, scheme.size()), scheme);
    };
    return startsWith("http://") || startsWith("https://");
}
