#include "app/sync/zel_contactrows.h"

#include <string_view>

#include "app/sync/zel_sync.h"
#include "app/sync/zel_syncdatabase.h"

namespace {

TErpPhoneRow ReadPhones(const TZelSyncQuery& row) {
    return {row.AsString("cTel"), row.AsString("cFax"), row.AsString("cMobil"), row.AsString("cMail")};
}

std::vector<TErpPhoneRow> ReadPersons(TZelSyncQuery& detail, std::string_view keyColumn, std::int32_t key) {
    detail.Open(
        R"(SELECT * FROM "dbo"."tansprechpartner" WHERE )" + std::string(keyColumn) + "=:ID ORDER BY kAnsprechpartner;",
        {{"ID", key}});
    std::vector<TErpPhoneRow> persons;
    for (; !detail.Eof(); detail.Next()) persons.push_back(ReadPhones(detail));
    return persons;
}

TErpBankRow ReadBank(TZelSyncQuery& detail, std::string_view keyColumn, std::int32_t key) {
    detail.Open(R"(SELECT * FROM "dbo"."tkontodaten" WHERE )" + std::string(keyColumn) + "=:ID ORDER BY kKontoDaten;",
                {{"ID", key}});
    if (detail.Eof()) return {};
    return {detail.AsString("cIBAN"), detail.AsString("cBIC")};
}

} // namespace

TErpSupplierRows ReadSupplierRows(const TZelSyncQuery& row, TZelSyncQuery& detail) {
    TErpSupplierRows rows;
    rows.Key = static_cast<std::int32_t>(row.AsInteger("kLieferant"));
    rows.Web = row.AsString("cWWW");
    rows.Company = row.AsString("cFirma");
    rows.CompanyAddition = row.AsString("cFirmenZusatz");
    rows.Firstname = row.AsString("cVorname");
    rows.Lastname = row.AsString("cNachname");
    rows.Salutation = row.AsString("cAnrede");
    rows.Street = row.AsString("cStrasse");
    rows.StreetAddition = row.AsString("cAdresszusatz");
    rows.PostCode = row.AsString("cPLZ");
    rows.Town = row.AsString("cOrt");
    rows.Country = row.AsString("cLand");
    rows.CentralPhone = row.AsString("cTelZentralle");
    rows.DirectPhone = row.AsString("cTelDurchwahl");
    rows.Fax = row.AsString("cFax");
    rows.Email = row.AsString("cEMail");
    rows.Number = row.AsString("cLieferantID");
    rows.VatId = row.AsString("cUstid");
    rows.Persons = ReadPersons(detail, "kLieferant", rows.Key);
    rows.Bank = ReadBank(detail, "kLieferant", rows.Key);
    return rows;
}

TErpCustomerRows ReadCustomerRows(const TZelSyncQuery& row, TZelSyncQuery& detail) {
    TErpCustomerRows rows;
    rows.Key = static_cast<std::int32_t>(row.AsInteger("kKunde"));
    rows.Web = row.AsString("cWWW");
    rows.Callname = row.AsString("cEbayName");
    rows.Birthday = row.AsString("cGeburtstag");
    rows.Group = row.AsString("cName");
    rows.Number = row.AsString("cKundenNr");
    rows.Register = row.AsString("cHRNr");

    detail.Open(R"(SELECT * FROM "dbo"."tAdresse" WHERE kKunde=:ID ORDER BY kAdresse;)", {{"ID", rows.Key}});
    if (detail.Eof())
        throw EZelSyncContactError("Cannot read address data for customer id \"" + std::to_string(rows.Key) +
                                   "\" from database.");
    for (; !detail.Eof(); detail.Next()) {
        TErpAddressRow& address = rows.Addresses.emplace_back();
        address.Type = detail.AsInteger("nTyp");
        address.Company = detail.AsString("cFirma");
        address.CompanyAddition = detail.AsString("cZusatz");
        address.Title = detail.AsString("cTitel");
        address.Firstname = detail.AsString("cVorname");
        address.Lastname = detail.AsString("cName");
        address.Salutation = detail.AsString("cAnrede");
        address.Street = detail.AsString("cStrasse");
        address.PostCode = detail.AsString("cPLZ");
        address.Town = detail.AsString("cOrt");
        address.Country = detail.AsString("cLand");
        address.Phones = ReadPhones(detail);
        address.VatId = detail.AsString("cUSTID");
    }
    rows.Persons = ReadPersons(detail, "kKunde", rows.Key);
    rows.Bank = ReadBank(detail, "kKunde", rows.Key);
    return rows;
}
