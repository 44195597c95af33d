#pragma once

// The ERP database in memory, answering exactly the statements that a pass sends and refusing every other text, so a
// changed statement fails the tests. A test can make it lose the connection at a chosen statement and change rows
// while the pass runs.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/sync/zel_syncdatabase.h"
#include "foundation/ansi.h"

namespace fake {

struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const { return AnsiTextLess{}(a, b); }
};

// A row: column name (letter case ignored) to its text; a missing column reads as NULL.
using Row = std::map<std::string, std::string, NameLess>;

struct Tables {
    std::vector<Row> Suppliers;    // tlieferant
    std::vector<Row> Customers;    // tKunde, with kKundenGruppe and kKundenKategorie
    std::vector<Row> Groups;       // tKundenGruppe: kKundenGruppe, cName
    std::vector<Row> Addresses;    // tAdresse
    std::vector<Row> Persons;      // tansprechpartner
    std::vector<Row> BankAccounts; // tkontodaten
};

class Database;

class Query : public TZelSyncQuery {
public:
    explicit Query(Database& db) : db_(db) {}
    void Open(const std::string& sql, const TErpParams& params) override;
    [[nodiscard]] std::int32_t RowCount() const override { return static_cast<std::int32_t>(rows_.size()); }
    [[nodiscard]] bool Eof() const override { return pos_ >= rows_.size(); }
    void Next() override { ++pos_; }
    [[nodiscard]] std::string AsString(std::string_view column) const override {
        const Row& row = rows_.at(pos_);
        const auto it = row.find(std::string(column));
        return it == row.end() ? std::string() : it->second;
    }
    [[nodiscard]] std::int64_t AsInteger(std::string_view column) const override {
        const std::string text = AsString(column);
        return text.empty() ? 0 : std::stoll(text);
    }
    [[nodiscard]] std::string AsBytes(std::string_view column) const override {
        auto value = static_cast<std::uint64_t>(AsInteger(column));
        std::string bytes(8, '\0');
        for (int i = 7; i >= 0; --i, value >>= 8) bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
        return bytes;
    }

private:
    Database& db_;
    std::vector<Row> rows_;
    std::size_t pos_ = 0;
};

class Database : public TZelSyncDatabase {
public:
    explicit Database(Tables& tables) : tables_(tables) {}
    std::unique_ptr<TZelSyncQuery> NewQuery() override { return std::make_unique<Query>(*this); }
    void Abort() noexcept override { Aborted = true; }
    bool Aborted = false;

    Tables& tables_;
    // Statement number (from 1) at which the connection is lost; 0: never.
    int DropAt = 0;
    int Statements = 0;
    // Called before each statement with its number and text.
    std::function<void(int, const std::string&)> BeforeStatement;
    std::vector<std::string> Log;
};

inline std::int64_t Param(const TErpParams& params, std::string_view name) {
    for (const TErpParam& p : params) {
        if (p.Name != name) continue;
        if (const auto* v32 = std::get_if<std::int32_t>(&p.Value)) return *v32;
        if (const auto* v64 = std::get_if<std::int64_t>(&p.Value)) return *v64;
    }
    throw std::logic_error("missing parameter " + std::string(name));
}

inline std::int64_t Int(const Row& row, const char* column) {
    const auto it = row.find(column);
    return it == row.end() || it->second.empty() ? 0 : std::stoll(it->second);
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// "kKundenGruppe in (3,5) or kKundenKategorie in (7)" applied to a customer.
inline bool MatchesFilter(const Row& customer, std::string_view filter) {
    bool any = false;
    while (!filter.empty()) {
        const std::size_t open = filter.find(" in (");
        const std::size_t close = filter.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos) throw std::logic_error("bad filter");
        const std::string column(filter.substr(0, open));
        if (column != "kKundenGruppe" && column != "kKundenKategorie") throw std::logic_error("bad filter column");
        std::string list(filter.substr(open + 5, close - open - 5));
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            if (std::stoll(list.substr(start, comma - start)) == Int(customer, column.c_str())) any = true;
            start = comma + 1;
        }
        filter.remove_prefix(close + 1);
        if (StartsWith(filter, " or "))
            filter.remove_prefix(4);
        else if (!filter.empty())
            throw std::logic_error("bad filter join");
    }
    return any;
}

inline std::vector<Row> Select(const std::vector<Row>& table, const std::function<bool(const Row&)>& where,
                               const char* orderBy) {
    std::vector<Row> rows;
    for (const Row& row : table)
        if (where(row)) rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Row& a, const Row& b) { return Int(a, orderBy) < Int(b, orderBy); });
    return rows;
}

inline void Query::Open(const std::string& sql, const TErpParams& params) {
    rows_.clear();
    pos_ = 0;
    const int number = ++db_.Statements;
    db_.Log.push_back(sql);
    if (db_.BeforeStatement) db_.BeforeStatement(number, sql);
    if (db_.DropAt == number || db_.Aborted) throw std::runtime_error("Connection to the database lost");
    Tables& t = db_.tables_;

    const std::string block = " ORDER BY bRowversion OFFSET 0 ROWS FETCH NEXT :RowCount ROWS ONLY;";
    const std::string all = " ORDER BY bRowversion;";
    const auto selection = [&](const std::vector<Row>& table, std::string_view rest, const char* key,
                               const std::function<bool(const Row&, std::string_view)>& where) {
        std::string_view condition = rest;
        bool limited = false;
        if (rest.ends_with(block)) {
            condition.remove_suffix(block.size());
            limited = true;
        } else if (rest.ends_with(all)) {
            condition.remove_suffix(all.size());
        } else {
            throw std::logic_error("unknown ending: " + sql);
        }
        const std::int64_t last = Param(params, "LastRowversion");
        std::vector<Row> rows = Select(
            table, [&](const Row& r) { return Int(r, "bRowversion") > last && where(r, condition); }, "bRowversion");
        if (limited)
            rows.resize(std::min<std::size_t>(rows.size(), static_cast<std::size_t>(Param(params, "RowCount"))));
        for (Row& r : rows) r = Row{{key, r[key]}, {"bRowversion", r["bRowversion"]}};
        rows_ = std::move(rows);
    };

    const std::string supplierSelect =
        R"(SELECT kLieferant, bRowversion FROM "dbo"."tlieferant" WHERE bRowversion > :LastRowversion and cAktiv = 'Y')";
    const std::string customerSelect =
        R"(SELECT kKunde, bRowversion FROM "dbo"."tKunde" WHERE bRowversion > :LastRowversion)";
    if (StartsWith(sql, supplierSelect)) {
        selection(t.Suppliers, std::string_view(sql).substr(supplierSelect.size()), "kLieferant",
                  [](const Row& r, std::string_view condition) {
                      if (!condition.empty()) throw std::logic_error("unexpected supplier condition");
                      return r.contains("cAktiv") && r.at("cAktiv") == "Y";
                  });
        return;
    }
    if (StartsWith(sql, customerSelect)) {
        selection(t.Customers, std::string_view(sql).substr(customerSelect.size()), "kKunde",
                  [](const Row& r, std::string_view condition) {
                      if (condition.empty()) return true;
                      if (!StartsWith(condition, " and (") || !condition.ends_with(")"))
                          throw std::logic_error("bad customer condition");
                      return MatchesFilter(r, condition.substr(6, condition.size() - 7));
                  });
        return;
    }
    // The database's row version counter: no row carries a higher one.
    if (sql == "SELECT @@DBTS AS bRowversion;") {
        Row highest;
        for (const std::vector<Row>* rows : {&t.Suppliers, &t.Customers})
            for (const Row& r : *rows)
                if (!highest.contains("bRowversion") || Int(r, "bRowversion") > Int(highest, "bRowversion"))
                    highest["bRowversion"] = r.at("bRowversion");
        rows_ = {highest};
        return;
    }
    const std::int64_t id = Param(params, "ID");
    const auto byKey = [&](const std::vector<Row>& table, const char* key, const char* order) {
        rows_ = Select(
            table, [&](const Row& r) { return Int(r, key) == id; }, order);
    };
    if (sql == R"(SELECT * FROM "dbo"."tlieferant" WHERE kLieferant=:ID;)")
        return byKey(t.Suppliers, "kLieferant", "kLieferant");
    if (sql == R"(SELECT * FROM "dbo"."tKunde" JOIN "dbo"."tKundenGruppe" ON "dbo"."tKunde"."kKundenGruppe" = )"
               R"("dbo"."tKundenGruppe"."kKundenGruppe" WHERE kKunde=:ID;)") {
        byKey(t.Customers, "kKunde", "kKunde");
        std::vector<Row> joined;
        for (Row& customer : rows_)
            for (const Row& group : t.Groups)
                if (Int(group, "kKundenGruppe") == Int(customer, "kKundenGruppe")) {
                    Row row = customer;
                    // The group's name comes first only when the customer has no cName of its own.
                    for (const auto& [column, value] : group) row.emplace(column, value);
                    joined.push_back(row);
                }
        rows_ = std::move(joined);
        return;
    }
    if (sql == R"(SELECT * FROM "dbo"."tAdresse" WHERE kKunde=:ID ORDER BY kAdresse;)")
        return byKey(t.Addresses, "kKunde", "kAdresse");
    if (sql == R"(SELECT * FROM "dbo"."tansprechpartner" WHERE kLieferant=:ID ORDER BY kAnsprechpartner;)")
        return byKey(t.Persons, "kLieferant", "kAnsprechpartner");
    if (sql == R"(SELECT * FROM "dbo"."tansprechpartner" WHERE kKunde=:ID ORDER BY kAnsprechpartner;)")
        return byKey(t.Persons, "kKunde", "kAnsprechpartner");
    if (sql == R"(SELECT * FROM "dbo"."tkontodaten" WHERE kLieferant=:ID ORDER BY kKontoDaten;)")
        return byKey(t.BankAccounts, "kLieferant", "kKontoDaten");
    if (sql == R"(SELECT * FROM "dbo"."tkontodaten" WHERE kKunde=:ID ORDER BY kKontoDaten;)")
        return byKey(t.BankAccounts, "kKunde", "kKontoDaten");
    throw std::logic_error("unknown statement: " + sql);
}

inline Row Supplier(int key, std::int64_t rowVersion, const std::string& company) {
    return {{"kLieferant", std::to_string(key)},
            {"bRowversion", std::to_string(rowVersion)},
            {"cAktiv", "Y"},
            {"cFirma", company},
            {"cLieferantID", "L-" + std::to_string(key)}};
}

// Five active suppliers, keys 1 to 5 with the row versions 101 to 105.
inline void FiveSuppliers(Tables& erp) {
    for (int key = 1; key <= 5; ++key)
        erp.Suppliers.push_back(Supplier(key, 100 + key, "Firma " + std::to_string(key)));
}

} // namespace fake
