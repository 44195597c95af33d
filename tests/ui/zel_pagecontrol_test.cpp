#include "ui/zel_pagecontrol.h"

#include <gtest/gtest.h>

#include <QDragMoveEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace {

class PageControl : public ::testing::Test {
protected:
    void SetUp() override {
        control.resize(500, 200);
        for (const char* name : {"Einstellungen", "Synchronisation", "Archiv", "Protokoll"}) {
            auto* page = new QLabel(QString::fromLatin1(name));
            page->setObjectName(QString::fromLatin1(name));
            control.addTab(page, QString::fromLatin1(name));
        }
        control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
        bar = &control.TabBar();
    }

    [[nodiscard]] QString Order() const {
        QString order;
        for (int i = 0; i < control.count(); ++i) order += control.widget(i)->objectName().left(1);
        return order;
    }
    [[nodiscard]] QPoint TabCentre(int index) const { return bar->tabRect(index).center(); }

    void DragOver(QEvent::Type type, QPoint at) {
        QDragMoveEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier, type);
        if (type == QEvent::DragEnter) {
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &enter);
            lastAccepted = enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction;
            return;
        }
        QCoreApplication::sendEvent(bar, &event);
        lastAccepted = event.isAccepted();
    }

    TZelPageControl control;
    TZelPageControlTabBar* bar = nullptr;
    QMimeData mime;
    bool lastAccepted = false;
};

} // namespace

TEST_F(PageControl, DraggingATabToTheLeftMovesItsPageThere) {
    control.SetAllowMoveTabs(true);
    QTest::mousePress(bar, Qt::LeftButton, {}, TabCentre(2));
    EXPECT_EQ(bar->DraggedPage()->objectName(), "Archiv");
    QTest::mouseMove(bar, TabCentre(0));
    EXPECT_EQ(bar->MarkerIndex(), 0);
    EXPECT_EQ(bar->MarkerSide(), 1);
    EXPECT_EQ(bar->MarkerPosition(), bar->tabRect(0).topLeft() + QPoint(-4, 1));
    EXPECT_EQ(bar->cursor().shape(), Qt::DragMoveCursor);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, TabCentre(0));
    EXPECT_EQ(Order(), "AESP");
    EXPECT_EQ(bar->DraggedPage(), nullptr);
    EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(bar->MarkerIndex(), -1);
}

TEST_F(PageControl, DraggingToTheRightShowsTheMarkerAtTheRightEdge) {
    control.SetAllowMoveTabs(true);
    QTest::mousePress(bar, Qt::LeftButton, {}, TabCentre(0));
    QTest::mouseMove(bar, TabCentre(2));
    EXPECT_EQ(bar->MarkerSide(), 2);
    const QRect target = bar->tabRect(2);
    EXPECT_EQ(bar->MarkerPosition(), QPoint(target.x() + target.width() - 11, target.top() + 1));
    // Back to within 2 pixels of the press: no marker.
    QTest::mouseMove(bar, TabCentre(0) + QPoint(2, 2));
    EXPECT_EQ(bar->MarkerIndex(), -1);
    EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
    // Released outside every tab: nothing moves, the drag ends.
    QTest::mouseMove(bar, TabCentre(3));
    const QPoint outside(bar->width() + 20, TabCentre(0).y());
    ASSERT_LT(bar->tabAt(outside), 0);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, outside);
    EXPECT_EQ(Order(), "ESAP");
    EXPECT_EQ(bar->DraggedPage(), nullptr);
}

TEST_F(PageControl, WithoutAllowMoveTabsTheOrderStays) {
    QTest::mousePress(bar, Qt::LeftButton, {}, TabCentre(2));
    QTest::mouseMove(bar, TabCentre(0));
    EXPECT_EQ(bar->MarkerIndex(), -1);
    EXPECT_NE(bar->cursor().shape(), Qt::DragMoveCursor);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, TabCentre(0));
    EXPECT_EQ(Order(), "ESAP");
    EXPECT_EQ(control.currentIndex(), 2); // a press still chooses the page
}

TEST_F(PageControl, SomethingDraggedThatRestsOnATabOpensItsPage) {
    QSignalSpy changes(&control, &QTabWidget::currentChanged);
    DragOver(QEvent::DragEnter, TabCentre(1));
    DragOver(QEvent::DragMove, TabCentre(3)); // moved on at once: the wait starts again
    EXPECT_TRUE(bar->DragOverTimer().isActive());
    EXPECT_EQ(bar->DragOverTimer().interval(), 250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->DragOverTimer().isActive(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(control.currentIndex(), 3);
    EXPECT_EQ(changes.count(), 1); // tab 1 never opened on the way

    // Resting on the active tab changes nothing; leaving stops the wait.
    DragOver(QEvent::DragMove, TabCentre(3) + QPoint(1, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->DragOverTimer().isActive(); }));
    EXPECT_EQ(changes.count(), 1);
    DragOver(QEvent::DragMove, TabCentre(0));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(bar, &leave);
    EXPECT_FALSE(bar->DragOverTimer().isActive());
    EXPECT_EQ(control.currentIndex(), 3);
}

TEST_F(PageControl, OnlyTheHandlerAcceptsADrop) {
    DragOver(QEvent::DragEnter, TabCentre(0));
    EXPECT_FALSE(lastAccepted);
    DragOver(QEvent::DragMove, TabCentre(1));
    EXPECT_FALSE(lastAccepted);
    control.SetOnDragOver([](TZelPageControl&, QDragMoveEvent& event) { return event.mimeData()->hasText(); });
    DragOver(QEvent::DragMove, TabCentre(2));
    EXPECT_FALSE(lastAccepted);
    mime.setText("Kontakt");
    DragOver(QEvent::DragMove, TabCentre(2) + QPoint(1, 0));
    EXPECT_TRUE(lastAccepted);
}

TEST_F(PageControl, ClosedSeesThePageBeforeItIsDeleted) {
    control.setCurrentIndex(1);
    QPointer<QWidget> page = control.currentWidget();
    QString seen;
    QObject::connect(&control, &TZelPageControl::Closed, [&](QWidget* closing) {
        seen = closing->objectName();
        EXPECT_EQ(control.indexOf(closing), 1);
    });
    control.DoClose();
    EXPECT_EQ(seen, "Synchronisation");
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(Order(), "EAP");
}

TEST_F(PageControl, MarginsWidenThePageArea) {
    auto* stack = control.findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    const QRect plain = stack->geometry();
    control.SetClientRectAdjust(QMargins(2, 2, 2, 2));
    EXPECT_EQ(stack->geometry(), plain.adjusted(-2, -2, 2, 2));
    control.resize(520, 220); // Qt lays the page area out anew; the margins stay on top
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->geometry().width(), plain.width() + 20 + 4);
    control.SetClientRectAdjust(QMargins());
    EXPECT_EQ(stack->geometry().width(), plain.width() + 20);
}
