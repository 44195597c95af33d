#include "ui/zel_iconbutton.h"

#include <QPainter>

#include "ui/zel_imagelist.h"

TZelIconButton::TZelIconButton(QWidget* parent) : QAbstractButton(parent) {
    // Like a picture in a tool bar it takes no focus; its tool tip tells what it does.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(32, 32);
    // The pressed picture follows the pointer while the button is held.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void TZelIconButton::SetImages(const TZelImageList* images) {
    if (images_ == images) return;
    if (images_ != nullptr) disconnect(images_, &QObject::destroyed, this, nullptr);
    images_ = images;
    if (images != nullptr) {
        setFixedSize(images->Size());
        connect(images, &QObject::destroyed, this, qOverload<>(&QWidget::update));
    }
    update();
}

void TZelIconButton::SetImageIndex(int index) {
    if (imageIndex_ == index) return;
    imageIndex_ = index;
    if (!isDown()) update();
}

void TZelIconButton::SetDownImageIndex(int index) {
    if (downImageIndex_ == index) return;
    downImageIndex_ = index;
    if (isDown()) update();
}

void TZelIconButton::paintEvent(QPaintEvent* /*event*/) {
    if (images_ == nullptr) return;
    QPainter painter(this);
    // Pictures are drawn in their enabled form even while the button is disabled.
    if (isDown() && images_->IsValidIndex(downImageIndex_))
        images_->Draw(painter, QPoint(0, 0), downImageIndex_);
    else if (images_->IsValidIndex(imageIndex_))
        images_->Draw(painter, QPoint(0, 0), imageIndex_);
    else
        painter.fillRect(rect(), palette().color(QPalette::Window));
}
