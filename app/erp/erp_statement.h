#pragma once

// A statement with named parameters (":ID") as sp_executesql takes it: the names become variables ("@ID") and
// travel with their values as typed parameters, so no value is ever part of the statement's text.

#include <string>
#include <string_view>
#include <vector>

#include "app/erp/erp_values.h"

struct TErpPreparedStatement {
    std::string Text;        // ":Name" replaced by "@Name", after the empty texts' assignments
    std::string Definitions; // "@ID int, @Name nvarchar(4000)", for sp_executesql's second parameter
    // The parameters in the order of Definitions, each named as the statement writes it.
    std::vector<std::pair<std::string, const TErpParamValue*>> Values;
};

// Replaces each ":Name" outside string literals, quoted names and comments. Throws EErpError for a name in the
// statement without a parameter, for a parameter name that is no plain identifier, and for two parameters whose
// names differ only in letter case. Parameters that the statement does not use are declared all the same.
TErpPreparedStatement PrepareStatement(std::string_view sql, const TErpParams& params);

// The SQL type of a value as declared to the server.
std::string ErpParamType(const TErpParamValue& value);

// db-lib sends every empty text as NULL. Such a parameter travels as NULL, and the statement begins by setting it
// to the empty text, so that it arrives as what the job gave.
bool TravelsAsNull(const TErpParamValue& value);
