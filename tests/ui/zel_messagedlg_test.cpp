#include "ui/zel_messagedlg.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "foundation/ansi.h"
#include "tests/ui/modal.h"

namespace {

void ShowAndWait(QWidget& window) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

QPoint Centre(const QRect& rect) {
    return {rect.x() + rect.width() / 2, rect.y() + rect.height() / 2};
}

} // namespace

TEST(MessageDlg, AShortMessageGivesTheNarrowestDialog) {
    TZelMessageDlg dialog;
    dialog.SetMessageText("Fertig.");
    QPushButton* ok = dialog.AddButton(mrOk, true);
    ShowAndWait(dialog);
    EXPECT_EQ(dialog.width(), 200);
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_EQ(ok->x() + ok->width(), dialog.width() - 8);
    EXPECT_EQ(ok->y(), dialog.SeparatorPosition() + 8);
    EXPECT_LE(ok->y() + ok->height(), dialog.height());
    EXPECT_GE(dialog.SeparatorPosition(), 32 + 16); // below the picture
}

TEST(MessageDlg, ALongMessageWrapsAtHalfTheScreen) {
    TZelMessageDlg dialog;
    std::string text;
    for (int i = 0; i < 60; ++i) text += "Verbindung ";
    dialog.SetMessageText(text);
    dialog.AddButton(mrOk, true);
    ShowAndWait(dialog);
    const int half = dialog.screen()->availableGeometry().width() / 2;
    EXPECT_LE(dialog.width(), half);
    EXPECT_GT(dialog.width(), half - 100);
    EXPECT_GT(dialog.SeparatorPosition(), 8 + 4 * dialog.fontMetrics().height()); // several lines
}

TEST(MessageDlg, ButtonsStandRightAlignedAndTheFirstHasTheFocus) {
    TZelMessageDlg dialog;
    dialog.SetTitle("KRV-Archive einrichten");
    dialog.SetMessageText("Die Einrichtung ist abgeschlossen.");
    const std::vector<std::string> captions = {"KRV-Archive jetzt öffnen"_ansi, "Kennwort kopieren", "Schliessen"};
    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < captions.size(); ++i)
        buttons.push_back(dialog.AddCustomButton(100 + static_cast<int>(i), captions[i], i == 0));
    ShowAndWait(dialog);
    EXPECT_EQ(buttons[0]->text(), QString::fromUtf8("KRV-Archive jetzt öffnen"));
    EXPECT_TRUE(buttons[0]->isDefault());
    EXPECT_EQ(dialog.focusWidget(), buttons[0]);
    EXPECT_EQ(buttons[2]->x() + buttons[2]->width(), dialog.width() - 8);
    for (std::size_t i = 0; i + 1 < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->x() + buttons[i]->width() + 8, buttons[i + 1]->x());
    for (const QPushButton* button : buttons) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << "caption cut";
        EXPECT_GE(button->x(), 8);
    }
}

TEST(MessageDlg, CustomButtonsReturnTheirNumberAndEscCancels) {
    const std::vector<std::string> captions = {"Ja, fortfahren", "Nein, abbrechen"};
    test::WhenModal<TZelMessageDlg>(
        [](TZelMessageDlg& dialog) { QTest::mouseClick(dialog.Buttons()[1], Qt::LeftButton); });
    EXPECT_EQ(ShowCustomMessageDlg("Titel", "Text", mkConfirmation, captions), 101);
    test::WhenModal<TZelMessageDlg>(
        [](TZelMessageDlg& dialog) { QTest::keyClick(dialog.focusWidget(), Qt::Key_Return); });
    EXPECT_EQ(ShowCustomMessageDlg("Titel", "Text", mkConfirmation, captions), 100);
    test::WhenModal<TZelMessageDlg>(
        [](TZelMessageDlg& dialog) { QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape); });
    EXPECT_EQ(ShowCustomMessageDlg("Titel", "Text", mkConfirmation, captions), mrCancel);
    test::WhenModal<TZelMessageDlg>([](TZelMessageDlg& dialog) { dialog.close(); }); // the close box
    EXPECT_EQ(ShowCustomMessageDlg("Titel", "Text", mkConfirmation, captions), mrCancel);
}

TEST(MessageDlg, StandardButtonsCarryTheirCaptionsAndResults) {
    QString captions;
    test::WhenModal<TZelMessageDlg>([&](TZelMessageDlg& dialog) {
        for (const QPushButton* button : dialog.Buttons()) captions += button->text() + u'|';
        QTest::mouseClick(dialog.Buttons()[1], Qt::LeftButton);
    });
    EXPECT_EQ(ShowMessageDlg("Frage", "Weiter?", mkConfirmation, {mrYes, mrNo, mrCancel}), mrNo);
    EXPECT_EQ(captions, "&Ja|&Nein|A&bbrechen|");

    // A button without a result closes nothing.
    TZelMessageDlg dialog;
    QPushButton* help = dialog.AddButton(mrNone, false);
    dialog.AddButton(mrOk, true);
    ShowAndWait(dialog);
    EXPECT_EQ(help->text(), "&Hilfe");
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(MessageDlg, DetailsUnfoldAroundTheCentreAndFoldBack) {
    TZelMessageDlg dialog;
    dialog.SetKind(mkError);
    dialog.SetTitle("Die Verbindung ist fehlgeschlagen.");
    dialog.SetMessageText("Fehlermeldung: Zeitüberschreitung"_ansi);
    dialog.SetDetails("Zeile 1\nZeile 2\nZeile 3\nZeile 4");
    dialog.SetDetailsCaption("Details");
    dialog.AddButton(mrOk, true);
    ShowAndWait(dialog);
    const QRect folded = dialog.geometry();
    const QRect button = dialog.ExpandButtonRect();
    ASSERT_FALSE(button.isEmpty());
    EXPECT_GT(button.width(), 19 + 14); // the caption is part of it

    QTest::mouseMove(&dialog, button.center());
    EXPECT_EQ(dialog.ExpandButtonState(), 1);
    QTest::mousePress(&dialog, Qt::LeftButton, {}, button.center());
    EXPECT_EQ(dialog.ExpandButtonState(), 2);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, button.center());
    EXPECT_TRUE(dialog.Expanded());
    EXPECT_EQ(dialog.ExpandButtonState(), 0);
    const QRect unfolded = dialog.geometry();
    EXPECT_GT(unfolded.height(), folded.height() + 3 * dialog.fontMetrics().height());
    EXPECT_NEAR(Centre(unfolded).y(), Centre(folded).y(), 1);
    EXPECT_NEAR(Centre(unfolded).x(), Centre(folded).x(), 1);

    // Pressing, leaving and releasing outside changes nothing; the rectangle's edges count as inside.
    const QRect moved = dialog.ExpandButtonRect();
    QTest::mousePress(&dialog, Qt::LeftButton, {}, moved.center());
    QTest::mouseMove(&dialog, moved.bottomRight() + QPoint(1, 1));
    EXPECT_EQ(dialog.ExpandButtonState(), 0);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, moved.bottomRight() + QPoint(1, 1));
    EXPECT_TRUE(dialog.Expanded());
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, moved.bottomRight());
    EXPECT_FALSE(dialog.Expanded());
    EXPECT_EQ(dialog.geometry(), folded);
}

TEST(MessageDlg, CtrlCCopiesTheWholeDialogAsText) {
    QGuiApplication::setApplicationDisplayName("KRV-Fenwix"); // the caption of every message
    TZelMessageDlg dialog;
    dialog.SetKind(mkError);
    dialog.SetTitle("Synchronisation");
    const std::string message =
        "Die Verbindung zum Server konnte nicht hergestellt werden, bitte prüfen Sie die "
        "Einstellungen."_ansi;
    dialog.SetMessageText(message);
    dialog.SetDetails("EZelRpcError 12");
    dialog.AddButton(mrOk, true);
    dialog.AddButton(mrCancel, false);
    ShowAndWait(dialog);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(dialog.focusWidget(), Qt::Key_C, Qt::ControlModifier);

    const QString dashes = QString(76, u'-') + "\r\n";
    const QString expected = dashes + "KRV-Fenwix\r\n" + dashes + "Synchronisation\r\n" + dashes +
                             QString::fromUtf8(
                                 "Die Verbindung zum Server konnte nicht hergestellt werden, bitte "
                                 "prüfen Sie \r\ndie Einstellungen.\r\n") +
                             dashes + "EZelRpcError 12\r\n" + dashes + "<&OK>  <A&bbrechen>\r\n" + dashes;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
}

TEST(MessageDlg, CopyTextWrapsAt76Characters) {
    const QString a76(76, u'a');
    struct Case {
        QString text, expected;
    };
    const Case cases[] = {
        {"", ""},
        {"kurz", "kurz\r\n"},
        {QString(75, u'a'), QString(75, u'a') + "\r\n"},
        {a76, a76 + "\r\n"},
        {a76 + "bbbb", a76 + "\r\nbbbb\r\n"},
        {a76 + " bb", a76 + " \r\nbb\r\n"}, // a blank at the 77th place ends the line
        {a76 + "a b", a76 + "\r\na b\r\n"}, // one at the 78th does not
        {"ab " + QString(80, u'c'), "ab \r\n" + QString(76, u'c') + "\r\ncccc\r\n"},
        {"zwei\nZeilen", "zwei\nZeilen\r\n"}, // a line break is a character
    };
    for (const auto& c : cases) EXPECT_EQ(WrapCopyText(c.text), c.expected) << c.text.toStdString();
}

TEST(MessageDlg, ContrastTextColor) {
    EXPECT_EQ(ContrastTextColor(Qt::black), QColor(Qt::white));
    EXPECT_EQ(ContrastTextColor(Qt::white), QColor(Qt::black));
    EXPECT_EQ(ContrastTextColor(QColor(128, 128, 128)), QColor(Qt::white)); // 126.72 rounds to 127
    EXPECT_EQ(ContrastTextColor(QColor(130, 130, 130)), QColor(Qt::black));
}

TEST(MessageDlg, ThePicturesAreCompiledInAtTwoSizes) {
    const std::pair<const char*, int> pictures[] = {
        {"MESSAGEDLG_INFORMATION", 32}, {"MESSAGEDLG_CONFIRMATION", 32},
        {"MESSAGEDLG_WARNING", 32},     {"MESSAGEDLG_ERROR", 32},
        {"MESSAGEDLG_UP1", 19},         {"MESSAGEDLG_UP2", 19},
        {"MESSAGEDLG_UP3", 19},         {"MESSAGEDLG_DOWN1", 19},
        {"MESSAGEDLG_DOWN2", 19},       {"MESSAGEDLG_DOWN3", 19},
        {"MOVETABARROW", 16},           {"SIMPLETHREADWAITIMG", 32},
    };
    for (const auto& [name, size] : pictures) {
        const QString base = QStringLiteral(":/pictures/") + QString::fromLatin1(name);
        EXPECT_EQ(QImage(base + ".png").size(), QSize(size, size)) << name;
        EXPECT_EQ(QImage(base + "@2x.png").size(), QSize(2 * size, 2 * size)) << name;
    }
}

TEST(Form, ARestoredWindowComesBackWhollyOnItsScreen) {
    TZelForm form;
    form.resize(300, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect screen = form.screen()->availableGeometry();
    form.move(screen.right() - 50, screen.bottom() - 20); // mostly beyond the edge
    form.setWindowState(Qt::WindowMinimized);
    form.setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.contains(form.frameGeometry()); }));
    EXPECT_EQ(form.frameGeometry().bottomRight(), screen.bottomRight());
}
