#pragma once

// The page "Kontaktgruppe": the groupware server's groups as a tree below "Alle". The focused group receives every
// new contact of a pass; focusing the root or nothing means group 1.

#include <cstdint>
#include <optional>

#include <QWidget>

#include "rpc/api/rpc_groupslib_types.h"

class QTreeWidgetItem;
class TZelPageTree;

class TZelContactGroupPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRootData = -1;
    // The group of new contacts when none is chosen.
    static constexpr std::int32_t kDefaultContactGroup = 1;

    explicit TZelContactGroupPage(QWidget* parent = nullptr);

    [[nodiscard]] std::int32_t SelectedContactGroup() const { return selectedContactGroup_; }
    // The stored choice; the tree shows it once the groups are loaded.
    void SetSelectedContactGroup(std::int32_t group) { selectedContactGroup_ = group; }

    // Rebuilds the tree from the groups loaded, in their order, each below its parent when the parent came before
    // it and below "Alle" otherwise, and focuses the chosen group. A chosen group that the server no longer has, or
    // that lies in a forbidden or foreign work space, is not focused, and the choice falls back to group 1. Without
    // groups (the load failed or was cancelled) the tree shows "Alle" alone and the choice stays: a server that is
    // away for a moment does not move the contacts into another group.
    void FillTree(const TRpcGroupList* groups);

    [[nodiscard]] TZelPageTree* Tree() const { return cxTLContactGroups_; }
    // The node of a group; null when the tree has none.
    [[nodiscard]] QTreeWidgetItem* FindNode(std::int32_t id) const;

Q_SIGNALS:
    // The header asks for the server's order again.
    void ReloadGroups();

private:
    void FocusedNodeChanged(const QTreeWidgetItem* current);
    void ColumnHeaderClick(int column);

    TZelPageTree* cxTLContactGroups_;
    std::int32_t selectedContactGroup_ = kDefaultContactGroup;
    bool filling_ = false;
    // The order that the user chose by the header; none: the server's.
    std::optional<Qt::SortOrder> sortOrder_;
};
