#pragma once

// What the ERP database holds of one supplier or customer, as its rows give it: every text as the column has it,
// untrimmed, so that the contact mapping alone decides what becomes of it and can be tested without a database.

#include <cstdint>
#include <string>
#include <vector>

class TZelSyncQuery;

// The phone, fax, mobile and e-mail columns of a contact person ("tansprechpartner") or of a customer's address.
struct TErpPhoneRow {
    std::string Phone;  // cTel
    std::string Fax;    // cFax
    std::string Mobile; // cMobil
    std::string Email;  // cMail
};

// The first row of "tkontodaten" of the key; empty texts when it has none.
struct TErpBankRow {
    std::string Iban; // cIBAN
    std::string Bic;  // cBIC
};

struct TErpSupplierRows {
    std::int32_t Key = 0;              // kLieferant
    std::string Web;                   // cWWW
    std::string Company;               // cFirma
    std::string CompanyAddition;       // cFirmenZusatz
    std::string Firstname;             // cVorname
    std::string Lastname;              // cNachname
    std::string Salutation;            // cAnrede
    std::string Street;                // cStrasse
    std::string StreetAddition;        // cAdresszusatz
    std::string PostCode;              // cPLZ
    std::string Town;                  // cOrt
    std::string Country;               // cLand
    std::string CentralPhone;          // cTelZentralle
    std::string DirectPhone;           // cTelDurchwahl
    std::string Fax;                   // cFax
    std::string Email;                 // cEMail
    std::string Number;                // cLieferantID
    std::string VatId;                 // cUstid
    std::vector<TErpPhoneRow> Persons; // in the order of kAnsprechpartner
    TErpBankRow Bank;
};

// One row of "tAdresse".
struct TErpAddressRow {
    std::int64_t Type = 0;       // nTyp: 1 the invoice address, 0 the delivery address
    std::string Company;         // cFirma
    std::string CompanyAddition; // cZusatz
    std::string Title;           // cTitel
    std::string Firstname;       // cVorname
    std::string Lastname;        // cName
    std::string Salutation;      // cAnrede
    std::string Street;          // cStrasse
    std::string PostCode;        // cPLZ
    std::string Town;            // cOrt
    std::string Country;         // cLand
    TErpPhoneRow Phones;
    std::string VatId; // cUSTID
};

struct TErpCustomerRows {
    std::int32_t Key = 0;                  // kKunde
    std::string Web;                       // cWWW
    std::string Callname;                  // cEbayName
    std::string Birthday;                  // cGeburtstag, a text in the short date format
    std::string Group;                     // cName of the joined "tKundenGruppe"
    std::string Number;                    // cKundenNr
    std::string Register;                  // cHRNr
    std::vector<TErpAddressRow> Addresses; // in the order of kAdresse; never empty
    std::vector<TErpPhoneRow> Persons;     // in the order of kAnsprechpartner
    TErpBankRow Bank;
};

// rowQuery stands on the key's row; the detail rows are read with detailQuery after everything of that row. A
// customer without an address throws EZelSyncContactError, before its other detail rows are read.
TErpSupplierRows ReadSupplierRows(const TZelSyncQuery& rowQuery, TZelSyncQuery& detailQuery);
TErpCustomerRows ReadCustomerRows(const TZelSyncQuery& rowQuery, TZelSyncQuery& detailQuery);
