#include "app/archive/archive_contact.h"

#include <set>

#include "app/archive/archive_smtp.h"
#include "app/archive/archive_steps.h"
#include "app/sync/zel_sync.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_lang.h"
#include "rpc/api/rpc_itemslib_intf.h"
#include "rpc/api/rpc_userfieldslib_intf.h"

namespace {

void AddLink(TRpcContactProperties& contact, TRpcComLinkKind kind, bool preferred, const std::string& text) {
    const std::string trimmed = TrimText(text);
    if (trimmed.empty()) return;
    TRpcComLinkItem link;
    link.Kind = kind;
    link.Category = clcNone;
    link.Preferred = preferred;
    link.Text = trimmed;
    contact.ComLinks.Add(std::move(link));
}

void FillContact(TZelRpcClient& client, TRpcDetailedItem& item, const TArchiveCompany& company,
                 const std::string& sender, std::int32_t contactGroup) {
    item.Kind = ikContact;
    item.GroupRef = contactGroup;
    item.State = isDone;
    item.Priority = ipNormal;
    item.Flags = {ifRead};
    item.Subject = ZelLangText("TZelMain.ContactNoName", "Kontakt ohne Namen");
    TRpcContactProperties& contact = item.Properties.Contact;
    contact.Url = Truncated(TrimText(company.Www), 255);
    contact.Company = Truncated(TrimText(company.Name), 64);
    contact.Sex = csNone;
    contact.ComLinks.Clear();
    AddLink(contact, clkLetter, true, CompanyPostalText(company));
    AddLink(contact, clkPhone, true, company.Phone);
    AddLink(contact, clkFax, true, company.Fax);
    AddLink(contact, clkEmail, true, sender);
    AddLink(contact, clkEmail, sender.empty(), company.Email);

    TRpcUserFields userFields(client);
    const rpc_userfieldslib_types::TRpcUserFieldList fields = userFields.GetList();
    // Set as the synchronisation sets them on the contacts it writes.
    TZelSyncPass::SetItemUserField(item, fields, "Kontakttyp", "Sonstige");
    TZelSyncPass::SetItemUserField(item, fields, "IBAN", TrimText(company.Iban));
    TZelSyncPass::SetItemUserField(item, fields, "Belegabsender", "True");
    TZelSyncPass::SetItemUserField(item, fields, "Belegempfaenger", "False");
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
