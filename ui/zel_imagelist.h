#pragma once

// A list of pictures of one logical size, drawn by index: the small pictures of buttons, menus and tree nodes.
// Each picture is a QIcon, so a list holds several resolutions and stays sharp on scaled screens. Controls that
// keep a list follow its destroyed() signal.

#include <QIcon>
#include <QObject>
#include <QSize>
#include <vector>

class QPainter;
class QPoint;

class TZelImageList : public QObject {
    Q_OBJECT
public:
    explicit TZelImageList(QSize size, QObject* parent = nullptr) : QObject(parent), size_(size) {}

    [[nodiscard]] QSize Size() const { return size_; }
    [[nodiscard]] int Width() const { return size_.width(); }
    [[nodiscard]] int Height() const { return size_.height(); }
    [[nodiscard]] int Count() const { return static_cast<int>(icons_.size()); }
    [[nodiscard]] bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }

    // Appends a picture; returns its index.
    int Add(const QIcon& icon);
    [[nodiscard]] QIcon Icon(int index) const;
    // Draws picture index at its logical size with its top left at position, always in its enabled form; nothing
    // for an index out of range.
    void Draw(QPainter& painter, QPoint position, int index) const;

private:
    QSize size_;
    std::vector<QIcon> icons_;
};
