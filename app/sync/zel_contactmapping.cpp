// What one ERP supplier or customer becomes on the groupware server: a contact item with its names, its
// communication links and the user fields that carry the ERP key, the numbers, the VAT id and the bank data.

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/sync/zel_sync.h"
#include "foundation/ansi.h"
#include "foundation/datetime.h"
#include "foundation/zel_logfile.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_lang.h"
#include "rpc/api/rpc_itemslib_intf.h"
#include "rpc/zel_rpcerror.h"

namespace {

// Line breaks, form feeds and blanks removed also inside: VAT ids and bank data are typed with them.
std::string Stripped(std::string_view text) {
    return StripCharSet(text, "\n\f\r ");
}

std::string Field(const TZelSyncQuery& query, std::string_view column) {
    return TrimText(query.AsString(column));
}

// Two trimmed parts joined by a blank, the whole trimmed: "Müller GmbH" from "Müller" and "GmbH", or either alone.
std::string JoinTrimmed(const TZelSyncQuery& query, std::string_view first, std::string_view second) {
    return TrimText(Field(query, first) + " " + Field(query, second));
}

TRpcContactSex SexOf(std::string_view salutation) {
    const std::string lower = AnsiLowerCase(salutation);
    if (lower.find("herr") != std::string::npos) return csMale;
    if (lower.find("frau") != std::string::npos) return csFemale;
    return csNone;
}

// A date in the locale's short date format ("dd.mm.yyyy": day, month and year in the order that the format names
// them, with its date separator); a two-digit year falls into the century window, a missing year is this year's.
// Nothing for a text that is no date.
std::optional<TDateTime> ReadShortDate(std::string_view text, const TLocaleFormats& formats) {
    std::vector<int> parts;
    std::size_t pos = 0;
    std::vector<int> digitsPerPart;
    while (pos <= text.size()) {
        std::size_t end = text.find(formats.DateSeparator, pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(pos, end - pos);
        if (part.empty() || part.size() > 4) return std::nullopt;
        int value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        parts.push_back(value);
        digitsPerPart.push_back(static_cast<int>(part.size()));
        pos = end + 1;
    }
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;

    // The order of day, month and year as the format writes them.
    std::string order;
    for (const char c : formats.ShortDateFormat) {
        const char lower = static_cast<char>(c | 0x20);
        if ((lower == 'd' || lower == 'm' || lower == 'y') && order.find(lower) == std::string::npos) order += lower;
    }
    if (order.size() != 3) order = "dmy";
    const TDateTimeParts today = DecodeDateTime(Now());
    int day = 0;
    int month = 0;
    int year = today.Year;
    std::size_t index = 0;
    for (const char which : order) {
        if (which == 'y' && parts.size() == 2) continue;
        if (index >= parts.size()) return std::nullopt;
        const int value = parts[index];
        const int digits = digitsPerPart[index];
        ++index;
        if (which == 'd') day = value;
        if (which == 'm') month = value;
        if (which == 'y') {
            year = value;
            if (digits <= 2) {
                const int window = today.Year - formats.TwoDigitYearCenturyWindow;
                year += window / 100 * 100;
                if (formats.TwoDigitYearCenturyWindow > 0 && year < window) year += 100;
            }
        }
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    TDateTimeParts date;
    date.Year = year;
    date.Month = month;
    date.Day = day;
    return EncodeDateTime(date);
}

void AddLink(TRpcContactProperties& contact, TRpcComLinkKind kind, TRpcComLinkCategory category, bool preferred,
             const std::string& text) {
    if (text.empty()) return;
    TRpcComLinkItem link;
    link.Kind = kind;
    link.Category = category;
    link.Preferred = preferred;
    link.Text = text;
    contact.ComLinks.Add(std::move(link));
}

// The phone, fax, mobile and e-mail links of a row: of a contact person, or of a customer's address.
void AddPersonLinks(TRpcContactProperties& contact, const TZelSyncQuery& row, TRpcComLinkCategory category,
                    bool preferred) {
    AddLink(contact, clkPhone, category, preferred, Field(row, "cTel"));
    AddLink(contact, clkFax, category, preferred, Field(row, "cFax"));
    AddLink(contact, clkMobile, category, preferred, Field(row, "cMobil"));
    AddLink(contact, clkEmail, category, preferred, Field(row, "cMail"));
}

void AddContactPersonLinks(TRpcContactProperties& contact, TZelSyncQuery& detail, std::string_view keyColumn,
                           std::int32_t key) {
    detail.Open(
        R"(SELECT * FROM "dbo"."tansprechpartner" WHERE )" + std::string(keyColumn) + "=:ID ORDER BY kAnsprechpartner;",
        {{"ID", key}});
    for (; !detail.Eof(); detail.Next()) AddPersonLinks(contact, detail, clcNone, false);
}

struct TBankData {
    std::string Iban;
    std::string Bic;
};

TBankData ReadBankData(TZelSyncQuery& detail, std::string_view keyColumn, std::int32_t key) {
    detail.Open(R"(SELECT * FROM "dbo"."tkontodaten" WHERE )" + std::string(keyColumn) + "=:ID ORDER BY kKontoDaten;",
                {{"ID", key}});
    if (detail.Eof()) return {};
    return {Stripped(Field(detail, "cIBAN")), Stripped(Field(detail, "cBIC"))};
}

TRpcDetailedItem NewContact(std::int32_t group) {
    TRpcDetailedItem item;
    item.Kind = ikContact;
    item.GroupRef = group;
    item.State = isDone;
    item.Priority = ipNormal;
    item.Flags = {ifRead};
    item.Subject = ZelLangText("TZelMain.ContactNoName", "Kontakt ohne Namen");
    return item;
}

std::optional<std::string> UserFieldOf(const TRpcDetailedItem& item, std::string_view name) {
    for (const rpc_itemslib_types::TRpcUserFieldItem& field : item.UserFields)
        if (field.Name == name) return field.Value;
    return std::nullopt;
}

// The item that an earlier New of the contact made although its answer never came: a contact that shares a
// communication link with what the ERP rows make now and carries the same ERP key and kind in its user fields.
// Nothing when the contact has no link or the server keeps no ERP key.
std::optional<std::int32_t> FindUnansweredNew(TRpcItems& items, const TRpcDetailedItem& made) {
    const std::optional<std::string> key = UserFieldOf(made, "KRVContactKey");
    if (!key) return std::nullopt;
    std::set<std::int32_t> seen;
    for (const TRpcComLinkItem& link : made.Properties.Contact.ComLinks) {
        for (const TRpcComLinkItem& found : items.GetComLinkList(link.Text, TRpcComLinkKinds{link.Kind}, false)) {
            if (!seen.insert(found.ItemRef).second) continue;
            const TRpcDetailedItem candidate = items.Get(found.ItemRef, false);
            if (candidate.Kind == ikContact && UserFieldOf(candidate, "KRVContactKey") == key &&
                UserFieldOf(candidate, "Kontakttyp") == UserFieldOf(made, "Kontakttyp"))
                return candidate.ID;
        }
    }
    return std::nullopt;
}

// Writes one contact: the existing item of the key, read and locked, or a new one; the lock is released whatever
// happens once it was taken. fill sets what the ERP rows say. unanswered holds the keys whose New got no answer.
template <class Fill>
void WriteContact(TRpcItems& items, TZelSyncKeyMap& keyMap, std::int32_t key, std::int32_t group, std::int32_t userRef,
                  std::string_view logName, TZelLogFile* log, std::set<std::int32_t>& unanswered, Fill fill) {
    const std::string prefix = std::string(logName) + " with the KRV ID [" + std::to_string(key) + "] ";
    if (unanswered.contains(key)) {
        if (!keyMap.Find(key)) {
            TRpcDetailedItem made = NewContact(group);
            fill(made);
            if (const std::optional<std::int32_t> id = FindUnansweredNew(items, made)) {
                if (log != nullptr)
                    log->LogWithLevel(prefix + "was created by a call whose answer never came: item id " +
                                          std::to_string(*id) + " is taken into the key map",
                                      llWarning);
                keyMap.Store(key, *id);
            }
        }
        unanswered.erase(key);
    }
    std::optional<TRpcDetailedItem> existing;
    if (const std::optional<std::int32_t> id = keyMap.Find(key)) {
        try {
            TRpcDetailedItem item = items.Get(*id, false);
            try {
                items.Lock(item.ID);
            } catch (const EZelRpcError&) {
                // A lock of the program's own user was left by a pass that broke off between Lock and Unlock (the
                // program killed, the line broken): no pass holds a lock beyond its contact and only one runs at a
                // time. The lock is the user's to release, and the change would be lost if the contact were passed
                // over for it. A lock of anybody else stays theirs.
                if (userRef == 0 || item.LockData.LockState != lsLocked || item.LockData.UserRef != userRef) throw;
                if (log != nullptr)
                    log->LogWithLevel(prefix +
                                          "was still locked by this program's user from a pass that broke off; "
                                          "the lock is released and taken again",
                                      llWarning);
                try {
                    items.Unlock(item.ID);
                } catch (const EZelRpcError& e) {
                    // A server that frees such a lock only when the dead session expires: the pass ends before the
                    // contact, and the next one tries again.
                    throw std::runtime_error(prefix +
                                             "is still locked by this program's user from a pass that broke "
                                             "off, and the server keeps the lock: " +
                                             e.what());
                }
                items.Lock(item.ID);
            }
            existing = std::move(item);
        } catch (const EZelRpcError& e) {
            // Deleted on the server: made anew, under a new item id.
            if (!RegExMatch(e.what(), R"(Item id \([0-9]+\) not found)")) throw;
            keyMap.Remove(key);
        }
    }
    if (existing) {
        TRpcDetailedItem& item = *existing;
        try {
            fill(item);
            TRpcProtocolItem entry;
            entry.UserRef = userRef;
            entry.Text =
                ZelLangText("TZelMain.ContactUpdateRemark", "Dieser Kontakt wurde aus der KRV-Wawi aktualisiert.");
            item.Protocol.Add(std::move(entry));
            item.Flags.Include(ifProtocol);
            items.Put(item);
        } catch (...) {
            try {
                items.Unlock(item.ID);
            } catch (const std::exception&) {
                // The first failure is the one that tells what happened.
            }
            throw;
        }
        items.Unlock(item.ID);
        if (log != nullptr) log->LogWithLevel(prefix + "successfully updated", llMessage);
        return;
    }
    TRpcDetailedItem item = NewContact(group);
    fill(item);
    TRpcProtocolItem entry;
    entry.UserRef = userRef;
    entry.Text = ZelLangText("TZelMain.ContactImportRemark", "Dieser Kontakt wurde aus der KRV-Wawi importiert.");
    item.Protocol.Add(std::move(entry));
    item.Flags.Include(ifProtocol);
    std::int32_t id = 0;
    try {
        id = items.New(item, false);
    } catch (...) {
        // Whether the server made the item is unknown: a refusal and a proxy's page are the same exception.
        unanswered.insert(key);
        throw;
    }
    if (log != nullptr) log->LogWithLevel(prefix + "successfully created", llMessage);
    keyMap.Store(key, id);
}

// Empties what the mapping owns on every contact, new or existing.
void ResetContact(TRpcDetailedItem& item) {
    item.Properties.Contact.ComLinks.Clear();
    item.Protocol.Clear();
    item.Remarks.Clear();
}

} // namespace

void TZelSyncPass::SetItemUserField(TRpcDetailedItem& item, const std::string& name, const std::string& value) const {
    SetItemUserField(item, userFields_, name, value);
}

void TZelSyncPass::SetItemUserField(TRpcDetailedItem& item, const rpc_userfieldslib_types::TRpcUserFieldList& fields,
                                    const std::string& name, const std::string& value) {
    if (!HasUserField(fields, name)) return;
    for (rpc_itemslib_types::TRpcUserFieldItem& field : item.UserFields) {
        if (field.Name == name) {
            field.Value = value;
            return;
        }
    }
    rpc_itemslib_types::TRpcUserFieldItem field;
    field.Name = name;
    field.Value = value;
    item.UserFields.Add(std::move(field));
}

void TZelSyncPass::SyncSupplier(TRpcItems& items, TZelSyncQuery& rowQuery, TZelSyncKeyMap& keyMap,
                                TZelSyncQuery& detailQuery) {
    const auto key = static_cast<std::int32_t>(rowQuery.AsInteger("kLieferant"));
    try {
        // Everything of the row is read before the detail query runs; the row query stays on it meanwhile.
        WriteContact(items, keyMap, key, settings_.SelectedContactGroup, currentUser_.ID, "Supplier", log_,
                     state_.SupplierUnanswered, [&](TRpcDetailedItem& item) {
                         TRpcContactProperties& contact = item.Properties.Contact;
                         ResetContact(item);
                         contact.Url = Truncated(Field(rowQuery, "cWWW"), 255);
                         contact.Company = Truncated(JoinTrimmed(rowQuery, "cFirma", "cFirmenZusatz"), 64);
                         contact.Firstname = Truncated(Field(rowQuery, "cVorname"), 64);
                         contact.Lastname = Truncated(Field(rowQuery, "cNachname"), 64);
                         contact.Sex = SexOf(Field(rowQuery, "cAnrede"));

                         if (!Field(rowQuery, "cStrasse").empty())
                             AddLink(contact, clkLetter, clcNone, true,
                                     JoinTrimmed(rowQuery, "cStrasse", "cAdresszusatz") + ", " +
                                         JoinTrimmed(rowQuery, "cPLZ", "cOrt") + ", " + Field(rowQuery, "cLand"));
                         const std::string central = Field(rowQuery, "cTelZentralle");
                         AddLink(contact, clkPhone, clcNone, true, central);
                         AddLink(contact, clkPhone, clcNone, central.empty(), Field(rowQuery, "cTelDurchwahl"));
                         AddLink(contact, clkFax, clcNone, true, Field(rowQuery, "cFax"));
                         AddLink(contact, clkEmail, clcNone, true, Field(rowQuery, "cEMail"));

                         const std::string number = Field(rowQuery, "cLieferantID");
                         const std::string vatId = Stripped(Field(rowQuery, "cUstid"));
                         AddContactPersonLinks(contact, detailQuery, "kLieferant", key);
                         const TBankData bank = ReadBankData(detailQuery, "kLieferant", key);

                         SetItemUserField(item, "KRVContactKey", std::to_string(key));
                         SetItemUserField(item, "Kontakttyp", "Lieferant");
                         SetItemUserField(item, "Lieferantennummer", number);
                         SetItemUserField(item, "USt-IdNr", vatId);
                         SetItemUserField(item, "Belegabsender", "True");
                         SetItemUserField(item, "Belegempfaenger", "False");
                         if (!bank.Iban.empty()) SetItemUserField(item, "IBAN", bank.Iban);
                         if (!bank.Bic.empty()) SetItemUserField(item, "BIC", bank.Bic);
                     });
    } catch (const std::exception& e) {
        LogError("Supplier with the KRV ID [" + std::to_string(key) + "] error: " + e.what());
        throw;
    }
}

void TZelSyncPass::SyncCustomer(TRpcItems& items, TZelSyncQuery& rowQuery, TZelSyncKeyMap& keyMap,
                                TZelSyncQuery& detailQuery) {
    const auto key = static_cast<std::int32_t>(rowQuery.AsInteger("kKunde"));
    try {
        WriteContact(
            items, keyMap, key, settings_.SelectedContactGroup, currentUser_.ID, "Customer", log_,
            state_.CustomerUnanswered, [&](TRpcDetailedItem& item) {
                TRpcContactProperties& contact = item.Properties.Contact;
                ResetContact(item);
                contact.Url = Truncated(Field(rowQuery, "cWWW"), 255);
                contact.Callname = Truncated(Field(rowQuery, "cEbayName"), 64);
                if (const auto birthday = ReadShortDate(Stripped(Field(rowQuery, "cGeburtstag")), GetLocaleFormats()))
                    contact.Birthday = *birthday;
                else
                    contact.Birthday = TDateTime{};
                const std::string group = Field(rowQuery, "cName");
                const std::string number = Field(rowQuery, "cKundenNr");
                const std::string register_ = Stripped(Field(rowQuery, "cHRNr"));

                detailQuery.Open(R"(SELECT * FROM "dbo"."tAdresse" WHERE kKunde=:ID ORDER BY kAdresse;)",
                                 {{"ID", key}});
                if (detailQuery.Eof())
                    throw EZelSyncContactError("Cannot read address data for customer id \"" + std::to_string(key) +
                                               "\" from database.");
                std::string vatId;
                for (bool first = true; !detailQuery.Eof(); detailQuery.Next(), first = false) {
                    if (first) {
                        contact.Company = Truncated(JoinTrimmed(detailQuery, "cFirma", "cZusatz"), 64);
                        contact.Title = Truncated(Field(detailQuery, "cTitel"), 32);
                        contact.Firstname = Truncated(Field(detailQuery, "cVorname"), 64);
                        contact.Lastname = Truncated(Field(detailQuery, "cName"), 64);
                        contact.Sex = SexOf(Field(detailQuery, "cAnrede"));
                    }
                    const std::int64_t type = detailQuery.AsInteger("nTyp");
                    const TRpcComLinkCategory category = type == 1 ? clcInvoice : type == 0 ? clcSupplier : clcNone;
                    if (!Field(detailQuery, "cStrasse").empty())
                        AddLink(contact, clkLetter, category, first,
                                Field(detailQuery, "cStrasse") + ", " + JoinTrimmed(detailQuery, "cPLZ", "cOrt") +
                                    ", " + Field(detailQuery, "cLand"));
                    AddPersonLinks(contact, detailQuery, category, first);
                    vatId = Stripped(Field(detailQuery, "cUSTID"));
                }
                AddContactPersonLinks(contact, detailQuery, "kKunde", key);
                const TBankData bank = ReadBankData(detailQuery, "kKunde", key);

                SetItemUserField(item, "KRVContactGroup", group);
                SetItemUserField(item, "KRVContactKey", std::to_string(key));
                SetItemUserField(item, "Kontakttyp", "Kunde");
                SetItemUserField(item, "Kundennummer", number);
                SetItemUserField(item, "Handelsregisternummer", register_);
                SetItemUserField(item, "USt-IdNr", vatId);
                SetItemUserField(item, "Belegabsender", "False");
                SetItemUserField(item, "Belegempfaenger", "True");
                if (!bank.Iban.empty()) SetItemUserField(item, "IBAN", bank.Iban);
                if (!bank.Bic.empty()) SetItemUserField(item, "BIC", bank.Bic);
            });
    } catch (const std::exception& e) {
        LogError("Customer with the KRV ID [" + std::to_string(key) + "] error: " + e.what());
        throw;
    }
}
