#pragma once

// The SMTP relay step of the archive set-up: every company's outgoing mail account in the ERP becomes a relay
// through the groupware server. The groupware gets an SMTP account with the company's own settings, so that it can
// send on through the company's mail server, and the ERP's settings of the company are rewritten to deliver to the
// groupware's SMTP access port as its relay user.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TErpConnection;
class TZelRpcClient;

// One company with an active mail configuration, as the ERP holds it.
struct TArchiveCompany {
    std::string Name;
    std::string Street;
    std::string PostCode;
    std::string City;
    std::string Country;
    std::string Phone;
    std::string Fax;
    std::string Email;
    std::string Www;
    std::string Iban;
    std::int32_t MailSettings = 0; // kEMailEinstellungen
    std::string SmtpHost;
    std::int32_t SmtpPort = 0;
    std::string SmtpUser;
    std::string SmtpPassword; // enciphered by the ERP
    std::string SenderField;  // cAbsender
    std::int32_t Security = 0;
    std::int32_t OauthToken = 0; // 0: no OAuth
};

// Throws EArchiveSetupError when the ERP has no such company.
std::vector<TArchiveCompany> ReadArchiveCompanies(TErpConnection& connection);

// cAbsender, else the company's address; throws EArchiveSetupError when both are empty.
std::string CompanySender(const TArchiveCompany& company);

// "KRV-Archive (" + name + ")": the company's relay account, category and group.
std::string ArchiveObjectName(std::string_view companyName);
// The relay user name that the ERP logs in to the groupware with.
std::string RelaySmtpUserName(std::string_view companyName);

// The cipher under which the ERP keeps its mail passwords. Password and salt stay enciphered with the system
// password and are deciphered for each use.
class TErpMailCipher {
public:
    // Throws EArchiveSetupError when either value is missing or cannot be deciphered: without the cipher the job
    // could read no company's password and would write passwords that the ERP cannot read.
    TErpMailCipher(std::string password, std::string salt);

    [[nodiscard]] std::string DecryptSmtpPassword(std::string_view hexText) const;
    [[nodiscard]] std::string EncryptSmtpPassword(std::string_view text) const;

private:
    std::string password_;
    std::string salt_;
};

// Creates or updates the groupware's SMTP account of that name.
void EnsureSmtpAccount(TZelRpcClient& client, std::string_view name, std::string_view host, std::int32_t port,
                       bool oauth, std::int32_t security, std::string_view sender, std::string_view password,
                       std::string_view userName);

struct TRelayTarget {
    std::string Host; // the groupware host in its ASCII form
    std::int32_t Port = 0;
    std::string Password; // of the relay user, set in this run
};

// Converts one company; gives whether its account uses OAuth. A company converted before keeps its groupware
// account and gets the new relay password; whether it used OAuth is then read from that account.
bool ConvertCompanyMail(TErpConnection& connection, TZelRpcClient& client, const TErpMailCipher& cipher,
                        const TArchiveCompany& company, const TRelayTarget& relay);
