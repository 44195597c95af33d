#include "ui/zel_status.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

#include "foundation/ansi.h"

namespace {

class Status : public ::testing::Test {
protected:
    void SetUp() override {
        fader = status.findChild<QTimer*>("Fader");
        messageTime = status.findChild<QTimer*>("MessageTime");
        pages = status.findChild<QTabWidget*>("ZelPageControl");
        ASSERT_NE(fader, nullptr);
        ASSERT_NE(messageTime, nullptr);
        ASSERT_NE(pages, nullptr);
    }

    // One tick of a timer, without waiting for it.
    static void Tick(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout"); }
    int TicksUntilIdle() {
        int ticks = 0;
        while (status.FadeState() != TZelStatus::fsIdle && ticks < 100) {
            Tick(fader);
            ++ticks;
        }
        return ticks;
    }
    [[nodiscard]] QString Page() const { return pages->currentWidget()->objectName(); }

    TZelStatus status;
    QTimer* fader = nullptr;
    QTimer* messageTime = nullptr;
    QTabWidget* pages = nullptr;
};

} // namespace

TEST_F(Status, StartsHiddenOnTheStatusPage) {
    EXPECT_FALSE(status.isVisible());
    EXPECT_EQ(status.Opacity(), 0);
    EXPECT_EQ(Page(), "cxTSStatus");
    EXPECT_EQ(status.findChild<QLabel*>("cxLabelStatus")->text(), "KRV Fenwix ist inaktiv.");
    EXPECT_EQ(pages->width(), 506);
    EXPECT_GE(pages->height(), 60);
    EXPECT_FALSE(status.Clickable());
    EXPECT_TRUE(status.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(status.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST_F(Status, AHiddenWindowWaitsTheHintPauseThenFadesInThirteenSteps) {
    status.FadeIn();
    EXPECT_TRUE(status.isVisible());
    EXPECT_EQ(status.FadeState(), TZelStatus::fsFadingIn);
    EXPECT_TRUE(fader->isActive());
    EXPECT_EQ(fader->interval(), status.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
    Tick(fader);
    EXPECT_EQ(status.Opacity(), 20);
    EXPECT_EQ(fader->interval(), 40);
    EXPECT_EQ(TicksUntilIdle() + 1, 13);
    EXPECT_EQ(status.Opacity(), 255);
    EXPECT_FALSE(fader->isActive());

    // Fully shown: a fade-in only stops the message time.
    messageTime->start();
    status.FadeIn();
    EXPECT_FALSE(messageTime->isActive());
    EXPECT_EQ(status.FadeState(), TZelStatus::fsIdle);
    EXPECT_FALSE(status.Clickable());

    status.FadeOut();
    EXPECT_EQ(TicksUntilIdle(), 13);
    EXPECT_EQ(status.Opacity(), 0);
    EXPECT_FALSE(status.isVisible());
}

TEST_F(Status, AHalfFadedWindowTurnsAtOnce) {
    status.FadeIn();
    TicksUntilIdle();
    status.FadeOut();
    Tick(fader);
    Tick(fader);
    EXPECT_EQ(status.Opacity(), 215);
    status.FadeIn();
    EXPECT_EQ(status.FadeState(), TZelStatus::fsFadingIn);
    EXPECT_EQ(fader->interval(), 40);
    EXPECT_EQ(TicksUntilIdle(), 2);

    // A fade-in that runs is reversed by a fade-out.
    status.FadeOut();
    Tick(fader);
    status.FadeIn();
    status.FadeOut();
    EXPECT_EQ(status.FadeState(), TZelStatus::fsFadingOut);
}

TEST_F(Status, FadingOutAHiddenWindowDoesNothing) {
    status.FadeOut();
    EXPECT_EQ(status.FadeState(), TZelStatus::fsIdle);
    EXPECT_FALSE(fader->isActive());
}

TEST_F(Status, ANotificationFadesOutByItselfAfterFiveSeconds) {
    status.ShowNotification("Fehler beim Abgleich: Zeitüberschreitung"_ansi);
    EXPECT_EQ(Page(), "cxTSMessage");
    EXPECT_TRUE(status.Clickable());
    EXPECT_FALSE(status.findChild<QWidget*>("CloseButton")->isHidden());
    EXPECT_TRUE(messageTime->isActive());
    EXPECT_EQ(messageTime->interval(), 5000);
    TicksUntilIdle();
    Tick(messageTime);
    EXPECT_EQ(status.FadeState(), TZelStatus::fsFadingOut);
    TicksUntilIdle();
    EXPECT_FALSE(status.isVisible());
    EXPECT_EQ(Page(), "cxTSStatus"); // hiding always returns to the status page
    EXPECT_FALSE(status.Clickable());
    EXPECT_TRUE(status.findChild<QWidget*>("CloseButton")->isHidden());
}

TEST_F(Status, ClickingTheCaptionKeepsTheMessageAndClickingTheMessageFadesIt) {
    status.ShowNotification("Fehler");
    TicksUntilIdle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&status));
    QTest::mouseClick(status.findChild<QLabel*>("CaptionLabel"), Qt::LeftButton);
    EXPECT_FALSE(messageTime->isActive());
    EXPECT_EQ(status.FadeState(), TZelStatus::fsIdle);
    EXPECT_EQ(status.Opacity(), 255);

    QTest::mouseClick(status.findChild<QLabel*>("cxLabelMessage"), Qt::LeftButton);
    EXPECT_EQ(status.FadeState(), TZelStatus::fsFadingOut);
}

TEST_F(Status, TheStatusPageTakesNoClicks) {
    status.FadeIn();
    TicksUntilIdle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&status));
    QTest::mouseClick(status.findChild<QLabel*>("cxLabelStatus"), Qt::LeftButton);
    EXPECT_EQ(status.FadeState(), TZelStatus::fsIdle);
    EXPECT_EQ(status.Opacity(), 255);
}

TEST_F(Status, ClosingANotificationEndsAsAFadeOut) {
    status.ShowNotification("Fehler");
    TicksUntilIdle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&status));
    QTest::mouseClick(status.findChild<QWidget*>("CloseButton"), Qt::LeftButton);
    EXPECT_FALSE(status.isVisible());
    EXPECT_EQ(status.Opacity(), 0);
    EXPECT_EQ(status.FadeState(), TZelStatus::fsIdle);
    EXPECT_EQ(Page(), "cxTSStatus");
    status.FadeIn();
    EXPECT_EQ(status.FadeState(), TZelStatus::fsFadingIn);
    EXPECT_EQ(Page(), "cxTSStatus");
}

TEST_F(Status, ALongMessageMakesTheWindowTaller) {
    const int height = status.height();
    std::string text;
    for (int i = 0; i < 40; ++i) text += "Kontakt nicht gespeichert. ";
    status.ShowNotification(text);
    const auto* label = status.findChild<QLabel*>("cxLabelMessage");
    EXPECT_GT(status.height(), height);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    status.close();
    status.FadeIn();
    EXPECT_EQ(status.height(), height);
}

TEST_F(Status, TextsAndProgress) {
    auto* bar = status.findChild<QProgressBar*>("cxProgressBar");
    status.SetStatusText("Synchronisiere Kunden");
    status.SetProgressMax(200);
    status.SetProgressPosition(50);
    status.SetProgressText("50 von 200 (%p)");
    EXPECT_EQ(status.findChild<QLabel*>("cxLabelStatus")->text(), "Synchronisiere Kunden");
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(bar->maximum(), 200);
    EXPECT_EQ(bar->text(), "50 von 200 (%p)"); // shown as it is
    EXPECT_TRUE(bar->isTextVisible());
    status.ResetStatus("Nichts zu tun.");
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(bar->isTextVisible());
    status.SetProgressMax(0);
    EXPECT_EQ(status.GetProgressMax(), 0);
    EXPECT_LT(bar->minimum(), bar->maximum()); // an empty bar, not a busy one
}

TEST(StatusPosition, TheCornerNearestToTheTray) {
    const QRect work(0, 0, 1920, 1040);
    const QSize size(506, 60);
    struct Case {
        QRect tray;
        QPoint expected;
    };
    const Case cases[] = {
        {{1800, 1045, 24, 24}, {1414, 980}}, // task bar at the bottom, tray on the right
        {{1800, 5, 24, 24}, {1414, 0}},      // at the top
        {{5, 900, 24, 24}, {0, 980}},        // on the left, tray low down
        {{5, 10, 24, 24}, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusWindowPosition(c.tray, work, size), c.expected);
}

TEST_F(Status, GoesBesideTheTrayIconOrElseBottomRight) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    status.PositionNearTray();
    EXPECT_EQ(status.frameGeometry().bottomRight(), work.bottomRight());
    status.SetTrayGeometry([work] { return QRect(work.topLeft() + QPoint(2, 2), QSize(22, 22)); });
    status.FadeIn();
    EXPECT_EQ(status.frameGeometry().topLeft(), work.topLeft());
}
