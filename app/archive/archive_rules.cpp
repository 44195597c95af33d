#include "app/archive/archive_rules.h"

#include "app/archive/zel_xmlheader.h"
#include "foundation/ansi.h"
#include "foundation/zel_propertylist.h"
#include "foundation/zel_utils.h"
#include "rpc/api/rpc_ruleslib_intf.h"

const std::string_view kArchiveRuleName = "Workflow: KRV-Archive Anh\xE4nge in Dokumente umwandeln";

namespace {

// The condition node of the shipped rule that the chain starts with and replaces.
constexpr const char* kFirstConditionNode = "ZelRuleNodeFFFI8SV3EJ";
// The condition that tests an item's group.
constexpr std::int32_t kGroupField = 19;

std::string NewNodeId() {
    return "ZelRuleNode" + GenerateShortId();
}

void WriteConditionNode(TZelPropertyList& nodes, const std::string& node, const std::string& next, bool last,
                        const std::string& success, std::int32_t group, std::int32_t index) {
    nodes.WriteBool(node + ".Extended", false);
    if (last) {
        nodes.Delete(node + ".FailureNode");
    } else {
        nodes.WriteString(node + ".FailureNode", next);
    }
    nodes.WriteInteger(node + ".Field", kGroupField);
    nodes.WriteBool(node + ".FlipNodes", false);
    nodes.WriteBool(node + ".Locked", false);
    nodes.WriteInteger(node + ".Op", 0);
    nodes.WriteString(node + ".SuccessNode", success);
    nodes.WriteString(node + ".Type", "TZelRuleNodeConditionItem");
    nodes.WriteInteger(node + ".Value", group);
    // One node beside the other, as the rule editor lays them out.
    nodes.WriteInteger(node + ".X", 216 + 252 * index);
    nodes.WriteInteger(node + ".Y", 204);
}

} // namespace

std::filesystem::path RuleFileName(const std::filesystem::path& folder, std::string_view name) {
    const std::string file = MakeValidFileName(std::string(name) + ".vxRule", true, true);
    return folder / std::filesystem::u8path(AnsiToUtf8(file));
}

void LoadRuleFromFile(TRpcRule& rule, const std::filesystem::path& folder, std::string_view name) {
    TZelXmlHeader header;
    header.Target = &rule;
    header.LoadFromString(LoadFileToString(RuleFileName(folder, name)), 0);
}

bool PrepareArchiveRule(TRpcRule& rule, const TZelIntegerList& categoryIds, const TZelIntegerList& groupIds,
                        std::int32_t& order) {
    if (groupIds.Count() == 0) return false;
    ++order;
    rule.State = rsActive;
    rule.Order = order;
    for (const std::int32_t category : categoryIds) rule.CategoryRefs.Add(category);
    if (!AnsiSameText(rule.Name, kArchiveRuleName)) return true;

    TZelPropertyList nodes;
    nodes.SetText(rule.ExpertData);
    std::string node = kFirstConditionNode;
    const std::string success = nodes.ReadString(node + ".SuccessNode", "");
    if (nodes.ReadInteger(node + ".Field", 0) != kGroupField || success.empty()) return true;
    std::string next = NewNodeId();
    for (std::int32_t i = 0; i < groupIds.Count(); ++i) {
        WriteConditionNode(nodes, node, next, i == groupIds.Count() - 1, success, groupIds.GetItem(i), i);
        node = next;
        next = NewNodeId();
    }
    rule.ExpertData = nodes.GetText();
    // The server compiles the rule anew from the changed graph.
    rule.SourceCode.clear();
    rule.Compiled = false;
    return true;
}

void ImportArchiveRules(TZelRpcClient& client, const std::filesystem::path& folder, const TZelIntegerList& categoryIds,
                        const TZelIntegerList& groupIds) {
    TRpcRules rules(client);
    const TRpcRuleList list = rules.GetList(toAll);
    std::int32_t order = 1;
    for (const std::string_view name : {kArchiveRuleName}) {
        bool present = false;
        for (const TRpcRuleItem& item : list) {
            if (AnsiSameText(item.Name, "W O R K F L O W S")) order = item.Order;
            if (AnsiSameText(item.Name, name)) {
                present = true;
                break;
            }
        }
        if (present) continue;
        TRpcRule rule;
        LoadRuleFromFile(rule, folder, name);
        if (PrepareArchiveRule(rule, categoryIds, groupIds, order)) rules.New(rule);
    }
}
