#pragma once

// What the two contact pages of the settings window show, read in worker threads: the ERP's customer groups and
// categories, whose ticked ids choose the customers that a pass exports, and the groupware's groups, one of which
// receives every new contact.

#include <cstdint>
#include <string>
#include <vector>

#include "app/erp/erp_connection.h"
#include "jobbase/zel_jobprogress.h"
#include "rpc/api/rpc_groupslib_types.h"

class TZelRpcClient;

// A name as the ERP lists it, with the id of its row.
struct TZelNamedId {
    std::string Name;
    std::int32_t Id = 0;

    friend bool operator==(const TZelNamedId&, const TZelNamedId&) = default;
};
using TZelNameList = std::vector<TZelNamedId>;

struct TZelKrvData {
    TZelNameList CustomerGroupNames;
    TZelNameList CustomerCategoryNames;
};

// Reads both lists, each in the order that the database returns its rows, over a connection of its own. When this
// throws (the database's error; EErpAborted once the job is cancelled), data keeps what was read before, so that
// the page shows it.
void LoadKrvDataExecute(const TErpConnectionSettings& settings, TZelJobProgress& job, TZelKrvData& data);

// The groups that the logged-in user sees, in the server's order. Throws the client's error.
TRpcGroupList UpdateGroupsExecute(TZelJobProgress& job, TZelRpcClient& client);
