// The contact mapping as tables: the ERP rows of a supplier or a customer in, the contact record out, with neither a
// database nor a server.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/contacts/contact_item.h"
#include "app/sync/zel_contactmapping.h"
#include "foundation/datetime.h"

namespace {

using Link = std::tuple<int, int, bool, std::string>; // Kind, Category, Preferred, Text
using Fields = std::vector<std::pair<std::string, std::string>>;

TRpcComLinkList ComLinks(const std::vector<Link>& links) {
    TRpcComLinkList list;
    for (const auto& [kind, category, preferred, text] : links)
        AddComLink(list, static_cast<TRpcComLinkKind>(kind), static_cast<TRpcComLinkCategory>(category), preferred,
                   text);
    return list;
}

std::vector<Link> Links(const TRpcComLinkList& list) {
    std::vector<Link> links;
    for (const TRpcComLinkItem& link : list) links.emplace_back(link.Kind, link.Category, link.Preferred, link.Text);
    return links;
}

void ExpectRecord(const TZelContactRecord& expected, const TZelContactRecord& actual) {
    EXPECT_EQ(expected.Url, actual.Url);
    EXPECT_EQ(expected.Company, actual.Company);
    EXPECT_EQ(expected.Firstname, actual.Firstname);
    EXPECT_EQ(expected.Lastname, actual.Lastname);
    EXPECT_EQ(expected.Sex, actual.Sex);
    EXPECT_EQ(expected.Title, actual.Title);
    EXPECT_EQ(expected.Callname, actual.Callname);
    EXPECT_EQ(expected.Birthday, actual.Birthday);
    EXPECT_EQ(Links(expected.ComLinks), Links(actual.ComLinks));
    EXPECT_EQ(expected.UserFields, actual.UserFields);
}

// The user fields of a supplier and of a customer, in the order in which the mapping sets them.
Fields SupplierFields(const std::string& key, const std::string& number, const std::string& vatId,
                      const Fields& bank = {}) {
    Fields fields{{"KRVContactKey", key}, {"Kontakttyp", "Lieferant"}, {"Lieferantennummer", number},
                  {"USt-IdNr", vatId},    {"Belegabsender", "True"},   {"Belegempfaenger", "False"}};
    fields.insert(fields.end(), bank.begin(), bank.end());
    return fields;
}

Fields CustomerFields(const std::string& group, const std::string& key, const std::string& number,
                      const std::string& register_, const std::string& vatId, const Fields& bank = {}) {
    Fields fields{{"KRVContactGroup", group},
                  {"KRVContactKey", key},
                  {"Kontakttyp", "Kunde"},
                  {"Kundennummer", number},
                  {"Handelsregisternummer", register_},
                  {"USt-IdNr", vatId},
                  {"Belegabsender", "False"},
                  {"Belegempfaenger", "True"}};
    fields.insert(fields.end(), bank.begin(), bank.end());
    return fields;
}

TDateTime Date(int year, int month, int day) {
    return EncodeDateTime({.Year = year, .Month = month, .Day = day});
}

struct SupplierCase {
    const char* Name;
    TErpSupplierRows Rows;
    TZelContactRecord Expected;
};

TEST(ContactMapping, Suppliers) {
    const SupplierCase cases[] = {
        {"every column: trimmed, joined, stripped; the central line preferred over the direct one",
         {.Key = 1,
          .Web = " www.holz.de ",
          .Company = " Gro\xDF"
                     "handel ",
          .CompanyAddition = " Wei\xDF KG ",
          .Firstname = "  Hans \t",
          .Lastname = "Meier\r\n",
          .Salutation = "Herrn und Frau",
          .Street = "Ring 5 ",
          .StreetAddition = " Hinterhaus",
          .PostCode = " 10115",
          .Town = "Berlin ",
          .Country = " DE ",
          .CentralPhone = "030 1",
          .DirectPhone = " 030 2",
          .Fax = "030 3",
          .Email = " info@holz.de",
          .Number = " L-1 ",
          .VatId = "DE 123 456 789\r\n",
          .Persons = {{.Phone = "P2"}, {.Fax = " ", .Email = "p1@holz.de"}, {.Mobile = "0170 1"}},
          .Bank = {.Iban = "DE89 3704 0044\n0532 0130 00", .Bic = " COBADEFFXXX "}},
         {.Url = "www.holz.de",
          .Company = "Gro\xDF"
                     "handel Wei\xDF KG",
          .Firstname = "Hans",
          .Lastname = "Meier",
          .Sex = csMale,
          .ComLinks = ComLinks({{clkLetter, clcNone, true, "Ring 5 Hinterhaus, 10115 Berlin, DE"},
                                {clkPhone, clcNone, true, "030 1"},
                                {clkPhone, clcNone, false, "030 2"},
                                {clkFax, clcNone, true, "030 3"},
                                {clkEmail, clcNone, true, "info@holz.de"},
                                {clkPhone, clcNone, false, "P2"},
                                {clkEmail, clcNone, false, "p1@holz.de"},
                                {clkMobile, clcNone, false, "0170 1"}}),
          .UserFields =
              SupplierFields("1", "L-1", "DE123456789", {{"IBAN", "DE89370400440532013000"}, {"BIC", "COBADEFFXXX"}})}},
        {"names and web address cut; a street alone keeps both separators; no bank data, no bank fields",
         {.Key = 2,
          .Web = std::string(300, 'w'),
          .Company = std::string(70, 'A'),
          .Firstname = std::string(65, 'F'),
          .Lastname = std::string(65, 'L'),
          .Salutation = "FRAU Dr.",
          .Street = "Weg 1"},
         {.Url = std::string(255, 'w'),
          .Company = std::string(64, 'A'),
          .Firstname = std::string(64, 'F'),
          .Lastname = std::string(64, 'L'),
          .Sex = csFemale,
          .ComLinks = ComLinks({{clkLetter, clcNone, true, "Weg 1, , "}}),
          .UserFields = SupplierFields("2", "", "")}},
        {"the direct line preferred without a central one; no postal link without a street; a blank IBAN left out",
         {.Key = 3,
          .Company = "Drei",
          .Salutation = "Firma",
          .PostCode = "10115",
          .Town = "Berlin",
          .Country = "DE",
          .DirectPhone = "030 9",
          .Bank = {.Iban = " \n", .Bic = "BIC3"}},
         {.Company = "Drei",
          .ComLinks = ComLinks({{clkPhone, clcNone, true, "030 9"}}),
          .UserFields = SupplierFields("3", "", "", {{"BIC", "BIC3"}})}},
    };
    for (const SupplierCase& test : cases) {
        SCOPED_TRACE(test.Name);
        ExpectRecord(test.Expected, MapSupplier(test.Rows));
    }
}

struct CustomerCase {
    const char* Name;
    TErpCustomerRows Rows;
    TZelContactRecord Expected;
};

TEST(ContactMapping, Customers) {
    const CustomerCase cases[] = {
        {"names from the first address, its links preferred, categories by type, the VAT id of the last address",
         {.Key = 7,
          .Web = " www.weiss.de ",
          .Callname = " eva70 ",
          .Birthday = " 24.12.1970\r\n",
          .Group = " H\xE4ndler ",
          .Number = " K-7 ",
          .Register = "HRB 1234\n",
          .Addresses = {{.Type = 1,
                         .Company = "Wei\xDF GmbH ",
                         .CompanyAddition = " Zentrale",
                         .Title = " Dr. ",
                         .Firstname = "Eva ",
                         .Lastname = " Wei\xDF",
                         .Salutation = "FRAU",
                         .Street = " Hauptstr. 1 ",
                         .PostCode = "10115",
                         .Town = "Berlin",
                         .Country = "Deutschland",
                         .Phones = {.Phone = "040 1"},
                         .VatId = "DE 111"},
                        {.Type = 0,
                         .Company = "Lager GmbH",
                         .Firstname = "Otto",
                         .Lastname = "Lager",
                         .Salutation = "Herr",
                         .Street = "Lager 2",
                         .Town = " Hamburg",
                         .Phones = {.Mobile = "0171 2", .Email = "lager@weiss.de"},
                         .VatId = "DE 222 333\n"},
                        {.Type = 5, .Town = "K\xF6ln", .Phones = {.Fax = "040 9"}}},
          .Persons = {{.Mobile = "0170 7"}}},
         {.Url = "www.weiss.de",
          .Company = "Wei\xDF GmbH Zentrale",
          .Firstname = "Eva",
          .Lastname = "Wei\xDF",
          .Sex = csFemale,
          .Title = "Dr.",
          .Callname = "eva70",
          .Birthday = Date(1970, 12, 24),
          .ComLinks = ComLinks({{clkLetter, clcInvoice, true, "Hauptstr. 1, 10115 Berlin, Deutschland"},
                                {clkPhone, clcInvoice, true, "040 1"},
                                {clkLetter, clcSupplier, false, "Lager 2, Hamburg, "},
                                {clkMobile, clcSupplier, false, "0171 2"},
                                {clkEmail, clcSupplier, false, "lager@weiss.de"},
                                {clkFax, clcNone, false, "040 9"},
                                {clkMobile, clcNone, false, "0170 7"}}),
          .UserFields = CustomerFields("H\xE4ndler", "7", "K-7", "HRB1234", "")}},
        {"title and names cut; no date, no birthday; bank data stripped",
         {.Key = 8,
          .Callname = std::string(70, 'c'),
          .Birthday = "kein Datum",
          .Addresses = {{.Type = 1,
                         .Company = std::string(40, 'A'),
                         .CompanyAddition = std::string(40, 'Z'),
                         .Title = std::string(40, 'T'),
                         .Salutation = "Herr und Frau",
                         .VatId = " DE 999 "}},
          .Bank = {.Iban = "DE00 1234", .Bic = "BIC\r\n"}},
         {.Company = std::string(40, 'A') + " " + std::string(23, 'Z'),
          .Sex = csMale,
          .Title = std::string(32, 'T'),
          .Callname = std::string(64, 'c'),
          .Birthday = TDateTime{},
          .UserFields = CustomerFields("", "8", "", "", "DE999", {{"IBAN", "DE001234"}, {"BIC", "BIC"}})}},
    };
    for (const CustomerCase& test : cases) {
        SCOPED_TRACE(test.Name);
        ExpectRecord(test.Expected, MapCustomer(test.Rows, TLocaleFormats{}));
    }
}

// The birthday is the one text that the mapping parses: as the ERP writes it (day.month.year), whatever the language,
// or in the short date format of the language, day, month and year in the format's order, a two-digit year in the
// century window, no year for this year's date.
TEST(ContactMapping, ReadsTheBirthdayAsTheErpWritesItOrInTheShortDateFormat) {
    TLocaleFormats american;
    american.ShortDateFormat = "M/d/yyyy";
    american.DateSeparator = '/';
    TLocaleFormats english;
    english.ShortDateFormat = "dd/mm/yyyy";
    english.DateSeparator = '/';
    const int thisYear = DecodeDateTime(Now()).Year;
    const int windowStart = thisYear - TLocaleFormats{}.TwoDigitYearCenturyWindow;
    const int year70 = 1900 + 70 < windowStart ? 2070 : 1970;
    const struct {
        const char* Text;
        TLocaleFormats Formats;
        TDateTime Expected;
    } cases[] = {
        {"29.02.2000", {}, Date(2000, 2, 29)},
        {"29.02.2001", {}, {}},
        {"31.04.2001", {}, {}},
        {"24.12.70", {}, Date(year70, 12, 24)},
        {"1.5", {}, Date(thisYear, 5, 1)},
        {"12/24/1970", american, Date(1970, 12, 24)},
        {"24.12.1970", american, Date(1970, 12, 24)},
        {"24.12.1970", english, Date(1970, 12, 24)},
        {"24/12/1970", english, Date(1970, 12, 24)},
        {"12/24/1970", english, {}},
        {"31.04.1970", english, {}},
        {"1.5", english, {}},
        {"24.12.1970.1", {}, {}},
        {"24..1970", {}, {}},
        {"", {}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Text);
        TErpCustomerRows rows;
        rows.Birthday = test.Text;
        rows.Addresses.emplace_back();
        EXPECT_EQ(test.Expected, MapCustomer(rows, test.Formats).Birthday);
    }
}

} // namespace
