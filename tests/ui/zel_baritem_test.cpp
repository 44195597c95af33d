#include "ui/zel_baritem.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include "tests/ui/skin_fixture.h"

namespace {

// A window that notes the keys its own key handling receives.
class KeyWindow : public QWidget {
public:
    QList<QKeySequence> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Control) keys.append(QKeySequence(event->keyCombination()));
        QWidget::keyPressEvent(event);
    }
};

// A line edit that lets Ctrl+S pass on to its window, as most controls do.
class PassingEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int saves = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_S)) ++saves;
        QLineEdit::keyPressEvent(event);
    }
};

class ButtonEx : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new QMenuBar;
        layout->setMenuBar(bar);
        edit = new PassingEdit;
        layout->addWidget(edit);
        button = new TdxBarButtonEx(&window);
        button->SetCaption(QString::fromUtf8("Speichern und schließen"));
        button->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_S));
        QObject::connect(button, &QAction::triggered, [this] { ++triggered; });
        bar->addAction(button);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
    }

    KeyWindow window;
    PassingEdit* edit = nullptr;
    TdxBarButtonEx* button = nullptr;
    int triggered = 0;
};

} // namespace

TEST(BarLogo, HasOneSizeInMenusAndToolBarsAndCannotBeClicked) {
    QMenu menu;
    auto* logo = new TdxBarVolandrixLogo(&menu);
    logo->setText("K");
    menu.addAction(logo);
    int triggered = 0;
    QObject::connect(&menu, &QMenu::triggered, [&] { ++triggered; });
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    auto* control = menu.findChild<TdxBarVolandrixLogoControl*>();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->size(), QSize(200, 24));
    EXPECT_EQ(control->CaptionRect().left(), 6); // no skin: indented, not bold
    EXPECT_FALSE(control->CaptionFont().bold());
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(triggered, 0);

    QToolBar toolBar;
    toolBar.addAction(logo);
    toolBar.show();
    auto* inBar = toolBar.findChild<TdxBarVolandrixLogoControl*>();
    ASSERT_NE(inBar, nullptr);
    EXPECT_EQ(inBar->sizeHint(), QSize(200, 24));
}

TEST(BarLogo, ASkinWithoutTheLogoShowsTheBoldCaptionAtTheLeftEdge) {
    test::SkinFile skins("[Ohne]\nColor.PanelColor=#FFFFFF\n");
    skins.Use("Ohne");
    QMenu menu;
    auto* logo = new TdxBarVolandrixLogo(&menu);
    logo->setText("KRV-Fenwix");
    menu.addAction(logo);
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    auto* control = menu.findChild<TdxBarVolandrixLogoControl*>();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->CaptionFont().bold());
    EXPECT_EQ(control->CaptionRect().left(), 0);
    EXPECT_EQ(control->size(), QSize(200, 24));
}

TEST_F(ButtonEx, ByDefaultTheShortcutIsLeftToTheWindow) {
    EXPECT_TRUE(button->text().endsWith("\tStrg+S")) << button->text().toStdString();
    EXPECT_EQ(button->Caption(), QString::fromUtf8("Speichern und schließen"));
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(edit->saves, 1);
    EXPECT_TRUE(window.keys.contains(QKeySequence(Qt::CTRL | Qt::Key_S)));
}

TEST_F(ButtonEx, WithShortCutHandleTheButtonTakesItsKey) {
    button->SetShortCutHandle(true);
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(edit->saves, 0);

    // Disabled, it swallows the key without acting.
    button->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(edit->saves, 0);
    EXPECT_TRUE(window.keys.isEmpty());
}
