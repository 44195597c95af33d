#include "ui/zel_treelist.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int kImageLeft = 6;
constexpr int kImageRight = 5;

} // namespace

QRect TreeNodeImageRect(const QRect& area, const QSize& size) {
    // Integer halves round toward zero, as the placement has always done.
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    const int left = (area.x() + kImageLeft + right - kImageRight - size.width()) / 2;
    const int top = (area.y() + bottom - size.height()) / 2;
    return {QPoint(left, top), size};
}

QRect TZelTreeListDelegate::ImageArea(const QRect& cell, const QSize& imageSize) {
    return {cell.x(), cell.y(), imageSize.width() + kImageLeft + kImageRight, cell.height()};
}

void TZelTreeListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if ((cell.features & QStyleOptionViewItem::HasDecoration) == 0 || cell.icon.isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell is drawn without its picture, its text moved right past the picture's area; then the picture.
    const QIcon icon = cell.icon;
    const QSize size = cell.decorationSize;
    const QRect area = ImageArea(cell.rect, size);
    cell.icon = QIcon();
    cell.features &= ~QStyleOptionViewItem::HasDecoration;
    cell.rect.setLeft(area.x() + area.width());
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The selection and the focus cover the whole cell, picture included.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    const QRect target = TreeNodeImageRect(area, size);
    if (target.isEmpty()) return;
    // Always in the enabled form, also in a disabled tree, as the lists have always shown them.
    const QIcon::Mode mode = (option.state & QStyle::State_Selected) != 0 ? QIcon::Selected : QIcon::Normal;
    icon.paint(painter, target, Qt::AlignCenter, mode, QIcon::Off);
}

QSize TZelTreeListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if ((cell.features & QStyleOptionViewItem::HasDecoration) != 0) hint.rwidth() += kImageLeft + kImageRight;
    return hint;
}

TZelTreeList::TZelTreeList(QWidget* parent) : QTreeWidget(parent) {
    setItemDelegate(new TZelTreeListDelegate(this));
}
