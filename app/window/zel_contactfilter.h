#pragma once

// The frame of the page "Kontaktfilter": the ERP's customer groups and categories as a tree with a check box per
// entry. The ticked ids are the filter of the customers that a pass exports; with none ticked, every customer goes.
// A change counts at once: the next pass reads the lists through the window.

#include <optional>
#include <string>

#include <QWidget>

#include "app/pagejobs/zel_contactlists.h"
#include "app/settings/settings.h"
#include "foundation/zel_integerlist.h"

class QHeaderView;
class QTreeWidgetItem;
class TZelPageTree;

class TZelContactFilter : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ZelLangFrame", "true")

public:
    // The data of the two roots; an entry's data is its id.
    static constexpr int kGroupsRoot = -1;
    static constexpr int kCategoriesRoot = -2;
    static constexpr int kNameColumn = 0;
    static constexpr int kCheckColumn = 1;

    explicit TZelContactFilter(QWidget* parent = nullptr);

    // Both ascending.
    [[nodiscard]] const TZelIntegerList& CustomerGroups() const { return customerGroups_; }
    [[nodiscard]] const TZelIntegerList& CustomerCategories() const { return customerCategories_; }
    void ShowSettings(const TContactFilterSettings& settings);
    void TakeSettings(TContactFilterSettings& settings) const;

    // The condition that the customer selection of a pass adds; empty when nothing is ticked.
    [[nodiscard]] std::string GetSqlFilter() const;

    // Rebuilds the tree from the names read from the ERP, in their order, ticking the ids of the lists. An id in a
    // list that the ERP no longer has stays there (it matches no customer) until the lists are cleared.
    void FillTree(const TZelNameList& groups, const TZelNameList& categories);
    // Sets every check box from the lists.
    void RefreshChecks();
    // Names the two roots in the language now in force.
    void RetranslateRoots();

    [[nodiscard]] TZelPageTree* Tree() const { return cxTLFilter_; }
    // The node of an entry below a root; null when the tree has none.
    [[nodiscard]] QTreeWidgetItem* FindNode(int rootData, int id) const;

private:
    void CheckChanged(QTreeWidgetItem* item, int column);
    void ColumnHeaderClick(int column);

    TZelIntegerList customerGroups_;
    TZelIntegerList customerCategories_;
    TZelPageTree* cxTLFilter_;
    // Set while the frame itself sets check boxes, which are no choice of the user.
    bool updating_ = false;
    // The order of the names that the user chose by the header; none: the database's.
    std::optional<Qt::SortOrder> nameOrder_;
};
