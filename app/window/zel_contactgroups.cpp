#include "app/window/zel_contactgroups.h"

#include <QHeaderView>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "app/window/zel_data.h"
#include "app/window/zel_pagetree.h"
#include "jobbase/zel_lang.h"
#include "ui/zel_qstring.h"

namespace {

constexpr int kNameWidth = 313;

using rpc_groupslib_types::TRpcWorkSpace;

// The work spaces whose groups can be the group of new contacts when the page opens.
bool FocusableWorkSpace(TRpcWorkSpace workSpace) {
    return workSpace == TRpcWorkSpace::wsSystem || workSpace == TRpcWorkSpace::wsPersonal ||
           workSpace == TRpcWorkSpace::wsShared;
}

// Groups of the personal, shared and foreign work spaces are set in italics.
bool ItalicImage(int image) {
    return image == ii16WorkSpacePersonal || image == ii16WorkSpaceShared || image == ii16WorkSpaceForeign;
}

} // namespace

TZelContactGroupPage::TZelContactGroupPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cxTSContactGroups"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    cxTLContactGroups_ = new TZelPageTree(this);
    cxTLContactGroups_->setObjectName(QStringLiteral("cxTLContactGroups"));
    cxTLContactGroups_->setColumnCount(1);
    cxTLContactGroups_->setHeaderLabels({QStringLiteral("Gruppen")});
    QHeaderView* header = cxTLContactGroups_->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(true);
    header->resizeSection(0, kNameWidth);
    layout->addWidget(cxTLContactGroups_);

    connect(cxTLContactGroups_, &QTreeWidget::currentItemChanged, this,
            [this](const QTreeWidgetItem* current) { FocusedNodeChanged(current); });
    // "Alle" stays open.
    connect(cxTLContactGroups_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item->parent() == nullptr) cxTLContactGroups_->expandItem(item);
    });
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { ColumnHeaderClick(column); });
}

void TZelContactGroupPage::FillTree(const TRpcGroupList* groups) {
    filling_ = true;
    cxTLContactGroups_->setUpdatesEnabled(false);
    cxTLContactGroups_->clear();
    QTreeWidgetItem* root = cxTLContactGroups_->AddNode(
        nullptr, AnsiToQString(ZelLangText("TZelMain.AllGroups", "Alle")), ii16Root, kRootData);
    QTreeWidgetItem* focus = nullptr;
    if (groups != nullptr) {
        for (const TRpcGroup& group : *groups) {
            // The first node in display order that holds the parent; a parent listed later is not there yet.
            QTreeWidgetItem* parent = root;
            for (QTreeWidgetItemIterator it(cxTLContactGroups_); *it != nullptr; ++it) {
                if (TZelPageTree::NodeData(*it) == group.ParentRef) {
                    parent = *it;
                    break;
                }
            }
            const int image = TZelData::GetWorkSpaceImageIndex(static_cast<std::int32_t>(group.WorkSpace));
            QTreeWidgetItem* node = cxTLContactGroups_->AddNode(parent, AnsiToQString(group.Name), image, group.ID);
            if (ItalicImage(image)) {
                QFont font = node->font(0);
                font.setItalic(true);
                node->setFont(0, font);
            }
            if (focus == nullptr && group.ID == selectedContactGroup_ && FocusableWorkSpace(group.WorkSpace)) {
                focus = node;
            }
        }
    }
    cxTLContactGroups_->expandAll();
    // A sorted tree stays sorted after a reload.
    if (sortOrder_) cxTLContactGroups_->sortItems(0, *sortOrder_);
    if (focus == nullptr) focus = root;
    cxTLContactGroups_->setCurrentItem(focus);
    cxTLContactGroups_->scrollToItem(focus);
    cxTLContactGroups_->setUpdatesEnabled(true);
    filling_ = false;
    if (groups != nullptr) FocusedNodeChanged(focus);
}

QTreeWidgetItem* TZelContactGroupPage::FindNode(std::int32_t id) const {
    for (QTreeWidgetItemIterator it(cxTLContactGroups_); *it != nullptr; ++it) {
        if ((*it)->parent() != nullptr && TZelPageTree::NodeData(*it) == id) return *it;
    }
    return nullptr;
}

void TZelContactGroupPage::FocusedNodeChanged(const QTreeWidgetItem* current) {
    if (filling_) return;
    // Any group can be chosen by hand, whatever its work space.
    const int group = TZelPageTree::NodeData(current);
    selectedContactGroup_ = group > 0 ? group : kDefaultContactGroup;
}

void TZelContactGroupPage::ColumnHeaderClick(int column) {
    if (column != 0) return;
    // A click sorts ascending, the next descending, the third restores the server's order by loading it again. The
    // header flips its indicator on its own; the order kept here is what counts.
    QHeaderView* header = cxTLContactGroups_->header();
    if (!sortOrder_) {
        sortOrder_ = Qt::AscendingOrder;
    } else if (*sortOrder_ == Qt::AscendingOrder) {
        sortOrder_ = Qt::DescendingOrder;
    } else {
        sortOrder_.reset();
        header->setSortIndicatorShown(false);
        Q_EMIT ReloadGroups();
        return;
    }
    header->setSortIndicatorShown(true);
    header->setSortIndicator(0, *sortOrder_);
    cxTLContactGroups_->sortItems(0, *sortOrder_);
}
