#pragma once

// A small button drawn only from a picture list: one picture normally, another while it is held down. Dragging
// the pointer out of the held button shows the normal picture again, and it clicks only when released over itself.

#include <QAbstractButton>
#include <QPointer>

#include "ui/zel_imagelist.h"

class TZelIconButton : public QAbstractButton {
    Q_OBJECT
public:
    // A new button is 32 by 32 pixels, until it gets a list.
    explicit TZelIconButton(QWidget* parent = nullptr);

    [[nodiscard]] const TZelImageList* Images() const { return images_; }
    // The button takes the size of the list's pictures; no list keeps the size. The list is not owned: when it is
    // destroyed, the button is left without pictures.
    void SetImages(const TZelImageList* images);
    [[nodiscard]] int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    [[nodiscard]] int DownImageIndex() const { return downImageIndex_; }
    void SetDownImageIndex(int index);
    // Whether the left button holds it down with the pointer over it.
    [[nodiscard]] bool Pressed() const { return isDown(); }

    [[nodiscard]] QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<const TZelImageList> images_;
    int imageIndex_ = -1;
    int downImageIndex_ = -1;
};
