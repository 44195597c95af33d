#pragma once

// The rule import of the archive set-up: the groupware rule that turns the attachments of the filed ERP mail into
// documents is shipped as a rule export file and imported once, right after the groupware's rule "W O R K F L O W
// S", with the archive categories and a chain of conditions, one per archive group.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/zel_integerlist.h"

class TZelRpcClient;
struct TRpcRule;

extern const std::string_view kArchiveRuleName;

// The rule file of a rule name in folder.
std::filesystem::path RuleFileName(const std::filesystem::path& folder, std::string_view name);
void LoadRuleFromFile(TRpcRule& rule, const std::filesystem::path& folder, std::string_view name);
// False, with the rule unchanged, when there is no archive group.
bool PrepareArchiveRule(TRpcRule& rule, const TZelIntegerList& categoryIds, const TZelIntegerList& groupIds,
                        std::int32_t& order);
void ImportArchiveRules(TZelRpcClient& client, const std::filesystem::path& folder, const TZelIntegerList& categoryIds,
                        const TZelIntegerList& groupIds);
