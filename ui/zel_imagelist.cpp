#include "ui/zel_imagelist.h"

#include <QPainter>
#include <QPoint>
#include <QRect>

int TZelImageList::Add(const QIcon& icon) {
    icons_.push_back(icon);
    return Count() - 1;
}

QIcon TZelImageList::Icon(int index) const {
    return IsValidIndex(index) ? icons_[static_cast<std::size_t>(index)] : QIcon();
}

void TZelImageList::Draw(QPainter& painter, QPoint position, int index) const {
    if (!IsValidIndex(index)) return;
    icons_[static_cast<std::size_t>(index)].paint(&painter, QRect(position, size_), Qt::AlignCenter, QIcon::Normal);
}
