#include "app/sync/zel_contactfilter_sql.h"

std::string GetSqlFilter(const TZelIntegerList& customerGroups, const TZelIntegerList& customerCategories) {
    std::string filter;
    const auto add = [&](const char* column, const TZelIntegerList& ids) {
        if (ids.Count() == 0) return;
        if (!filter.empty()) filter += " or ";
        filter += std::string(column) + " in (" + ids.GetCommaText() + ")";
    };
    add("kKundenGruppe", customerGroups);
    add("kKundenKategorie", customerCategories);
    return filter;
}
