#pragma once

// The archive set-up: one job that prepares the ERP database and the groupware server so that the documents that
// the ERP mails out are filed in the groupware. It adds the ERP workflows, turns every company's outgoing mail
// account into a relay through the groupware server, creates or updates the archive login, a category, a group, a
// filter and a contact per company, imports the archive rule and sets the archive extension.
//
// The job sees no widget: it takes a copy of what it needs, the pooled groupware client and the progress of the
// worker, and returns what the result dialog shows. Every failure is an exception that ends the job; what was
// written up to it stays, and a new run goes on from what both sides hold.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/erp/erp_connection.h"

class TZelJobProgress;
class TZelRpcClient;

struct TArchiveSetupOptions {
    // The ERP database of the settings window's ERP tab.
    TErpConnectionSettings Database;
    // The contact group of the synchronisation: the company contacts go there, and its group gets the categories.
    std::int32_t SelectedContactGroup = 0;
    // The groupware client's folder; empty or missing: no client, so no workflow that starts it.
    std::filesystem::path ClientInstallDir;
    // The folder of the shipped rule export files ("Resources" of the program folder).
    std::filesystem::path ResourcesDir;
    // The ERP's mail cipher as the deployment file holds it, enciphered with the system password.
    std::string ErpMailPassword;
    std::string ErpMailSalt;
};

struct TArchiveSetupResult {
    std::string ArchiveUserName;
    // Shown once in the result dialog; written nowhere.
    std::string ArchivePassword;
    // The web client's auto-login address; it holds the password.
    std::string ArchiveUrl;
    // At least one company sends through an OAuth account, which must be linked again.
    bool SmtpOAuthUsed = false;
};

// A failure that the job raises itself; its message is shown after "Die Konfiguration konnte nicht abgeschlossen
// werden!".
class EArchiveSetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

TArchiveSetupResult SetupKrvArchive(const TArchiveSetupOptions& options, TZelRpcClient& client,
                                    TZelJobProgress& progress);

// The text of the failure dialog: a first line chosen by the kind of failure, a line break and the message.
std::string ArchiveSetupErrorText(const std::exception& error);
// The text of the result dialog.
std::string ArchiveSetupResultText(const TArchiveSetupResult& result);
// Whether the address may be handed to the shell: only an http or https address is opened.
bool IsOpenableArchiveUrl(const std::string& url);
