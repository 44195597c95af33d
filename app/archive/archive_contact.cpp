#include "app/archive/archive_contact.h"

#include <set>

#include "app/archive/archive_smtp.h"
#include "app/contacts/contact_item.h"
#include "app/contacts/server_lock.h"
#include "foundation/zel_utils.h"
#include "rpc/api/rpc_itemslib_intf.h"
#include "rpc/api/rpc_userfieldslib_intf.h"

namespace {

void FillContact(TZelRpcClient& client, TRpcDetailedItem& item, const TArchiveCompany& company,
                 const std::string& sender, std::int32_t contactGroup) {
    SetContactDefaults(item, contactGroup);
    TRpcContactProperties& contact = item.Properties.Contact;
    contact.Url = Truncated(TrimText(company.Www), 255);
    contact.Company = Truncated(TrimText(company.Name), 64);
    contact.Sex = csNone;
    contact.ComLinks.Clear();
    const auto add = [&](TRpcComLinkKind kind, bool preferred, const std::string& text) {
        AddComLink(contact.ComLinks, kind, clcNone, preferred, TrimText(text));
    };
    add(clkLetter, true, CompanyPostalText(company));
    add(clkPhone, true, company.Phone);
    add(clkFax, true, company.Fax);
    add(clkEmail, true, sender);
    add(clkEmail, sender.empty(), company.Email);

    TRpcUserFields userFields(client);
    const rpc_userfieldslib_types::TRpcUserFieldList fields = userFields.GetList();
    // Set as the synchronisation sets them on the contacts it writes.
    SetItemUserField(item, fields, "Kontakttyp", "Sonstige");
    SetItemUserField(item, fields, "IBAN", TrimText(company.Iban));
    SetItemUserField(item, fields, "Belegabsender", "True");
    SetItemUserField(item, fields, "Belegempfaenger", "False");
}

} // namespace

std::string CompanyPostalText(const TArchiveCompany& company) {
    const std::string street = TrimText(company.Street);
    if (street.empty()) return {};
    const std::string town = TrimText(TrimText(company.PostCode) + " " + TrimText(company.City));
    return TrimText(street + " , " + town + ", " + TrimText(company.Country));
}

std::int32_t EnsureCompanyContact(TZelRpcClient& client, const TArchiveCompany& company, const std::string& sender,
                                  std::int32_t contactGroup) {
    TRpcItems items(client);
    const struct {
        std::string Text;
        TRpcComLinkKind Kind;
    } searches[] = {{sender, clkEmail},
                    {company.Email, clkEmail},
                    {company.Phone, clkPhone},
                    {company.Fax, clkFax},
                    {CompanyPostalText(company), clkLetter}};
    TRpcComLinkList found;
    for (const auto& search : searches) {
        const std::string text = TrimText(search.Text);
        if (text.empty()) continue;
        found = items.GetComLinkList(text, {search.Kind}, false);
        if (found.Count() > 0) break;
    }

    // A contact may hold the searched text twice (a company without its own sender has its address as sender and
    // as address), so the links are counted by their contact: one contact found is that company's.
    std::set<std::int32_t> contacts;
    for (const TRpcComLinkItem& link : found) contacts.insert(link.ItemRef);
    if (contacts.size() == 1) {
        const std::int32_t id = *contacts.begin();
        WithLock(items, id, [&] {
            TRpcDetailedItem item = items.Get(id, false);
            FillContact(client, item, company, sender, contactGroup);
            items.Put(item);
        });
        return id;
    }
    // No match, or several that cannot be told apart: a contact of its own.
    TRpcDetailedItem item;
    FillContact(client, item, company, sender, contactGroup);
    return items.New(item, false);
}
