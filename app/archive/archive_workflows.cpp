#include "app/archive/archive_workflows.h"

#include <array>
#include <vector>

#include "app/erp/erp_connection.h"
#include "foundation/ansi.h"
#include "foundation/zel_inttext.h"
#include "foundation/zel_utils.h"
#include "platform/folders.h"
#include "rpc/zel_rpcutils.h"

const std::string_view kOutputActionXml =
    R"(<krvAktion xmlns="krvCore.Workflows.Aktionen" xmlns:i="http://www.w3.org/2001/XMLSchema-instance" )"
    R"(xmlns:a="http://schemas.datacontract.org/2004/07/krvCore.Workflows.Aktionen" i:type="a:krvAktionAusgabe">)"
    R"(<CancelOnError>false</CancelOnError><WawiVersion>[$WawiVersion]</WawiVersion>)"
    R"(<a:Parameters i:nil="true"/><a:UseDotLiquidParameters>false</a:UseDotLiquidParameters>)"
    R"(<a:Anzahl>1</a:Anzahl><a:AusgabeModus>[$AusgabeModus]</a:AusgabeModus><a:Bcc i:nil="true"/>)"
    R"(<a:Empfaenger i:nil="true"/><a:FormularId>[$FormularId]</a:FormularId>)"
    R"(<a:NodePath>&lt;Properties&gt;&lt;Property parentType="[$ParentType]" propertyName="Ausgabeobjekt" /&gt;)"
    R"(&lt;/Properties&gt;</a:NodePath><a:UseDotLiquidAnzahl>false</a:UseDotLiquidAnzahl>)"
    R"(<a:UseDotLiquidBcc>false</a:UseDotLiquidBcc><a:UseDotLiquidEmpfaenger>false</a:UseDotLiquidEmpfaenger>)"
    R"(<a:WaitForProcess>false</a:WaitForProcess><a:WaitMS>0</a:WaitMS>)"
    R"(<a:WithPropertyCombobox>true</a:WithPropertyCombobox></krvAktion>)";

const std::string_view kProcessActionXml =
    R"(<krvAktion xmlns="krvCore.Workflows.Aktionen" xmlns:i="http://www.w3.org/2001/XMLSchema-instance" )"
    R"(xmlns:a="http://schemas.datacontract.org/2004/07/krvCore.Workflows.Aktionen" )"
    R"(i:type="a:krvAktionProzessStarten">)"
    R"(  <CancelOnError>false</CancelOnError>  <WawiVersion>[$WawiVersion]</WawiVersion>)"
    R"(  <a:Parameters>[$Parameters]</a:Parameters>  <a:UseDotLiquidParameters>true</a:UseDotLiquidParameters>)"
    R"(  <a:Command>[$ExecPath]</a:Command>  <a:UseCommandLine>[$UseCommandLine]</a:UseCommandLine>)"
    R"(  <a:UseDotLiquidCommand>false</a:UseDotLiquidCommand>  <a:UseDotLiquidWorkingDir>false</a:UseDotLiquidWorkingDir>)"
    R"(  <a:WaitForProcess>false</a:WaitForProcess>  <a:WorkingDir i:nil="true"/>)"
    R"(  <a:WorkingDirModus>0</a:WorkingDirModus></krvAktion>)";

namespace {

// Text that is no integer reads as 0.
std::int32_t IntegerOrZero(std::string_view text) {
    std::int32_t value = 0;
    return TryStrToInt(text, value) ? value : 0;
}

std::string Replace(std::string_view text, std::string_view pattern, std::string_view value) {
    return FastStringReplace(text, pattern, value, rfReplaceAll | rfIgnoreCase);
}

constexpr const char* kInsertWorkflow =
    R"(INSERT INTO "dbo"."tWorkflow" ("cName", "nEvent", "nObjekt", "nVerknuepfung", "nPos", "nTyp", "nApplikation", )"
    R"("nSchedulerOptions", "nSchedulerHour", "nSchedulerMinute", "nSchedulerDayValue", "nSchedulerMonthValue") )"
    R"(VALUES (:cName, :nEvent, :nObjekt, 0, :nPos, 0, :nApplikation, 0, 0, 0, 0, 0);)";

constexpr const char* kInsertAction =
    R"(INSERT INTO "dbo"."tWorkflowAktion" ("kWorkflow", "xXMLObjekt", "nPos", "cName") )"
    R"(VALUES (:kWorkflow, :xXMLObjekt, 0, '');)";

// The ERP tells output workflows (63) from process workflows (1) by their application.
constexpr std::int32_t kOutputApplication = 63;
constexpr std::int32_t kProcessApplication = 1;

std::int64_t InsertWorkflow(TErpConnection& connection, std::string_view name, std::int32_t event, std::int32_t object,
                            std::int32_t position, std::int32_t application) {
    return connection.ExecuteInsert(kInsertWorkflow, {{"cName", std::string(name)},
                                                      {"nEvent", event},
                                                      {"nObjekt", object},
                                                      {"nPos", position},
                                                      {"nApplikation", application}});
}

void InsertAction(TErpConnection& connection, std::int64_t workflow, const std::string& xml) {
    connection.Execute(kInsertAction, {{"kWorkflow", workflow}, {"xXMLObjekt", xml}});
}

std::string PathText(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

struct TOutputWorkflow {
    const char* Name;
    const char* TemplateSet;
    std::int32_t SetType;
    std::int32_t Object;
    std::int32_t Event;
    const char* ParentType;
};

constexpr const char* kOrder = "krvCore.Models.PropertyProxy.Auftrag.Auftrag";
constexpr const char* kInvoice = "krvCore.Models.PropertyProxy.Rechnung.Rechnung";
constexpr const char* kCorrection = "krvCore.Models.PropertyProxy.Rechnung.GutschriftProxy";
constexpr const char* kOffer = "krvCore.Models.PropertyProxy.Angebot.AngebotProxy";

struct TProcessWorkflow {
    const char* Name;
    std::int32_t Object;
    TProcessAction Action;
};

constexpr std::array<TProcessWorkflow, 15> kProcessWorkflows{{
    {"VOLANDRIX Suche nach Lieferantennummer", 3, TProcessAction::NumberSearch},
    {"VOLANDRIX Suche nach Kundennummer", 5, TProcessAction::NumberSearch},
    {"VOLANDRIX Suche nach Kundennummer", 6, TProcessAction::NumberSearch},
    {"VOLANDRIX Suche nach E-Mail", 3, TProcessAction::EmailSearch},
    {"VOLANDRIX Suche nach E-Mail", 5, TProcessAction::EmailSearch},
    {"VOLANDRIX Suche nach E-Mail", 6, TProcessAction::EmailSearch},
    {"VOLANDRIX Vorgangshistorie anzeigen", 3, TProcessAction::History},
    {"VOLANDRIX Vorgangshistorie anzeigen", 5, TProcessAction::History},
    {"VOLANDRIX Vorgangshistorie anzeigen", 6, TProcessAction::History},
    {"VOLANDRIX Kontakt anzeigen", 3, TProcessAction::Contact},
    {"VOLANDRIX Kontakt anzeigen", 5, TProcessAction::Contact},
    {"VOLANDRIX Kontakt anzeigen", 6, TProcessAction::Contact},
    {"VOLANDRIX Nachricht senden", 3, TProcessAction::NewMessage},
    {"VOLANDRIX Nachricht senden", 5, TProcessAction::NewMessage},
    {"VOLANDRIX Nachricht senden", 6, TProcessAction::NewMessage},
}};

std::string WorkflowKey(std::string_view name, std::int32_t object) {
    return std::string(name) + ":" + std::to_string(object);
}

} // namespace

bool CheckErpVersion(TErpConnection& connection, std::string& version) {
    version.clear();
    const TErpQueryResult result = connection.Query(R"(SELECT "cVersion" FROM "dbo"."tVersion";)");
    if (result.RowCount() != 1) return false;
    version = result.Row(0).Field("cVersion").AsString();
    return IsSupportedErpVersion(version);
}

bool IsSupportedErpVersion(std::string_view version) {
    TStringList parts;
    SplitString(version, ".", parts, false, false);
    if (parts.size() != 4) return false;
    const std::int32_t major = IntegerOrZero(parts[0]);
    return major > 1 || (major == 1 && IntegerOrZero(parts[1]) >= 9);
}

std::filesystem::path GetProtocolHandlerPath(const std::filesystem::path& clientInstallDir) {
    std::error_code error;
    if (clientInstallDir.empty() || !std::filesystem::is_directory(clientInstallDir, error)) return {};
    std::filesystem::path handler =
        clientInstallDir / "Client" / platform::ExecutableFileName("VolandrixProtocolHandler");
    if (!std::filesystem::is_regular_file(handler, error)) return {};
    return handler;
}

std::int32_t GetNextWorkflowPosition(TErpConnection& connection, std::int32_t event, std::int32_t object) {
    const TErpQueryResult result =
        connection.Query(R"(SELECT MAX(nPos) AS "nPos" FROM "dbo"."tWorkflow" WHERE ("nEvent" = )" +
                         std::to_string(event) + R"() AND ("nObjekt" = )" + std::to_string(object) + ");");
    if (result.RowCount() != 1) return 1;
    return result.Row(0).Field("nPos").AsInteger() + 1;
}

std::int32_t GetNextWorkflowEvent(TErpConnection& connection) {
    const TErpQueryResult result = connection.Query(R"(SELECT MAX(nEvent) AS "nEvent" FROM "dbo"."tWorkflowEvent";)");
    if (result.RowCount() == 1) {
        const std::int32_t event = result.Row(0).Field("nEvent").AsInteger();
        if (event != 0) return event + 1;
    }
    // The ERP's own events lie below 100.
    return 100;
}

std::int32_t GetReportTemplateSetId(TErpConnection& connection, std::string_view name, std::int32_t setType) {
    const TErpQueryResult result =
        connection.Query(R"(SELECT "kVorlagenset" FROM "Report"."tVorlagenset" )"
                         R"(WHERE ("cName" = :cName) AND ("nVorlagensettyp" = :nVorlagensettyp);)",
                         {{"cName", std::string(name)}, {"nVorlagensettyp", setType}});
    return result.Empty() ? 0 : result.Row(0).Field("kVorlagenset").AsInteger();
}

std::string OutputActionXml(std::int32_t templateSet, std::string_view erpVersion, std::string_view parentType) {
    std::string xml = Replace(kOutputActionXml, "[$AusgabeModus]", "Mailen");
    xml = Replace(xml, "[$FormularId]", std::to_string(templateSet));
    xml = Replace(xml, "[$WawiVersion]", XmlEscape(erpVersion));
    return Replace(xml, "[$ParentType]", parentType);
}

std::string ProcessActionXml(std::string_view command, std::string_view erpVersion, std::string_view parameters,
                             std::string_view useCommandLine) {
    std::string xml = Replace(kProcessActionXml, "[$ExecPath]", XmlEscape(command));
    xml = Replace(xml, "[$WawiVersion]", XmlEscape(erpVersion));
    xml = Replace(xml, "[$Parameters]", parameters);
    return Replace(xml, "[$UseCommandLine]", useCommandLine);
}

void AddOutputWorkflow(TErpConnection& connection, std::string_view name, std::string_view templateSetName,
                       std::int32_t templateSetType, std::int32_t object, std::int32_t event,
                       std::string_view parentType, std::string_view erpVersion) {
    const std::int32_t templateSet = GetReportTemplateSetId(connection, templateSetName, templateSetType);
    if (templateSet <= 0) return;
    TErpTransaction transaction(connection);
    const std::int32_t position = GetNextWorkflowPosition(connection, event, object);
    const std::int64_t workflow = InsertWorkflow(connection, name, event, object, position, kOutputApplication);
    InsertAction(connection, workflow, OutputActionXml(templateSet, erpVersion, parentType));
    transaction.Commit();
}

void AddProcessWorkflow(TErpConnection& connection, std::string_view name, std::string_view command,
                        std::int32_t object, std::string_view useCommandLine, std::string_view parameters,
                        std::string_view erpVersion) {
    TErpTransaction transaction(connection);
    const std::int32_t event = GetNextWorkflowEvent(connection);
    connection.Execute(R"(INSERT INTO "dbo"."tWorkflowEvent" ("nEvent", "nObjekt", "cDisplayName", "nSortierung") )"
                       R"(VALUES (:nEvent, :nObjekt, :cDisplayName, 1);)",
                       {{"nEvent", event}, {"nObjekt", object}, {"cDisplayName", std::string(name)}});
    const std::int32_t position = GetNextWorkflowPosition(connection, event, object);
    const std::int64_t workflow = InsertWorkflow(connection, name, event, object, position, kProcessApplication);
    InsertAction(connection, workflow, ProcessActionXml(command, erpVersion, parameters, useCommandLine));
    transaction.Commit();
}

std::string ProcessParameters(TProcessAction action, std::int32_t object) {
    // The ERP's template expressions of the document's partner: a supplier (3), a customer's order (5) or a
    // customer's master data (6).
    struct TExpressions {
        const char* Number;
        const char* Email;
        const char* Prefix;
        const char* LastName;
    };
    const TExpressions e = object == 3 ? TExpressions{"Vorgang.Lieferant.EigeneKundennummer", "Vorgang.Lieferant.EMail",
                                                      "Vorgang.Lieferant.", "Vorgang.Lieferant.Nachname"}
                           : object == 5
                               ? TExpressions{"Vorgang.Kundennummer", "Vorgang.EMail", "Vorgang.", "Vorgang.Name"}
                               : TExpressions{"Vorgang.Stammdaten.Kunde.Kundennummer", "Vorgang.Stammdaten.Kunde.EMail",
                                              "Vorgang.Stammdaten.Kunde.", "Vorgang.Stammdaten.Kunde.Name"};
    const std::string number = e.Number;
    const std::string email = e.Email;
    const std::string prefix = e.Prefix;
    const std::string filters = "%%Filters[0]=All%%Groups[0]=All%%Users[0]=All%%Topics=All%%Colors=All";
    const std::string tail = "%%NewTab=True%%BringToFront=True";
    switch (action) {
        case TProcessAction::NumberSearch:
            return "krv:Search%%SearchFor={{ " + number + " }}%%SearchFields=Userfields" + filters + tail;
        case TProcessAction::EmailSearch:
            return "krv:Search%%SearchFor={{ " + email + " }}%%SearchFields=Address" + filters + tail;
        case TProcessAction::History: return "krv:Search%%ContactIdentifier={{ " + email + " }}" + filters + tail;
        case TProcessAction::Contact:
            return "krv:Search%%SearchFor={{ " + number + " }}%%SearchFields=Userfields" + filters + "%%Kinds=Contact" +
                   tail;
        case TProcessAction::NewMessage:
            return "krv:NewItem%%Kind=EMail%%Recipients[0]=\"{% if " + prefix + "Vorname != '' %}{{ " + prefix +
                   "Vorname }} {% elseif " + prefix + "Anrede != '' %}{{ " + prefix + "Anrede }} {% endif %}{{ " +
                   e.LastName + " }}{% if " + prefix + "Firma != '' %} | {{ " + prefix + "Firma }}{% if " + prefix +
                   "Firmenzusatz != '' %} {{ " + prefix + "Firmenzusatz }}{% endif %}{% endif %}\" &lt;{{ " + email +
                   " }}&gt;%%DataMode=Html%%Group=Support";
    }
    return {};
}

void AddArchiveWorkflows(TErpConnection& connection, const std::string& erpVersion,
                         const std::filesystem::path& handlerPath) {
    std::vector<std::string> existing;
    for (const TErpRow row :
         connection.Query(R"(SELECT "cName", "nObjekt" FROM "dbo"."tWorkflow" WHERE "cName" LIKE '%VOLANDRIX%';)"))
        existing.push_back(WorkflowKey(row.Field("cName").AsString(), row.Field("nObjekt").AsInteger()));
    const auto present = [&](std::string_view name, std::int32_t object) {
        const std::string key = WorkflowKey(name, object);
        for (const std::string& other : existing)
            if (AnsiSameText(other, key)) return true;
        return false;
    };

    const std::array<TOutputWorkflow, 12> outputWorkflows{{
        {"Auftrag in VOLANDRIX ablegen", "Auftrag", 1, 6, 1, kOrder},
        {"Auftrags\xE4nderung in VOLANDRIX ablegen", "Auftrag", 1, 6, 3, kOrder},
        {"Auftragsstornierung in VOLANDRIX ablegen", "Auftrag", 1, 6, 5, kOrder},
        {"Auftragsl\xF6schung in VOLANDRIX ablegen", "Auftrag", 1, 6, 2, kOrder},
        {"Rechnung in VOLANDRIX ablegen", "Rechnung", 2, 8, 1, kInvoice},
        {"Rechnungsstornierung in VOLANDRIX ablegen", "Rechnung", 2, 8, 6, kInvoice},
        {"Rechnungskorrektur in VOLANDRIX ablegen", "Rechnungskorrektur", 4, 9, 1, kCorrection},
        {"Rechnungskorrektur\xE4nderung in VOLANDRIX ablegen", "Rechnungskorrektur", 4, 9, 3, kCorrection},
        {"Rechnungskorrekturl\xF6schung in VOLANDRIX ablegen", "Rechnungskorrektur", 4, 9, 2, kCorrection},
        {"Angebot in VOLANDRIX ablegen", "Angebot", 0, 12, 1, kOffer},
        {"Angebotsl\xF6schung in VOLANDRIX ablegen", "Angebot", 0, 12, 2, kOffer},
        {"Angebots\xE4nderung in VOLANDRIX ablegen", "Angebot", 0, 12, 3, kOffer},
    }};
    for (const TOutputWorkflow& workflow : outputWorkflows) {
        if (present(workflow.Name, workflow.Object)) continue;
        AddOutputWorkflow(connection, workflow.Name, workflow.TemplateSet, workflow.SetType, workflow.Object,
                          workflow.Event, workflow.ParentType, erpVersion);
    }

    if (handlerPath.empty()) return;
    const std::string command = PathText(handlerPath);
    for (const TProcessWorkflow& workflow : kProcessWorkflows) {
        if (present(workflow.Name, workflow.Object)) continue;
        AddProcessWorkflow(connection, workflow.Name, command, workflow.Object, "false",
                           ProcessParameters(workflow.Action, workflow.Object), erpVersion);
    }
}
