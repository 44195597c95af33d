// How much reading an answer into records costs beyond parsing its text: an answer of 1,000 contacts in each
// encoding, read into records, against a general parser's bare parse of the same text (pugixml's and RapidJSON's
// trees), and against the bare pass of the program's own XML pull parser or JSON tokenizer over it.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <pugixml.hpp>

#include <string>

#include "foundation/zel_xmlparser.h"
#include "rpc/zel_jsonparser.h"
#include "rpc/zel_rpcitem.h"

namespace {

ZEL_RPC_ENUM(TBenchKind, bkEmail, bkFax, bkPhone)

struct TBenchLink : TZelRpcRecord<TBenchLink> {
    TBenchKind Kind{};
    std::string Value;
    std::string Display;
    bool Default{};
    ZEL_RPC_FIELDS(TBenchLink, Kind, Value, Display, Default)
};
struct TBenchLinkList : TZelRpcList<TBenchLinkList, TBenchLink> {};

struct TBenchLock : TZelRpcRecord<TBenchLock> {
    std::int32_t LockState{};
    std::int32_t UserRef{};
    std::string UserName;
    ZEL_RPC_FIELDS(TBenchLock, LockState, UserRef, UserName)
};

// About the size of a contact: names, company, addresses, links, dates and references.
struct TBenchContact : TZelRpcRecord<TBenchContact> {
    std::int32_t ID{}, GroupRef{}, UserRef{}, TopicRef{}, ColorRef{};
    std::string GroupName, GroupPath, UserName, TopicName, Subject, Number;
    std::string Title, Firstname, Lastname, Callname, Company, Department, Position;
    std::string Street, Zip, City, Country, Url, Remarks;
    bool Private{}, Deleted{};
    TDateTime Created, Modified, Birthday;
    std::int64_t Size{};
    double Rating{};
    TBenchLock LockData;
    TBenchLinkList ComLinks;
    TZelRpcIntegerArray Categories;
    ZEL_RPC_FIELDS(TBenchContact, ID, GroupRef, UserRef, TopicRef, ColorRef, GroupName, GroupPath, UserName, TopicName,
                   Subject, Number, Title, Firstname, Lastname, Callname, Company, Department, Position, Street, Zip,
                   City, Country, Url, Remarks, Private, Deleted, Created, Modified, Birthday, Size, Rating, LockData,
                   ComLinks, Categories)
};
struct TBenchContactList : TZelRpcList<TBenchContactList, TBenchContact> {};

struct TBenchGetList : TZelRpcParams<TBenchGetList> {
    bool AdvancedFields{};
    TZelRpcRef<TBenchContactList> Return;
    ZEL_RPC_FIELDS(TBenchGetList, AdvancedFields, Return)
};

TBenchContactList Contacts() {
    TBenchContactList list;
    for (int i = 0; i < 1000; ++i) {
        TBenchContact c;
        c.ID = 1000 + i;
        c.GroupRef = 3;
        c.UserRef = 7;
        c.GroupName = "Kunden";
        c.GroupPath = "\\Kontakte\\Kunden";
        c.UserName = "admin";
        c.Subject = "M\xFCller GmbH & Co. KG, " + std::to_string(i);
        c.Number = "K" + std::to_string(10000 + i);
        c.Firstname = "J\xFCrgen";
        c.Lastname =
            "M\xFCller-L\xFC"
            "denscheid";
        c.Company = "M\xFCller GmbH & Co. KG";
        c.Department = "Einkauf";
        c.Street =
            "Hauptstra\xDF"
            "e " +
            std::to_string(i);
        c.Zip = "12345";
        c.City = "K\xF6ln";
        c.Country = "Deutschland";
        c.Url = "https://example.org/" + std::to_string(i);
        c.Remarks = "Zahlungsziel 30 Tage, Skonto 2 % bei Zahlung binnen 10 Tagen.";
        c.Created = TDateTime{45000.5 + i};
        c.Modified = TDateTime{45100.25 + i};
        c.Size = 4096;
        c.LockData.UserName = "admin";
        for (int k = 0; k < 3; ++k) {
            TBenchLink link;
            link.Kind = static_cast<TBenchKind>(k);
            link.Value = "kontakt" + std::to_string(i) + "@example.org";
            link.Display = "J\xFCrgen M\xFCller";
            link.Default = k == 0;
            c.ComLinks.Add(std::move(link));
        }
        c.Categories.Add(1);
        c.Categories.Add(i);
        list.Add(std::move(c));
    }
    return list;
}

const std::string& XmlAnswer() {
    static const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?><methodResponse><params><param><value>)" +
                                    Contacts().SaveTo(pkXmlRpc) + "</value></param></params></methodResponse>";
    return text;
}

const std::string& JsonAnswer() {
    static const std::string text =
        R"({"version":"1.1","result":)" + Contacts().SaveTo(pkJsonRpc) + R"(,"error":null})";
    return text;
}

void XmlBareParse(benchmark::State& state) {
    const std::string& text = XmlAnswer();
    for (auto _ : state) {
        TXmlParser parser;
        parser.SetCollapseWhiteSpace(false);
        parser.AttachText(text);
        parser.Rewind();
        std::size_t parts = 0;
        while (parser.NextPart()) ++parts;
        benchmark::DoNotOptimize(parts);
    }
}

void XmlPugixml(benchmark::State& state) {
    const std::string& text = XmlAnswer();
    for (auto _ : state) {
        pugi::xml_document document;
        const auto parsed = document.load_buffer(text.data(), text.size());
        if (!parsed) state.SkipWithError(parsed.description());
        benchmark::DoNotOptimize(document.first_child());
    }
}

void XmlIntoRecords(benchmark::State& state) {
    const std::string& text = XmlAnswer();
    for (auto _ : state) {
        TBenchGetList params;
        params.LoadFrom(pkXmlRpc, text);
        benchmark::DoNotOptimize(params.Return->Count());
    }
}

void JsonBareParse(benchmark::State& state) {
    const std::string& text = JsonAnswer();
    for (auto _ : state) {
        TZelJsonParser parser;
        parser.SetText(text);
        parser.Start();
        std::size_t tokens = 0;
        while (parser.Next()) ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
}

void JsonRapidJson(benchmark::State& state) {
    const std::string& text = JsonAnswer();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        if (document.HasParseError()) state.SkipWithError("RapidJSON cannot parse the answer");
        benchmark::DoNotOptimize(document.MemberCount());
    }
}

void JsonIntoRecords(benchmark::State& state) {
    const std::string& text = JsonAnswer();
    for (auto _ : state) {
        TBenchGetList params;
        params.LoadFrom(pkJsonRpc, text);
        benchmark::DoNotOptimize(params.Return->Count());
    }
}

void RpcpIntoRecords(benchmark::State& state) {
    TBenchContactList contacts = Contacts();
    const std::string body = [&] {
        TBenchGetList answer(rdIncoming);
        answer.Return = &contacts;
        return answer.SaveTo(pkRpcp);
    }();
    for (auto _ : state) {
        TBenchGetList params;
        params.LoadFrom(pkRpcp, body);
        benchmark::DoNotOptimize(params.Return->Count());
    }
}

} // namespace

BENCHMARK(XmlBareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlPugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlIntoRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonBareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonRapidJson)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonIntoRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(RpcpIntoRecords)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
