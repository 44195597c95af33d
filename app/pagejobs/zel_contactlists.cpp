#include "app/pagejobs/zel_contactlists.h"

#include <string_view>

#include "app/pagejobs/zel_joberpconnection.h"
#include "jobbase/zel_lang.h"
#include "rpc/api/rpc_groupslib_intf.h"

namespace {

void ReadNames(TErpConnection& connection, std::string_view sql, std::string_view idColumn, TZelNameList& names) {
    const TErpQueryResult result = connection.Query(sql);
    for (const TErpRow row : result) {
        names.push_back({row.Field("cName").AsString(), row.Field(idColumn).AsInteger()});
    }
}

} // namespace

void LoadKrvDataExecute(const TErpConnectionSettings& settings, TZelJobProgress& job, TZelKrvData& data) {
    data = {};
    TZelJobErpConnection connection(settings, job);
    ReadNames(*connection, R"(SELECT kKundenGruppe, cName FROM "dbo"."tKundenGruppe";)", "kKundenGruppe",
              data.CustomerGroupNames);
    ReadNames(*connection, R"(SELECT kKundenKategorie, cName FROM "dbo"."tKundenKategorie";)", "kKundenKategorie",
              data.CustomerCategoryNames);
}

TRpcGroupList UpdateGroupsExecute(TZelJobProgress& job, TZelRpcClient& client) {
    job.SetCaption(ZelLangText("TZelMain.UpdateGroupsAction", "Gruppen aktualisieren"));
    job.SetDetail(ZelLangText("TZelMain.UpdateGroupsStatus", "Die Gruppen werden aktualisiert, bitte warten..."));
    TRpcGroups groups(client);
    return groups.GetList(false);
}
