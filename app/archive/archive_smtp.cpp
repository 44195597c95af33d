#include "app/archive/archive_smtp.h"

#include <stdexcept>

#include "app/archive/archive_setup.h"
#include "app/archive/archive_steps.h"
#include "app/erp/erp_connection.h"
#include "app/settings/deployment.h"
#include "foundation/ansi.h"
#include "foundation/zel_aes.h"
#include "foundation/zel_systempassword.h"
#include "foundation/zel_utils.h"
#include "rpc/api/rpc_smtpaccountslib_intf.h"

namespace {

constexpr const char* kCompanyQuery =
    R"(SELECT cName, cStrasse, cPLZ, cOrt, cLand, cTel, cFax, cEMail, cWWW, cIBAN, kEMailEinstellungen, cServerSMTP, )"
    R"(nPortSMTP,  cNutzernameSMTP, cPasswortSMTP, cAbsender, nSecurity, kOauthToken FROM "dbo"."tEMailEinstellung" )"
    R"(JOIN "dbo"."tFirma" ON "dbo"."tEMailEinstellung"."kFirma" = "dbo"."tFirma"."kFirma" WHERE cAktiv='Y';)";

// The ERP numbers its security modes 1 and 3 for STARTTLS, 2 and 4 for a TLS connection from the start.
TRpcSmtpEncrypt EncryptionOf(std::int32_t security) {
    switch (security) {
        case 1:
        case 3: return seSTARTTLS;
        case 2:
        case 4: return seSSL;
        default: return seNo;
    }
}

bool IsConverted(const TArchiveCompany& company) {
    constexpr std::string_view kPrefix = "vxsmtp#KRV";
    return company.SmtpUser.size() >= kPrefix.size() &&
           AnsiSameText(std::string_view(company.SmtpUser).substr(0, kPrefix.size()), kPrefix);
}

// Whether the relay account that the first conversion made sends with OAuth; the ERP no longer tells.
bool RelayAccountUsesOAuth(TZelRpcClient& client, std::string_view name) {
    TRpcSmtpAccounts accounts(client);
    for (const TRpcSmtpAccount& account : accounts.GetList())
        if (AnsiSameText(account.Name, name)) return account.Authenticate == saOAuth2;
    return false;
}

} // namespace

std::vector<TArchiveCompany> ReadArchiveCompanies(TErpConnection& connection) {
    std::vector<TArchiveCompany> companies;
    for (const TErpRow row : connection.Query(kCompanyQuery)) {
        TArchiveCompany& company = companies.emplace_back();
        company.Name = row.Field("cName").AsString();
        company.Street = row.Field("cStrasse").AsString();
        company.PostCode = row.Field("cPLZ").AsString();
        company.City = row.Field("cOrt").AsString();
        company.Country = row.Field("cLand").AsString();
        company.Phone = row.Field("cTel").AsString();
        company.Fax = row.Field("cFax").AsString();
        company.Email = row.Field("cEMail").AsString();
        company.Www = row.Field("cWWW").AsString();
        company.Iban = row.Field("cIBAN").AsString();
        company.MailSettings = row.Field("kEMailEinstellungen").AsInteger();
        company.SmtpHost = row.Field("cServerSMTP").AsString();
        company.SmtpPort = row.Field("nPortSMTP").AsInteger();
        company.SmtpUser = row.Field("cNutzernameSMTP").AsString();
        company.SmtpPassword = row.Field("cPasswortSMTP").AsString();
        company.SenderField = row.Field("cAbsender").AsString();
        company.Security = row.Field("nSecurity").AsInteger();
        company.OauthToken = row.Field("kOauthToken").AsInteger();
    }
    if (companies.empty())
        throw EArchiveSetupError("No company with valid and active SMTP configuration found in KRV-Wawi");
    return companies;
}

std::string CompanySender(const TArchiveCompany& company) {
    if (!company.SenderField.empty()) return company.SenderField;
    if (!company.Email.empty()) return company.Email;
    throw EArchiveSetupError("No valid email sender address found for company \"" + company.Name + "\"");
}

std::string ArchiveObjectName(std::string_view companyName) {
    return "KRV-Archive (" + std::string(companyName) + ")";
}

std::string RelaySmtpUserName(std::string_view companyName) {
    return "vxsmtp#" + UrlEncode(ArchiveObjectName(companyName));
}

TErpMailCipher::TErpMailCipher(std::string password, std::string salt)
    : password_(std::move(password)), salt_(std::move(salt)) {
    if (DecipheredDeploymentValue(password_).empty() || DecipheredDeploymentValue(salt_).empty())
        throw EArchiveSetupError("The ERP's mail password cipher is not configured (ErpMailPassword, ErpMailSalt)");
}

std::string TErpMailCipher::DecryptSmtpPassword(std::string_view hexText) const {
    if (hexText.empty()) return {};
    return TZelAes256(DecodeWithSystemPassword(password_), DecodeWithSystemPassword(salt_)).Decrypt(hexText);
}

std::string TErpMailCipher::EncryptSmtpPassword(std::string_view text) const {
    return TZelAes256(DecodeWithSystemPassword(password_), DecodeWithSystemPassword(salt_)).Encrypt(text);
}

void EnsureSmtpAccount(TZelRpcClient& client, std::string_view name, std::string_view host, std::int32_t port,
                       bool oauth, std::int32_t security, std::string_view sender, std::string_view password,
                       std::string_view userName) {
    TRpcSmtpAccounts accounts(client);
    TRpcSmtpAccountList list = accounts.GetList();
    CreateOrUpdate(accounts, list, name, [&](TRpcSmtpAccount& account) {
        account.Name = name;
        // An OAuth account cannot send until someone links it again on the server.
        account.State = oauth ? ssInactive : ssActive;
        account.Host = host;
        account.Port = port;
        account.Timeout = 30;
        account.MaxSize = 32 * 1024 * 1024;
        account.Authenticate = oauth ? saOAuth2 : (!userName.empty() || !password.empty()) ? saLogin : saNone;
        account.Encrypt = EncryptionOf(security);
        account.SslKind = sskAuto;
        account.Username = userName;
        account.Password = password;
        account.Kind = skEmail;
        account.Filter = sender;
    });
}

bool ConvertCompanyMail(TErpConnection& connection, TZelRpcClient& client, const TErpMailCipher& cipher,
                        const TArchiveCompany& company, const TRelayTarget& relay) {
    const std::string sender = CompanySender(company);
    const std::string name = ArchiveObjectName(company.Name);
    if (IsConverted(company)) {
        connection.Execute(R"(UPDATE "dbo"."tEMailEinstellung" SET cPasswortSMTP = :cPasswortSMTP, )"
                           R"(cAbsender = :cAbsender WHERE kEMailEinstellungen = :kEMailEinstellungen;)",
                           {{"cPasswortSMTP", cipher.EncryptSmtpPassword(relay.Password)},
                            {"cAbsender", sender},
                            {"kEMailEinstellungen", company.MailSettings}});
        return RelayAccountUsesOAuth(client, name);
    }

    bool oauth = false;
    std::string password;
    if (company.OauthToken < 1) {
        password = cipher.DecryptSmtpPassword(company.SmtpPassword);
    } else {
        const TErpQueryResult token =
            connection.Query(R"(SELECT cRefreshToken FROM "dbo"."tOauthToken" WHERE kOauthToken = :kOauthToken;)",
                             {{"kOauthToken", company.OauthToken}});
        if (token.Empty())
            throw EArchiveSetupError("Cannot find refresh token for OAuth configured smtp account for company \"" +
                                     company.Name + "\"");
        password = token.Row(0).Field("cRefreshToken").AsString();
        oauth = true;
    }
    EnsureSmtpAccount(client, name, company.SmtpHost, company.SmtpPort, oauth, company.Security, sender, password,
                      company.SmtpUser);

    // The rewritten settings and the spent token go together: a company whose settings are converted but whose
    // token row stayed would keep the token for ever, as a later run sees the company as converted.
    TErpTransaction transaction(connection);
    connection.Execute(
        R"(UPDATE "dbo"."tEMailEinstellung" SET cServerSMTP = :cServerSMTP, nPortSMTP = :nPortSMTP, )"
        R"(cNutzernameSMTP = :cNutzernameSMTP, cPasswortSMTP = :cPasswortSMTP,  cAbsender = :cAbsender, )"
        R"(nSecurity = :nSecurity, kOauthToken = :kOauthToken )"
        R"(WHERE kEMailEinstellungen = :kEMailEinstellungen;)",
        {{"cServerSMTP", relay.Host},
         {"nPortSMTP", relay.Port},
         {"cNutzernameSMTP", RelaySmtpUserName(company.Name)},
         {"cPasswortSMTP", cipher.EncryptSmtpPassword(relay.Password)},
         {"cAbsender", sender},
         {"nSecurity", 4},
         {"kOauthToken", TErpNull{}},
         {"kEMailEinstellungen", company.MailSettings}});
    if (company.OauthToken > 0)
        connection.Execute(R"(DELETE FROM "dbo"."tOauthToken" WHERE kOauthToken = :kOauthToken;)",
                           {{"kOauthToken", company.OauthToken}});
    transaction.Commit();
    return oauth;
}
