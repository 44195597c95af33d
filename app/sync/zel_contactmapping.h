#pragma once

// What one ERP supplier or customer becomes on the groupware server: the contact's names, its communication links
// and the user fields that carry the ERP key, the numbers, the VAT id and the bank data. A pure function of the rows:
// no database, no server; TZelContactWriter puts the record onto the contact item.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/sync/zel_contactrows.h"
#include "foundation/datetime.h"
#include "foundation/zel_utils.h"
#include "rpc/api/rpc_itemslib_types.h"

struct TZelContactRecord {
    std::string Url;
    std::string Company;
    std::string Firstname;
    std::string Lastname;
    TRpcContactSex Sex = csNone;
    // What only a customer sets; a supplier's item keeps what the server holds.
    std::optional<std::string> Title;
    std::optional<std::string> Callname;
    std::optional<TDateTime> Birthday; // no date (0) for a text that is none
    TRpcComLinkList ComLinks;          // in order; they replace the item's
    // Name and value, in the order in which they are set; only those that the server defines reach the item.
    std::vector<std::pair<std::string, std::string>> UserFields;
};

TZelContactRecord MapSupplier(const TErpSupplierRows& rows);
// The birthday is read as the ERP writes it (day.month.year) or in formats' short date format.
TZelContactRecord MapCustomer(const TErpCustomerRows& rows, const TLocaleFormats& formats);
