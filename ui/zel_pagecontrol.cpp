#include "ui/zel_pagecontrol.h"

#include <algorithm>
#include <cstdlib>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>

#include "ui/zel_vclutils.h"

namespace {

constexpr int kDragOverDelayMs = 250;
constexpr int kMarkerSize = 16;

} // namespace

TZelPageControlTabBar::TZelPageControlTabBar(TZelPageControl& control) : QTabBar(&control), control_(control) {
    setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
    setAcceptDrops(true);
    LoadPngFromResource(QStringLiteral("MOVETABARROW"), marker_);
    dragOverTimer_.setObjectName(QStringLiteral("DragOverTimer"));
    dragOverTimer_.setSingleShot(true);
    dragOverTimer_.setInterval(kDragOverDelayMs);
    connect(&dragOverTimer_, &QTimer::timeout, this, &TZelPageControlTabBar::DragOverTimerTick);
}

QPoint TZelPageControlTabBar::MarkerPosition() const {
    if (dragged_ == nullptr || markerIndex_ < 0 || markerSide_ == 0 || markerIndex_ >= count()) return {};
    const QRect tab = tabRect(markerIndex_);
    return markerSide_ == 1 ? QPoint(tab.left() - 4, tab.top() + 1) : QPoint(tab.x() + tab.width() - 11, tab.top() + 1);
}

void TZelPageControlTabBar::mousePressEvent(QMouseEvent* event) {
    QTabBar::mousePressEvent(event);
    if (!control_.AllowMoveTabs() || event->button() != Qt::LeftButton) return;
    dragged_ = nullptr;
    const int tab = tabAt(event->position().toPoint());
    if (tab < 0) return;
    dragged_ = control_.widget(tab);
    markerIndex_ = tab;
    markerSide_ = 0;
    lastMoveIndex_ = -1;
    pressPoint_ = event->position().toPoint();
}

void TZelPageControlTabBar::mouseMoveEvent(QMouseEvent* event) {
    QTabBar::mouseMoveEvent(event);
    if (!control_.AllowMoveTabs() || dragged_ == nullptr) {
        markerIndex_ = lastMoveIndex_ = -1;
        return;
    }
    const QPoint point = event->position().toPoint();
    const int tab = tabAt(point);
    // Within 2 pixels of the press the user has not begun to drag yet.
    if (tab < 0 || (std::abs(point.x() - pressPoint_.x()) < 3 && std::abs(point.y() - pressPoint_.y()) < 3)) {
        if (markerIndex_ >= 0) {
            markerIndex_ = lastMoveIndex_ = -1;
            unsetCursor();
            update();
        }
        return;
    }
    if (tab == lastMoveIndex_) return;
    const int from = control_.indexOf(dragged_);
    markerSide_ = tab < from ? 1 : tab > from ? 2 : 0;
    if (markerSide_ == 0)
        unsetCursor();
    else
        setCursor(Qt::DragMoveCursor);
    markerIndex_ = tab;
    update();
    lastMoveIndex_ = tab;
}

void TZelPageControlTabBar::mouseReleaseEvent(QMouseEvent* event) {
    unsetCursor();
    if (event->button() == Qt::LeftButton) {
        if (control_.AllowMoveTabs() && dragged_ != nullptr) {
            const int to = tabAt(event->position().toPoint());
            const int from = control_.indexOf(dragged_);
            if (to >= 0 && from >= 0 && to != from) moveTab(from, to);
            update();
        }
        EndDrag();
    }
    QTabBar::mouseReleaseEvent(event);
}

void TZelPageControlTabBar::EndDrag() {
    dragged_ = nullptr;
    markerIndex_ = lastMoveIndex_ = -1;
    markerSide_ = 0;
}

void TZelPageControlTabBar::paintEvent(QPaintEvent* event) {
    QTabBar::paintEvent(event);
    const QPoint at = MarkerPosition();
    if (at.isNull() || marker_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // At the first or last tab the arrow would stand half outside the bar; it is kept wholly inside.
    const QPoint inside(std::clamp(at.x(), 0, std::max(0, width() - kMarkerSize)), at.y());
    painter.drawPixmap(QRect(inside, QSize(kMarkerSize, kMarkerSize)), marker_);
}

bool TZelPageControlTabBar::DragOver(QDragMoveEvent& event) {
    const QPoint point = event.position().toPoint();
    if (point != lastDragOverPoint_) {
        lastDragOverPoint_ = point;
        dragOverTimer_.start();
    }
    dropAccepted_ = control_.onDragOver_ && control_.onDragOver_(control_, event);
    return dropAccepted_;
}

void TZelPageControlTabBar::dragEnterEvent(QDragEnterEvent* event) {
    // The enter is always taken, or no further drag-over would arrive and resting on a tab could not open it; only
    // the handler decides whether the thing may be dropped.
    if (!DragOver(*event)) event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

void TZelPageControlTabBar::dragMoveEvent(QDragMoveEvent* event) {
    if (DragOver(*event))
        event->accept();
    else
        event->ignore();
}

void TZelPageControlTabBar::dragLeaveEvent(QDragLeaveEvent* event) {
    dragOverTimer_.stop();
    dropAccepted_ = false;
    QTabBar::dragLeaveEvent(event);
}

void TZelPageControlTabBar::dropEvent(QDropEvent* event) {
    dragOverTimer_.stop();
    if (dropAccepted_ && control_.onDragDrop_)
        control_.onDragDrop_(control_, *event);
    else
        event->ignore();
    dropAccepted_ = false;
}

void TZelPageControlTabBar::DragOverTimerTick() {
    const int tab = tabAt(lastDragOverPoint_);
    if (tab >= 0 && tab < control_.count() && tab != control_.currentIndex()) control_.setCurrentIndex(tab);
}

TZelPageControl::TZelPageControl(QWidget* parent) : QTabWidget(parent), tabBar_(new TZelPageControlTabBar(*this)) {
    setTabBar(tabBar_);
    stack_ = findChild<QStackedWidget*>(QStringLiteral("qt_tabwidget_stackedwidget"), Qt::FindDirectChildrenOnly);
    if (stack_ != nullptr) stack_->installEventFilter(this);
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) {
        setCurrentIndex(index);
        DoClose();
    });
}

void TZelPageControl::SetClientRectAdjust(const QMargins& margins) {
    if (clientRectAdjust_ == margins) return;
    clientRectAdjust_ = margins;
    ApplyClientRectAdjust();
}

void TZelPageControl::DoClose() {
    const QPointer<QWidget> page = currentWidget();
    if (page == nullptr) return;
    Q_EMIT Closed(page);
    if (page == nullptr) return; // a handler deleted it already
    removeTab(indexOf(page));
    delete page.data();
    update();
}

void TZelPageControl::ApplyClientRectAdjust() {
    // Qt lays out the page area itself on every resize, tab change and style change; each time it has moved the
    // page area, the margins are put on top of the style's own rectangle.
    if (stack_ == nullptr || adjusting_ || !isVisible()) return;
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    const QRect base = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    const QRect wanted = base.marginsAdded(clientRectAdjust_);
    if (stack_->geometry() == wanted) return;
    adjusting_ = true;
    stack_->setGeometry(wanted);
    adjusting_ = false;
}

bool TZelPageControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == stack_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        !clientRectAdjust_.isNull())
        ApplyClientRectAdjust();
    return QTabWidget::eventFilter(watched, event);
}

void TZelPageControl::resizeEvent(QResizeEvent* event) {
    QTabWidget::resizeEvent(event);
    ApplyClientRectAdjust();
}

void TZelPageControl::showEvent(QShowEvent* event) {
    QTabWidget::showEvent(event);
    ApplyClientRectAdjust();
}
