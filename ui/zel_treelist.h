#pragma once

// A tree of the program's lists (contact groups, the contact filter): a QTreeWidget whose node pictures sit in a
// cell of their own, 6 pixels from its left edge and 5 from its right, centred, so that they keep clear of the
// branch lines and of the text.

#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>
#include <QTreeWidget>

// Where a node picture of size goes within its area: centred between 6 pixels inside the left edge and 5 inside
// the right edge, and vertically.
QRect TreeNodeImageRect(const QRect& area, const QSize& size);

class TZelTreeListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The area of a node picture within the cell: the picture's width and 11 pixels, at the cell's left.
    [[nodiscard]] static QRect ImageArea(const QRect& cell, const QSize& imageSize);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TZelTreeList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TZelTreeList(QWidget* parent = nullptr);
};
