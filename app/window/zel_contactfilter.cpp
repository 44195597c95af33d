#include "app/window/zel_contactfilter.h"

#include <QHeaderView>
#include <QPainter>
#include <QVBoxLayout>

#include "app/sync/zel_contactfilter_sql.h"
#include "app/window/zel_pagetree.h"
#include "jobbase/zel_lang.h"
#include "ui/zel_qstring.h"
#include "ui/zel_vclutils.h"

namespace {

constexpr int kNameWidth = 313;
constexpr int kCheckWidth = 20;

// The check column's header shows a picture instead of a caption.
class TFilterHeader final : public QHeaderView {
public:
    explicit TFilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        bool done = false;
        DrawHeaderImage(*painter, *this, rect, logicalIndex, done, ii16CheckHeader, ImageList16(),
                        TZelContactFilter::kCheckColumn);
        if (!done) QHeaderView::paintSection(painter, rect, logicalIndex);
    }
};

Qt::CheckState CheckState(bool checked) {
    return checked ? Qt::Checked : Qt::Unchecked;
}

} // namespace

TZelContactFilter::TZelContactFilter(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ZelContactFilter"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    cxTLFilter_ = new TZelPageTree(this);
    cxTLFilter_->setObjectName(QStringLiteral("cxTLFilter"));
    auto* header = new TFilterHeader(cxTLFilter_);
    cxTLFilter_->setHeader(header);
    cxTLFilter_->setColumnCount(2);
    cxTLFilter_->setHeaderLabels({QStringLiteral("Name"), QString()});
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(kCheckColumn, QHeaderView::Fixed);
    header->resizeSection(kNameColumn, kNameWidth);
    header->resizeSection(kCheckColumn, kCheckWidth);
    header->setMinimumSectionSize(kCheckWidth);
    layout->addWidget(cxTLFilter_);

    connect(cxTLFilter_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { CheckChanged(item, column); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { ColumnHeaderClick(column); });
}

void TZelContactFilter::ShowSettings(const TContactFilterSettings& settings) {
    customerGroups_.Clear();
    customerCategories_.Clear();
    for (const std::int32_t id : settings.CustomerGroups) customerGroups_.AddSorted(id);
    for (const std::int32_t id : settings.CustomerCategories) customerCategories_.AddSorted(id);
    RefreshChecks();
}

void TZelContactFilter::TakeSettings(TContactFilterSettings& settings) const {
    settings.CustomerGroups = customerGroups_;
    settings.CustomerCategories = customerCategories_;
}

std::string TZelContactFilter::GetSqlFilter() const {
    return ::GetSqlFilter(customerGroups_, customerCategories_);
}

namespace {

std::string RootText(int rootData) {
    return rootData == TZelContactFilter::kGroupsRoot ? ZelLangText("TZelAccessGroupsModule.Groups", "Gruppen")
                                                      : ZelLangText("TZelAccessGroupsModule.Categories", "Kategorien");
}

} // namespace

void TZelContactFilter::FillTree(const TZelNameList& groups, const TZelNameList& categories) {
    updating_ = true;
    cxTLFilter_->setUpdatesEnabled(false);
    cxTLFilter_->clear();
    const auto addRoot = [this](int rootData, const TZelNameList& names, const TZelIntegerList& ticked) {
        QTreeWidgetItem* root = cxTLFilter_->AddNode(nullptr, AnsiToQString(RootText(rootData)), ii16Root, rootData);
        root->setFlags(root->flags() | Qt::ItemIsUserCheckable);
        root->setCheckState(kCheckColumn, Qt::Unchecked);
        for (const TZelNamedId& entry : names) {
            QTreeWidgetItem* node = cxTLFilter_->AddNode(root, AnsiToQString(entry.Name), ii16FilterEntry, entry.Id);
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
            node->setCheckState(kCheckColumn, CheckState(ticked.Contains(entry.Id)));
        }
        root->setExpanded(true);
    };
    addRoot(kGroupsRoot, groups, customerGroups_);
    addRoot(kCategoriesRoot, categories, customerCategories_);
    if (nameOrder_) cxTLFilter_->sortItems(kNameColumn, *nameOrder_);
    cxTLFilter_->setUpdatesEnabled(true);
    updating_ = false;
}

void TZelContactFilter::RefreshChecks() {
    updating_ = true;
    cxTLFilter_->setUpdatesEnabled(false);
    for (int i = 0; i < cxTLFilter_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = cxTLFilter_->topLevelItem(i);
        root->setCheckState(kCheckColumn, Qt::Unchecked);
        const int rootData = TZelPageTree::NodeData(root);
        const TZelIntegerList& ticked = rootData == kGroupsRoot ? customerGroups_ : customerCategories_;
        for (int j = 0; j < root->childCount(); ++j) {
            QTreeWidgetItem* node = root->child(j);
            node->setCheckState(kCheckColumn, CheckState(ticked.Contains(TZelPageTree::NodeData(node))));
        }
    }
    cxTLFilter_->setUpdatesEnabled(true);
    updating_ = false;
}

void TZelContactFilter::RetranslateRoots() {
    for (int i = 0; i < cxTLFilter_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = cxTLFilter_->topLevelItem(i);
        root->setText(kNameColumn, AnsiToQString(RootText(TZelPageTree::NodeData(root))));
    }
}

QTreeWidgetItem* TZelContactFilter::FindNode(int rootData, int id) const {
    for (int i = 0; i < cxTLFilter_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = cxTLFilter_->topLevelItem(i);
        if (TZelPageTree::NodeData(root) != rootData) continue;
        for (int j = 0; j < root->childCount(); ++j) {
            if (TZelPageTree::NodeData(root->child(j)) == id) return root->child(j);
        }
    }
    return nullptr;
}

void TZelContactFilter::CheckChanged(QTreeWidgetItem* item, int column) {
    if (updating_ || item == nullptr || column != kCheckColumn) return;
    const int id = TZelPageTree::NodeData(item);
    if (id == 0) return;
    const bool checked = item->checkState(kCheckColumn) == Qt::Checked;
    if (item->parent() == nullptr) {
        // A root carries no id: its box does not stay ticked.
        if (checked) {
            updating_ = true;
            item->setCheckState(kCheckColumn, Qt::Unchecked);
            updating_ = false;
        }
        return;
    }
    const int rootData = TZelPageTree::NodeData(item->parent());
    TZelIntegerList* list = rootData == kGroupsRoot       ? &customerGroups_
                            : rootData == kCategoriesRoot ? &customerCategories_
                                                          : nullptr;
    if (list == nullptr) return;
    if (checked) {
        list->AddSorted(id);
    } else {
        list->Remove(id);
    }
}

void TZelContactFilter::ColumnHeaderClick(int column) {
    if (column == kCheckColumn) {
        customerGroups_.Clear();
        customerCategories_.Clear();
        RefreshChecks();
        return;
    }
    // The names sort by a click on their header, ascending first, then descending. The header flips its indicator
    // on its own; the order kept here is what counts.
    nameOrder_ = nameOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    QHeaderView* header = cxTLFilter_->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, *nameOrder_);
    cxTLFilter_->sortItems(column, *nameOrder_);
}
