#include "app/window/zel_pagetree.h"

#include <array>
#include <utility>

#include <QEvent>
#include <QPalette>

#include "app/window/zel_data.h"
#include "foundation/ansi.h"
#include "ui/zel_imagelist.h"
#include "ui/zel_qstring.h"

namespace {

constexpr int kRowHeight = 22;
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

class TRowDelegate final : public TZelTreeListDelegate {
public:
    using TZelTreeListDelegate::TZelTreeListDelegate;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize hint = TZelTreeListDelegate::sizeHint(option, index);
        hint.setHeight(kRowHeight);
        return hint;
    }
};

QIcon PictureIcon(const QString& name) {
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/%1.png").arg(name));
    icon.addFile(QStringLiteral(":/pictures/%1@2x.png").arg(name));
    return icon;
}

} // namespace

const TZelImageList& ImageList16() {
    static TZelImageList* const list = [] {
        const std::array<std::pair<int, const char*>, 13> pictures{{
            {ii16Settings, "BAR_SETTINGS"},
            {ii16FilterEntry, "TREENODE_ENTRY"},
            {ii16Root, "TREENODE_SYSTEM"},
            {ii16WorkSpaceForbidden, "TREENODE_FORBIDDEN"},
            {ii16WorkSpacePersonal, "TREENODE_PERSONAL"},
            {ii16WorkSpaceShared, "TREENODE_SHARED"},
            {ii16WorkSpaceForeign, "TREENODE_FOREIGN"},
            {ii16SaveAndClose, "BAR_SAVE"},
            {ii16Info, "BAR_INFO"},
            {ii16Exit, "BAR_EXIT"},
            {ii16CheckHeader, "TREEHEADER_CHECK"},
            {ii16Paste, "EDIT_PASTE"},
            {ii16PasteDown, "EDIT_PASTE_DOWN"},
        }};
        // Lives as long as the process: the windows that draw from it may outlive any owner it could have.
        auto* images = new TZelImageList(QSize(16, 16));
        for (const auto& [index, name] : pictures) {
            while (images->Count() < index) images->Add(QIcon());
            images->Add(PictureIcon(QString::fromLatin1(name)));
        }
        return images;
    }();
    return *list;
}

bool TZelPageTreeItem::operator<(const QTreeWidgetItem& other) const {
    const QTreeWidget* tree = treeWidget();
    const int column = tree != nullptr ? tree->sortColumn() : 0;
    return std::is_lt(AnsiCompareText(QStringToAnsi(text(column)), QStringToAnsi(other.text(column))));
}

TZelPageTree::TZelPageTree(QWidget* parent) : TZelTreeList(parent) {
    setItemDelegate(new TRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setRootIsDecorated(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setIconSize(ImageList16().Size());
    setTextElideMode(Qt::ElideRight);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
}

TZelPageTreeItem* TZelPageTree::AddNode(QTreeWidgetItem* parent, const QString& text, int imageIndex, int nodeData) {
    auto* item = parent != nullptr ? new TZelPageTreeItem(parent) : new TZelPageTreeItem(this);
    item->setText(0, text);
    item->setToolTip(0, text);
    item->setIcon(0, ImageList16().Icon(imageIndex));
    item->setData(0, kDataRole, nodeData);
    item->setData(0, kImageRole, imageIndex);
    return item;
}

int TZelPageTree::NodeData(const QTreeWidgetItem* item) {
    return item != nullptr ? item->data(0, kDataRole).toInt() : 0;
}

int TZelPageTree::NodeImage(const QTreeWidgetItem* item) {
    return item != nullptr ? item->data(0, kImageRole).toInt() : -1;
}

void TZelPageTree::changeEvent(QEvent* event) {
    TZelTreeList::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) ApplyRowColors();
}

void TZelPageTree::showEvent(QShowEvent* event) {
    ApplyRowColors();
    TZelTreeList::showEvent(event);
}

void TZelPageTree::ApplyRowColors() {
    // The skin's row colours live in the data module, which a tree on its own (in a test) may lack.
    if (ZelData == nullptr || !ZelData->ContentOddColor.isValid() || !ZelData->ContentEvenColor.isValid()) return;
    QPalette colors = palette();
    if (colors.color(QPalette::Base) == ZelData->ContentOddColor &&
        colors.color(QPalette::AlternateBase) == ZelData->ContentEvenColor)
        return;
    colors.setColor(QPalette::Base, ZelData->ContentOddColor);
    colors.setColor(QPalette::AlternateBase, ZelData->ContentEvenColor);
    setPalette(colors);
}
