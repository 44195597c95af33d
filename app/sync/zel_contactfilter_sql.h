#pragma once

// The customers that a pass exports, as the condition that its customer selection adds.

#include <string>

#include "foundation/zel_integerlist.h"

// "kKundenGruppe in (3,5) or kKundenKategorie in (7,9)": a customer in one of the checked groups or in one of the
// checked categories; empty when nothing is checked, which selects every customer. Only integers from the lists
// enter the text, so nothing that a user or the database holds can change the statement.
std::string GetSqlFilter(const TZelIntegerList& customerGroups, const TZelIntegerList& customerCategories);
