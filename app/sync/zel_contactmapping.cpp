#include "app/sync/zel_contactmapping.h"

#include <algorithm>

#include "app/contacts/contact_item.h"
#include "foundation/ansi.h"

namespace {

// Line breaks, form feeds and blanks removed also inside: VAT ids and bank data are typed with them.
std::string Stripped(std::string_view text) {
    return StripCharSet(text, "\n\f\r ");
}

// Two trimmed parts joined by a blank, the whole trimmed: "Müller GmbH" from "Müller" and "GmbH", or either alone.
std::string JoinTrimmed(std::string_view first, std::string_view second) {
    return TrimText(TrimText(first) + " " + TrimText(second));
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

// The ERP writes a birthday as day.month.year whatever language the windows speak; a text in the language's short
// date format is taken too. Nothing for a text that is a date in neither.
std::optional<TDateTime> ReadBirthday(std::string_view text, const TLocaleFormats& formats) {
    if (std::count(text.begin(), text.end(), '.') == 2) {
        TLocaleFormats erp = formats;
        erp.ShortDateFormat = "dd.mm.yyyy";
        erp.DateSeparator = '.';
        if (std::optional<TDateTime> date = ReadShortDate(text, erp)) return date;
    }
    return ReadShortDate(text, formats);
}

// The phone, fax, mobile and e-mail links of a contact person, or of a customer's address.
void AddPhoneLinks(TRpcComLinkList& links, const TErpPhoneRow& row, TRpcComLinkCategory category, bool preferred) {
    AddComLink(links, clkPhone, category, preferred, TrimText(row.Phone));
    AddComLink(links, clkFax, category, preferred, TrimText(row.Fax));
    AddComLink(links, clkMobile, category, preferred, TrimText(row.Mobile));
    AddComLink(links, clkEmail, category, preferred, TrimText(row.Email));
}

void AddPersonLinks(TRpcComLinkList& links, const std::vector<TErpPhoneRow>& persons) {
    for (const TErpPhoneRow& person : persons) AddPhoneLinks(links, person, clcNone, false);
}

// IBAN and BIC only when the ERP has them, so that an empty one leaves the value on the server as it is.
void AddBankFields(TZelContactRecord& record, const TErpBankRow& bank) {
    const std::string iban = Stripped(TrimText(bank.Iban));
    const std::string bic = Stripped(TrimText(bank.Bic));
    if (!iban.empty()) record.UserFields.emplace_back("IBAN", iban);
    if (!bic.empty()) record.UserFields.emplace_back("BIC", bic);
}

} // namespace

TZelContactRecord MapSupplier(const TErpSupplierRows& rows) {
    TZelContactRecord record;
    record.Url = Truncated(TrimText(rows.Web), 255);
    record.Company = Truncated(JoinTrimmed(rows.Company, rows.CompanyAddition), 64);
    record.Firstname = Truncated(TrimText(rows.Firstname), 64);
    record.Lastname = Truncated(TrimText(rows.Lastname), 64);
    record.Sex = SexOf(TrimText(rows.Salutation));

    TRpcComLinkList& links = record.ComLinks;
    if (!TrimText(rows.Street).empty())
        AddComLink(links, clkLetter, clcNone, true,
                   JoinTrimmed(rows.Street, rows.StreetAddition) + ", " + JoinTrimmed(rows.PostCode, rows.Town) + ", " +
                       TrimText(rows.Country));
    const std::string central = TrimText(rows.CentralPhone);
    AddComLink(links, clkPhone, clcNone, true, central);
    AddComLink(links, clkPhone, clcNone, central.empty(), TrimText(rows.DirectPhone));
    AddComLink(links, clkFax, clcNone, true, TrimText(rows.Fax));
    AddComLink(links, clkEmail, clcNone, true, TrimText(rows.Email));
    AddPersonLinks(links, rows.Persons);

    record.UserFields = {{"KRVContactKey", std::to_string(rows.Key)},
                         {"Kontakttyp", "Lieferant"},
                         {"Lieferantennummer", TrimText(rows.Number)},
                         {"USt-IdNr", Stripped(TrimText(rows.VatId))},
                         {"Belegabsender", "True"},
                         {"Belegempfaenger", "False"}};
    AddBankFields(record, rows.Bank);
    return record;
}

TZelContactRecord MapCustomer(const TErpCustomerRows& rows, const TLocaleFormats& formats) {
    TZelContactRecord record;
    record.Url = Truncated(TrimText(rows.Web), 255);
    record.Callname = Truncated(TrimText(rows.Callname), 64);
    record.Birthday = ReadBirthday(Stripped(TrimText(rows.Birthday)), formats).value_or(TDateTime{});

    // The names come from the first address; its links are the preferred ones. The VAT id is the last address's.
    std::string vatId;
    bool first = true;
    for (const TErpAddressRow& address : rows.Addresses) {
        if (first) {
            record.Company = Truncated(JoinTrimmed(address.Company, address.CompanyAddition), 64);
            record.Title = Truncated(TrimText(address.Title), 32);
            record.Firstname = Truncated(TrimText(address.Firstname), 64);
            record.Lastname = Truncated(TrimText(address.Lastname), 64);
            record.Sex = SexOf(TrimText(address.Salutation));
        }
        const TRpcComLinkCategory category = address.Type == 1 ? clcInvoice : address.Type == 0 ? clcSupplier : clcNone;
        if (!TrimText(address.Street).empty())
            AddComLink(record.ComLinks, clkLetter, category, first,
                       TrimText(address.Street) + ", " + JoinTrimmed(address.PostCode, address.Town) + ", " +
                           TrimText(address.Country));
        AddPhoneLinks(record.ComLinks, address.Phones, category, first);
        vatId = Stripped(TrimText(address.VatId));
        first = false;
    }
    AddPersonLinks(record.ComLinks, rows.Persons);

    record.UserFields = {{"KRVContactGroup", TrimText(rows.Group)},
                         {"KRVContactKey", std::to_string(rows.Key)},
                         {"Kontakttyp", "Kunde"},
                         {"Kundennummer", TrimText(rows.Number)},
                         {"Handelsregisternummer", Stripped(TrimText(rows.Register))},
                         {"USt-IdNr", vatId},
                         {"Belegabsender", "False"},
                         {"Belegempfaenger", "True"}};
    AddBankFields(record, rows.Bank);
    return record;
}
