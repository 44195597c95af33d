#pragma once

// The contact of a company on the groupware server, so that the documents filed from its own mail have a sender
// that the groupware knows.

#include <cstdint>
#include <string>

class TZelRpcClient;
struct TArchiveCompany;

// Street, post code with town, and country; empty for a company without a street.
std::string CompanyPostalText(const TArchiveCompany& company);

// Finds the company's contact by its sender, address, phone, fax or postal text and updates it when exactly one
// matches; else creates one. Gives its id.
std::int32_t EnsureCompanyContact(TZelRpcClient& client, const TArchiveCompany& company, const std::string& sender,
                                  std::int32_t contactGroup);
