#include "app/erp/erp_connection.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "foundation/ansi.h"
#include "tests/support/tds_peer.h"

namespace {

using namespace std::chrono_literals;

class ErpConnectionTest : public ::testing::Test {
protected:
    // Fails the test instead of hanging it when something does not end.
    template <class F>
    static auto Within(std::chrono::seconds limit, F call) {
        auto done = std::async(std::launch::async, call);
        if (done.wait_for(limit) != std::future_status::ready) {
            ADD_FAILURE() << "did not end within " << limit.count() << " s";
            std::abort();
        }
        return done.get();
    }

    std::string OpenError(const TErpConnectionSettings& settings) {
        TErpConnection db;
        try {
            db.Open(settings);
        } catch (const EErpError& e) {
            return e.what();
        }
        return "opened";
    }

    // The log lines that speak of a login; the stand-in logs one for every login packet it receives.
    std::size_t Logins() {
        const auto log = peer_.Log();
        std::size_t count = 0;
        for (std::size_t at = 0; (at = log.find(" logged in", at)) != std::string::npos; ++at) ++count;
        for (std::size_t at = 0; (at = log.find("login refused", at)) != std::string::npos; ++at) ++count;
        return count;
    }

    test::TdsPeer peer_;
};

TEST_F(ErpConnectionTest, LogsInOverVerifiedTlsAndReportsTheServersRefusal) {
    TErpConnection db;
    db.Open(peer_.Settings());
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(db.Query("SELECT 1 AS one").Row(0).Field("ONE").AsInteger(), 1);
    db.Close();
    EXPECT_FALSE(db.Connected());

    auto wrong = peer_.Settings();
    wrong.Password = "falsch-123";
    const auto error = OpenError(wrong);
    EXPECT_NE(error.find("Login failed for user 'fenwix'."), std::string::npos) << error;
    EXPECT_EQ(error.find("falsch-123"), std::string::npos);

    auto database = peer_.Settings();
    database.Database = "andere";
    EXPECT_NE(OpenError(database).find("Cannot open database \"andere\""), std::string::npos);
}

TEST_F(ErpConnectionTest, EachConnectionGetsItsOwnServerMessages) {
    const auto run = [&](const std::string& column) {
        TErpConnection db;
        db.Open(peer_.Settings());
        std::vector<std::string> errors;
        for (int i = 0; i < 20; ++i) {
            try {
                (void)db.Query("SELECT " + column + R"( FROM "dbo"."tKunde")");
            } catch (const EErpError& e) {
                errors.emplace_back(e.what());
            }
        }
        return errors;
    };
    auto first = std::async(std::launch::async, run, "nix_eins");
    auto second = std::async(std::launch::async, run, "nix_zwei");
    for (auto* result : {&first, &second}) {
        const auto errors = result->get();
        ASSERT_EQ(errors.size(), 20U);
        const auto expected = result == &first ? "Invalid column name 'nix_eins'." : "Invalid column name 'nix_zwei'.";
        for (const auto& error : errors) EXPECT_EQ(error, expected);
    }
}

TEST_F(ErpConnectionTest, UntrustedCertificateIsRefusedBeforeThePasswordLeaves) {
    const auto before = Logins();
    for (const auto& ca : {peer_.OtherCa(), std::filesystem::path()}) {
        SCOPED_TRACE(ca.empty() ? "system store" : "another CA");
        auto settings = peer_.Settings();
        settings.CaFile = ca;
        const auto error = OpenError(settings);
        EXPECT_NE(error, "opened");
        EXPECT_EQ(error.find(test::TdsPeer::kPassword), std::string::npos);
    }
    // The name in the certificate must be the host's too.
    auto otherName = peer_.Settings();
    otherName.Host = "127.1";
    EXPECT_NE(OpenError(otherName), "opened");

    // A login that did get through shows how the stand-in counts them.
    TErpConnection db;
    db.Open(peer_.Settings());
    EXPECT_TRUE(test::WaitUntil([&] { return Logins() == before + 1; }));
}

TEST_F(ErpConnectionTest, QuotedNamesAndAnsiBehaviourAreOn) {
    TErpConnection db;
    db.Open(peer_.Settings());
    const auto rows = db.Query(R"(SELECT a."cVorname", a."cName", a."cOrt" FROM "dbo"."tKunde" k
                                  JOIN "dbo"."tAdresse" a ON a."kKunde" = k."kKunde"
                                  WHERE k."cKundenNr" = :Nummer AND a."nTyp" = 1)",
                               {{"Nummer", std::string("K-10002")}});
    ASSERT_EQ(rows.RowCount(), 1U);
    EXPECT_EQ(rows.Row(0).Field("cVorname").AsString(), "Björn"_ansi);
    EXPECT_EQ(rows.Row(0).Field("cOrt").AsString(), "München"_ansi);

    const auto ansi = db.Query("SELECT 'a' + NULL AS joined, CASE WHEN NULL = NULL THEN 1 ELSE 0 END AS equal");
    EXPECT_TRUE(ansi.Row(0).Field("joined").IsNull());
    EXPECT_EQ(ansi.Row(0).Field("equal").AsInteger(), 0);
}

TEST_F(ErpConnectionTest, TypedParametersArriveAsGiven) {
    TErpConnection db;
    db.Open(peer_.Settings());
    const auto when = EncodeDateTime({2026, 12, 24, 18, 30, 15, 0});
    const auto rows = db.Query(
        "SELECT :i AS i, :b AS b, :f AS f, :d AS d, :t AS t, :x AS x, :w AS w, ':nicht' AS s, "
        "CASE WHEN :e IS NULL THEN 'null' ELSE 'leer' END AS e, LEN(:e) AS el, "
        "CASE WHEN :n IS NULL THEN 'null' ELSE 'leer' END AS n -- :kommentar",
        {{"i", std::int32_t{-42}},
         {"b", std::int64_t{(1LL << 40) + 7}},
         {"f", true},
         {"d", 2.5},
         {"t", std::string("Größe 5 € – Grüße, O'Brien; DROP TABLE x"_ansi)},
         {"x", TErpBinary{test::Bytes({0x00, 0x07, 0xD1, 0xFF})}},
         {"w", when},
         {"e", std::string()},
         {"n", TErpNull{}}});
    ASSERT_EQ(rows.RowCount(), 1U);
    const auto row = rows.Row(0);
    EXPECT_EQ(row.Field("i").AsInteger(), -42);
    EXPECT_EQ(row.Field("b").AsInt64(), (1LL << 40) + 7);
    EXPECT_TRUE(row.Field("f").AsBoolean());
    EXPECT_EQ(row.Field("d").AsFloat(), 2.5);
    EXPECT_EQ(row.Field("t").AsString(), "Größe 5 € – Grüße, O'Brien; DROP TABLE x"_ansi);
    EXPECT_EQ(row.Field("x").AsBytes(), test::Bytes({0x00, 0x07, 0xD1, 0xFF}));
    EXPECT_EQ(DecodeDateTime(row.Field("w").AsDateTime()), DecodeDateTime(when));
    EXPECT_EQ(row.Field("s").AsString(), ":nicht");
    EXPECT_EQ(row.Field("e").AsString(), "leer");
    EXPECT_EQ(row.Field("el").AsInteger(), 0);
    EXPECT_EQ(row.Field("n").AsString(), "null");
}

TEST_F(ErpConnectionTest, EmptyTextFillsANotNullColumnWhereNullIsRefused) {
    TErpConnection db;
    db.Open(peer_.Settings());
    const auto insert = R"(INSERT INTO "dbo"."tWorkflowAktion" ("kWorkflow", "xXMLObjekt", "nPos", "cName")
                           VALUES (1, :Xml, 0, :Name))";
    EXPECT_EQ(db.Execute(insert, {{"Xml", std::string()}, {"Name", std::string()}}), 1);
    try {
        db.Execute(insert, {{"Xml", TErpNull{}}, {"Name", std::string("x")}});
        ADD_FAILURE() << "NULL went into a NOT NULL column";
    } catch (const EErpError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot insert the value NULL"), std::string::npos) << e.what();
    }
    // The connection goes on after a refused statement.
    EXPECT_EQ(db.Query(R"(SELECT COUNT(*) AS n FROM "dbo"."tWorkflowAktion" WHERE "xXMLObjekt" = '')")
                  .Row(0)
                  .Field("n")
                  .AsInteger(),
              1);
}

TEST_F(ErpConnectionTest, LongTextTravelsWholeBothWays) {
    TErpConnection db;
    db.Open(peer_.Settings());
    std::string xml = "<Objekt>";
    while (xml.size() < 70000) xml += "Grüße aus Köln € "_ansi;
    xml += "</Objekt>";
    // The statement too may be longer than an NVARCHAR parameter holds.
    const auto id = db.ExecuteInsert("/*" + std::string(5000, '-') + R"(*/
                                        INSERT INTO "dbo"."tWorkflowAktion" ("kWorkflow", "xXMLObjekt", "nPos", "cName")
                                        VALUES (1, :Xml, 0, 'lang'))",
                                     {{"Xml", xml}});
    const auto stored =
        db.Query(R"(SELECT "xXMLObjekt" FROM "dbo"."tWorkflowAktion" WHERE "kWorkflowAktion" = :id)", {{"id", id}});
    const auto read = stored.Row(0).Field("xXMLObjekt").AsString();
    EXPECT_EQ(read.size(), xml.size());
    EXPECT_TRUE(read == xml);
    const auto length =
        peer_.Sql(R"(SELECT LEN("xXMLObjekt") AS n FROM "dbo"."tWorkflowAktion" WHERE "cName" = 'lang')");
    EXPECT_NE(length.find("[" + std::to_string(xml.size()) + "]"), std::string::npos) << length;

    std::string bytes(20000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    EXPECT_TRUE(db.Query("SELECT :b AS b", {{"b", TErpBinary{bytes}}}).Row(0).Field("b").AsBytes() == bytes);
}

TEST_F(ErpConnectionTest, NamesBeyondTheCodePageReadAsQuestionMarks) {
    ASSERT_NE(peer_
                  .Sql(R"(INSERT INTO "dbo"."tWorkflowEvent" ("nEvent", "nObjekt", "cDisplayName", "nSortierung")
                           VALUES (901, 1, N'Łódź 张伟 Müller', 1))")
                  .find(R"("count": 1)"),
              std::string::npos);
    TErpConnection db;
    db.Open(peer_.Settings());
    EXPECT_EQ(db.Query(R"(SELECT "cDisplayName" FROM "dbo"."tWorkflowEvent" WHERE "nEvent" = :e)", {{"e", 901}})
                  .Row(0)
                  .Field("cDisplayName")
                  .AsString(),
              "?ód? ?? Müller"_ansi);
    const auto customer = db.Query(R"(SELECT a."cVorname", a."cOrt" FROM "dbo"."tKunde" k
                                      JOIN "dbo"."tAdresse" a ON a."kKunde" = k."kKunde"
                                      WHERE k."cKundenNr" = 'K-10005')");
    ASSERT_EQ(customer.RowCount(), 1U);
    EXPECT_EQ(customer.Row(0).Field("cVorname").AsString(), "?ukasz");

    // Text from memory reaches the server as the characters it stands for.
    db.Execute(R"(UPDATE "dbo"."tWorkflowEvent" SET "cDisplayName" = :n WHERE "nEvent" = 901)",
               {{"n", std::string("Grüße – Straße €"_ansi)}});
    const auto stored = peer_.Sql(R"(SELECT "cDisplayName" FROM "dbo"."tWorkflowEvent" WHERE "nEvent" = 901)");
    EXPECT_NE(stored.find("Grüße – Straße €"), std::string::npos) << stored;
}

TEST_F(ErpConnectionTest, RowVersionsOfAJoinAndNullFields) {
    TErpConnection db;
    db.Open(peer_.Settings());
    const auto joined = db.Query(R"(SELECT * FROM "dbo"."tKunde" k JOIN "dbo"."tKundenGruppe" g
                                    ON g."kKundenGruppe" = k."kKundenGruppe" WHERE k."kKunde" = 1)");
    ASSERT_EQ(joined.RowCount(), 1U);
    const auto customer = db.Query(R"(SELECT "bRowversion", "cEbayName" FROM "dbo"."tKunde" WHERE "kKunde" = 1)");
    const auto group = db.Query(R"(SELECT g."bRowversion" FROM "dbo"."tKundenGruppe" g JOIN "dbo"."tKunde" k
                    ON g."kKundenGruppe" = k."kKundenGruppe" WHERE k."kKunde" = 1)");
    const auto version = customer.Row(0).Field("bRowversion").AsRowVersion();
    EXPECT_GT(version, 2000);
    EXPECT_NE(version, group.Row(0).Field("bRowversion").AsRowVersion());
    EXPECT_EQ(joined.Row(0).Field("BROWVERSION").AsRowVersion(), version);
    EXPECT_EQ(customer.Row(0).Field("bRowversion").AsBytes(), RowVersionToBytes(version));
    EXPECT_EQ(customer.Row(0).Field("cEbayName").AsString(), "");
    EXPECT_EQ(customer.Row(0).Field("cEbayName").AsInt64(), 0);
    EXPECT_THROW((void)customer.Row(0).Field("cNichtDa"), EErpError);

    // The version goes back as a 64-bit parameter; a change from outside lifts it above every other.
    const auto select = R"(SELECT "kKunde" FROM "dbo"."tKunde" WHERE "bRowversion" > :LastRowversion
                           ORDER BY "bRowversion" OFFSET 0 ROWS FETCH NEXT :RowCount ROWS ONLY)";
    const auto highest = db.Query(R"(SELECT MAX("bRowversion") AS v FROM "dbo"."tKunde")").Row(0).Field("v");
    EXPECT_TRUE(db.Query(select, {{"LastRowversion", highest.AsRowVersion()}, {"RowCount", 10}}).Empty());
    ASSERT_NE(peer_.Sql(R"(UPDATE "dbo"."tKunde" SET "cWWW" = 'https://example.de' WHERE "kKunde" = 3)")
                  .find(R"("count": 1)"),
              std::string::npos);
    const auto changed = db.Query(select, {{"LastRowversion", highest.AsRowVersion()}, {"RowCount", 10}});
    ASSERT_EQ(changed.RowCount(), 1U);
    EXPECT_EQ(changed.Row(0).Field("kKunde").AsInteger(), 3);
}

TEST_F(ErpConnectionTest, InsertGivesItsIdentityAndTransactionsHold) {
    TErpConnection db;
    db.Open(peer_.Settings());
    const auto insert = R"(INSERT INTO "dbo"."tansprechpartner" ("kKunde", "cName") VALUES (:k, :n))";
    const auto count = [&] {
        return db.Query(R"(SELECT COUNT(*) AS n FROM "dbo"."tansprechpartner")").Row(0).Field("n").AsInteger();
    };
    const auto id = db.ExecuteInsert(insert, {{"k", 1}, {"n", std::string("Neu")}});
    EXPECT_GT(id, 0);
    EXPECT_EQ(db.Query(R"(SELECT "cName" FROM "dbo"."tansprechpartner" WHERE "kAnsprechpartner" = :id)", {{"id", id}})
                  .Row(0)
                  .Field("cName")
                  .AsString(),
              "Neu");
    // Outside the insert's batch the identity is gone.
    EXPECT_TRUE(db.Query("SELECT SCOPE_IDENTITY() AS i").Row(0).Field("i").IsNull());

    const auto before = count();
    {
        TErpTransaction transaction(db);
        EXPECT_TRUE(db.InTransaction());
        db.ExecuteInsert(insert, {{"k", 1}, {"n", std::string("Zwischenstand")}});
        db.ExecuteInsert(insert, {{"k", 1}, {"n", std::string("Zwischenstand")}});
        EXPECT_EQ(count(), before + 2);
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(count(), before);
    {
        TErpTransaction transaction(db);
        db.ExecuteInsert(insert, {{"k", 1}, {"n", std::string("Bleibt")}});
        transaction.Commit();
    }
    EXPECT_EQ(count(), before + 1);
}

TEST_F(ErpConnectionTest, NamedInstanceAsksTheBrowserOnTheDefaultPortOnly) {
    auto settings = peer_.Settings();
    settings.Host = "localhost\\krvwawi";
    settings.Port = 1433;
    TErpConnection db;
    db.Open(settings);
    EXPECT_TRUE(db.Connected());

    // Any other port is used as it is, whatever the instance.
    settings.Host = "localhost\\ANDERE";
    settings.Port = peer_.Port();
    settings.BrowserPort = 9; // nobody answers there
    TErpConnection direct;
    direct.Open(settings);
    EXPECT_TRUE(direct.Connected());
}

// What went wrong is said in words an administrator can act on, with the library's own words after them.
TEST_F(ErpConnectionTest, FailuresSayWhatHappenedAndKeepTheLibrarysWords) {
    auto untrusted = peer_.Settings();
    untrusted.CaFile = peer_.OtherCa();
    const auto refused = OpenError(untrusted);
    EXPECT_NE(refused.find("Its certificate may not be trusted"), std::string::npos) << refused;
    EXPECT_NE(refused.find("(Adaptive Server connection failed)"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("fenwix"), std::string::npos) << "the library's section name means nothing: " << refused;

    peer_.Rules(R"({"drop": ["LOGIN"]})");
    const auto dropped = OpenError(peer_.Settings());
    EXPECT_NE(dropped.find("closed the connection during the login"), std::string::npos) << dropped;
    EXPECT_NE(dropped.find("Unexpected EOF from the server"), std::string::npos) << dropped;
    EXPECT_EQ(dropped.find("certificate"), std::string::npos) << "a guess that the drop disproves: " << dropped;
    peer_.Rules("");

    // A named instance on the default port, where no Browser answers.
    auto named = peer_.Settings();
    named.Host = "127.0.0.1\\KRVWAWI";
    named.Port = 1433;
    named.BrowserPort = static_cast<std::uint16_t>(test::FreePort());
    const auto silent = OpenError(named);
    EXPECT_NE(silent.find("The SQL Server Browser on 127.0.0.1 (UDP " + std::to_string(named.BrowserPort) +
                          ") did not answer for the instance KRVWAWI, so port 1433 was tried."),
              std::string::npos)
        << silent;
}

TEST(ErpConnectionLost, ADatabaseThatIsGoneMidPassIsSaidSo) {
    auto peer = std::make_unique<test::TdsPeer>();
    TErpConnection db;
    db.Open(peer->Settings());
    EXPECT_EQ(db.Query("SELECT 1 AS one").Row(0).Field("one").AsInteger(), 1);
    const auto server = "localhost:" + std::to_string(peer->Port());
    peer.reset(); // killed
    for (int statement = 0; statement < 2; ++statement) {
        try {
            (void)db.Query(R"(SELECT * FROM "dbo"."tlieferant")");
            ADD_FAILURE() << "a statement ran on a server that is gone";
        } catch (const EErpError& e) {
            EXPECT_STREQ(e.what(), ("The connection to the database server " + server + " was lost.").c_str());
        }
    }
}

TEST_F(ErpConnectionTest, SilentServerTimesOut) {
    peer_.Rules(R"({"hang": ["LOGIN"]})");
    auto settings = peer_.Settings();
    settings.ConnectTimeout = 2;
    const auto error = Within(60s, [&] { return OpenError(settings); });
    EXPECT_NE(error, "opened");

    peer_.Rules(R"({"hang": ["\"tlieferant\""]})");
    settings.QueryTimeout = 2;
    TErpConnection db;
    db.Open(settings);
    try {
        Within(60s, [&] { return db.Query(R"(SELECT * FROM "dbo"."tlieferant")"); });
        ADD_FAILURE() << "the query did not time out";
    } catch (const EErpError& e) {
        EXPECT_STREQ(e.what(), "The database server did not answer in time.");
    }
}

TEST_F(ErpConnectionTest, AbortEndsABlockedConnectAndQueryFromAnotherThread) {
    auto settings = peer_.Settings();
    settings.ConnectTimeout = 600;
    settings.QueryTimeout = 600;

    peer_.Rules(R"({"hang": ["LOGIN"]})");
    TErpConnection connecting;
    std::jthread aborter([&] {
        test::WaitUntil([&] { return peer_.Log().find("hang as asked") != std::string::npos; });
        connecting.Abort();
    });
    EXPECT_THROW(Within(60s, [&] { connecting.Open(settings); }), EErpAborted);
    aborter.join();
    EXPECT_THROW(connecting.Open(settings), EErpAborted);

    peer_.Rules(R"({"hang": ["\"tlieferant\""]})");
    TErpConnection db;
    db.Open(settings);
    const auto hangsBefore = peer_.Log().size();
    std::jthread queryAborter([&] {
        test::WaitUntil([&] { return peer_.Log().find("hang as asked", hangsBefore) != std::string::npos; });
        db.Abort();
    });
    EXPECT_THROW(Within(60s, [&] { return db.Query(R"(SELECT * FROM "dbo"."tlieferant")"); }), EErpAborted);
    queryAborter.join();
    EXPECT_THROW(db.Query("SELECT 1"), EErpAborted);
}

} // namespace
