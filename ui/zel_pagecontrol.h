#pragma once

// A tabbed page area: the user can reorder its tabs by dragging them (when allowed), a page opens when something
// dragged rests on its tab for 250 ms, closing a page first reports it, and the page area can be widened or
// narrowed by four margins.

#include <functional>

#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

class QDragMoveEvent;
class QDropEvent;
class QStackedWidget;
class TZelPageControl;

// The tab bar of a TZelPageControl: the dragging of tabs and the drag-over switching live here, where the mouse and
// drag events arrive.
class TZelPageControlTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TZelPageControlTabBar(TZelPageControl& control);

    // While a tab is dragged: the page being moved, the tab at which the insertion marker stands (-1 for none) and
    // the marker's side (0 none, 1 left of that tab, 2 right of it).
    [[nodiscard]] QWidget* DraggedPage() const { return dragged_; }
    [[nodiscard]] int MarkerIndex() const { return markerIndex_; }
    [[nodiscard]] int MarkerSide() const { return markerSide_; }
    // Where the marker picture is drawn; null while none is shown.
    [[nodiscard]] QPoint MarkerPosition() const;
    [[nodiscard]] const QTimer& DragOverTimer() const { return dragOverTimer_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void EndDrag();
    bool DragOver(QDragMoveEvent& event);
    void DragOverTimerTick();

    TZelPageControl& control_;
    QPointer<QWidget> dragged_;
    QPoint pressPoint_;
    int lastMoveIndex_ = -1;
    int markerIndex_ = -1;
    int markerSide_ = 0;
    QPixmap marker_;
    QPoint lastDragOverPoint_;
    bool dropAccepted_ = false;
    QTimer dragOverTimer_;
};

class TZelPageControl : public QTabWidget {
    Q_OBJECT
public:
    // Whether the thing dragged may be dropped at this point; without a handler nothing is accepted.
    using TDragOverEvent = std::function<bool(TZelPageControl& sender, QDragMoveEvent& event)>;
    using TDragDropEvent = std::function<void(TZelPageControl& sender, QDropEvent& event)>;

    explicit TZelPageControl(QWidget* parent = nullptr);

    [[nodiscard]] bool AllowMoveTabs() const { return allowMoveTabs_; }
    void SetAllowMoveTabs(bool allow) { allowMoveTabs_ = allow; }
    // Margins added outward to the area of the pages (negative ones narrow it).
    [[nodiscard]] QMargins ClientRectAdjust() const { return clientRectAdjust_; }
    void SetClientRectAdjust(const QMargins& margins);
    void SetOnDragOver(TDragOverEvent handler) { onDragOver_ = std::move(handler); }
    void SetOnDragDrop(TDragDropEvent handler) { onDragDrop_ = std::move(handler); }
    [[nodiscard]] TZelPageControlTabBar& TabBar() const { return *tabBar_; }

    // Closes the active page: Closed sees the page while it still exists, then it is deleted. A tab's close
    // button closes its page the same way.
    void DoClose();

Q_SIGNALS:
    void Closed(QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TZelPageControlTabBar;
    void ApplyClientRectAdjust();

    bool allowMoveTabs_ = false;
    QMargins clientRectAdjust_;
    TDragOverEvent onDragOver_;
    TDragDropEvent onDragDrop_;
    TZelPageControlTabBar* tabBar_;
    QStackedWidget* stack_ = nullptr;
    bool adjusting_ = false;
};
