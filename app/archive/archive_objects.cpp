#include "app/archive/archive_objects.h"

#include <array>

#include "app/archive/archive_steps.h"
#include "foundation/ansi.h"
#include "rpc/api/rpc_categorieslib_intf.h"
#include "rpc/api/rpc_colorslib_intf.h"
#include "rpc/api/rpc_extensionslib_intf.h"
#include "rpc/api/rpc_filterslib_intf.h"
#include "rpc/api/rpc_groupslib_intf.h"
#include "rpc/api/rpc_topicslib_intf.h"

namespace {

constexpr std::array<std::string_view, 7> kDefaultGroups{"VOLANDRIX Operator",
                                                         "Buchhaltung",
                                                         "Einkauf",
                                                         "Gesch\xE4"
                                                         "ftsleitung",
                                                         "Kundenservice",
                                                         "Logistik",
                                                         "Dokumenteneingang"};

constexpr std::array<std::string_view, 18> kDefaultFilters{"VOLANDRIX OPERATOR",
                                                           "ALLE MITARBEITER",
                                                           "BUCHHALTUNG",
                                                           "EINKAUF",
                                                           "GESCH\xC4"
                                                           "FTSLEITUNG",
                                                           "KUNDENSERVICE",
                                                           "LOGISTIK",
                                                           "Mir zugewiesen",
                                                           "Wichtig",
                                                           "Erinnerungen Heute",
                                                           "Spamverdacht",
                                                           "Bearbeitet",
                                                           "Dokumenteneingang",
                                                           "Freizugeben",
                                                           "Dokumente",
                                                           "Aufgaben",
                                                           "Notizen",
                                                           "Dateien"};

constexpr const char* kArchiveExtension = "D7BD018E511E6F82BD1DC9DD30C82995";

} // namespace

const std::span<const std::string_view> kArchiveDefaultGroupNames{kDefaultGroups};
const std::span<const std::string_view> kArchiveDefaultFilterNames{kDefaultFilters};

bool StartsWithAnyName(std::span<const std::string_view> names, std::string_view text) {
    for (const std::string_view name : names)
        if (text.starts_with(name)) return true;
    return false;
}

std::int32_t EnsureArchiveCategory(TZelRpcClient& client, std::string_view name, std::int32_t adminId,
                                   std::int32_t relayId, std::int32_t archiveUserId) {
    TRpcCategories categories(client);
    TRpcCategoryList list = categories.GetList(true);
    return CreateOrUpdate(categories, list, name, [&](TRpcCategory& category) {
        category.Name = name;
        for (const std::int32_t user : {adminId, relayId, archiveUserId})
            if (user > 0) category.UserRefs.Add(user);
    });
}

std::int32_t EnsureArchiveGroup(TZelRpcClient& client, std::string_view name, std::string_view companyName,
                                std::string_view sender, std::int32_t categoryId, std::int32_t selectedContactGroup) {
    TRpcGroups groups(client);
    TRpcGroupList list = groups.GetCompleteList(true);
    for (const TRpcGroup& group : list) {
        if (group.Path.empty()) continue;
        const bool contactGroup = selectedContactGroup > 0 && group.ID == selectedContactGroup;
        if (contactGroup || !StartsWithAnyName(kArchiveDefaultGroupNames, group.Path))
            AddCategory(groups, group.ID, categoryId);
    }
    return CreateOrUpdate(groups, list, name, [&](TRpcGroup& group) {
        group.Name = name;
        if (categoryId > 0) group.CategoryRefs.Add(categoryId);
        group.WorkSpace = rpc_groupslib_types::wsSystem;
        group.Email = std::string(companyName) + " <" + std::string(sender) + ">";
        group.ForceTopic = true;
    });
}

std::int32_t EnsureArchiveFilter(TZelRpcClient& client, std::string_view name, std::int32_t categoryId,
                                 std::int32_t groupId) {
    TRpcFilters filters(client);
    TRpcFilterList list = filters.GetCompleteList(true);
    for (const TRpcFilter& filter : list)
        if (!filter.Path.empty() && !StartsWithAnyName(kArchiveDefaultFilterNames, filter.Path))
            AddCategory(filters, filter.ID, categoryId);
    return CreateOrUpdate(filters, list, name, [&](TRpcFilter& filter) {
        filter.Name = name;
        filter.GroupRefs.Add(groupId);
        filter.CategoryRefs.Add(categoryId);
        filter.WorkSpace = rpc_filterslib_types::wsSystem;
        filter.Icon = std::string(ArchiveFilterIcon());
        filter.LoadGroups = lrAlways;
        filter.LoadUsers = lrAlways;
        filter.LoadTopics = lrAlways;
        filter.LoadColors = lrAlways;
        filter.Options = {oCountTotal};
        filter.Kinds = {kLetter};
        filter.NegativeFlags = {fDeleted, fSpam};
        filter.MinClassified = -1;
        filter.MaxClassified = -1;
    });
}

void AddCategoryToColors(TZelRpcClient& client, std::int32_t categoryId) {
    TRpcColors colors(client);
    for (const TRpcColor& color : colors.GetCompleteList(true))
        if (!color.Name.empty()) AddCategory(colors, color.ID, categoryId);
}

void AddCategoryToTopics(TZelRpcClient& client, std::int32_t categoryId) {
    TRpcTopics topics(client);
    for (const TRpcTopic& topic : topics.GetCompleteList(true))
        if (!topic.Name.empty()) AddCategory(topics, topic.ID, categoryId);
}

void PutArchiveExtensionSettings(TZelRpcClient& client, bool oauthUsed) {
    TRpcExtensions extensions(client);
    extensions.PutSettings(kArchiveExtension, oauthUsed ? "2" : "1");
}
