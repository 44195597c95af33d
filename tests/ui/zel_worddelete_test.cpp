#include "ui/zel_worddelete.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

namespace {

// Texts are written with "|" for the caret.
struct Case {
    const char* before;
    const char* after;
};

void SetText(QLineEdit& edit, const QString& marked) {
    const qsizetype caret = marked.indexOf(u'|');
    QString text = marked;
    text.remove(caret, 1);
    edit.setText(text);
    edit.setCursorPosition(static_cast<int>(caret));
}

QString Marked(const QLineEdit& edit) {
    QString text = edit.text();
    text.insert(edit.cursorPosition(), u'|');
    return text;
}

// Counts the key presses (but of modifier keys) that reach a widget past the application's filters.
class KeySpy : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Control) ++presses;
        return false;
    }
};

class WordDelete : public ::testing::Test {
protected:
    void SetUp() override {
        InstallWordDeletePatch();
        window.resize(300, 100);
        edit = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
    }
    void TearDown() override { RemoveWordDeletePatch(); }

    QWidget window;
    QLineEdit* edit = nullptr;
};

} // namespace

TEST(WordDeleteText, Routines) {
    EXPECT_EQ(WordStartBefore("", 3), 0);
    EXPECT_EQ(WordStartBefore("abc", 0), 0);
    EXPECT_EQ(WordStartBefore("abc", 3), 1);
    EXPECT_EQ(WordStartBefore("ab cd", 5), 3);
    EXPECT_EQ(WordStartBefore("ab cd", 99), 3); // limited to the text
    EXPECT_EQ(WordStartBefore("ab cd", 3), 3);  // a blank at n itself
    EXPECT_EQ(WordEndAfter("ab cd", 1), 3);
    EXPECT_EQ(WordEndAfter("ab cd", -4), 3); // raised to 1
    EXPECT_EQ(WordEndAfter("ab cd", 4), 6);  // no blank after: length + 1
    EXPECT_EQ(WordEndAfter("ab c ", 5), 5);  // the last character is the blank
    EXPECT_EQ(WordEndAfter("ab", 7), 7);     // beyond the text, unchanged
    EXPECT_EQ(CutTextRange("abcdef", 2, 4), "adef");
    EXPECT_EQ(CutTextRange("abcdef", 4, 99), "abc");
    EXPECT_EQ(CutTextRange("abcdef", 0, 3), "abcdef");
    EXPECT_EQ(CutTextRange("abcdef", 3, 3), "abcdef");
    EXPECT_EQ(CutTextRange("ab c", 1, 3), " c");
    EXPECT_EQ(CutTextRange("abc ", 1, 4), ""); // exactly one blank left
    EXPECT_EQ(CutTextRange(" abc", 2, 5), "");
}

TEST_F(WordDelete, CtrlBackspaceRemovesTheWordBeforeTheCaret) {
    const Case cases[] = {
        {"abc def|", "abc |"},    {"abc |", "|"},        {"abc def |", "abc |"},
        {"x abc| def", "x |def"}, {"abc| def", " |def"}, {"ab|c def", "|c def"},
        {" |abc", "| abc"},       {"|abc", "|abc"},      {"|", "|"},
        {"a,b.c|", "|"},          {"a\tb c|", "a\tb |"},
    };
    for (const auto& c : cases) {
        SetText(*edit, QString::fromUtf8(c.before));
        QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
        EXPECT_EQ(Marked(*edit), QString::fromUtf8(c.after)) << c.before;
    }
}

TEST_F(WordDelete, CtrlDeleteRemovesTheWordAfterTheCaret) {
    const Case cases[] = {
        {"abc |def ghi", "abc |ghi"}, {"abc| def ghi", "abc| ghi"}, {"abc d|ef ghi", "abc d| ghi"},
        {"abc def|", "abc def|"},     {"|abc def", "| def"},        {"|abc", "|"},
        {"abc |def", "abc|"}, // the blank before the caret goes with the word
    };
    for (const auto& c : cases) {
        SetText(*edit, QString::fromUtf8(c.before));
        QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(Marked(*edit), QString::fromUtf8(c.after)) << c.before;
    }
}

TEST_F(WordDelete, OneKeyIsOneStepToUndo) {
    SetText(*edit, "eins zwei drei|");
    QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "eins ");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "eins zwei ");
}

TEST_F(WordDelete, ACtrlReleasedElsewhereLeavesPlainBackspacePlain) {
    // Ctrl goes down in the program and comes up while another program has the focus: the program never sees the
    // release, and the next Backspace still removes one character only.
    SetText(*edit, "abc def|");
    QTest::keyPress(edit, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(Marked(*edit), "abc de|");
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(Marked(*edit), "abc de|");
}

TEST_F(WordDelete, TheWindowNeverSeesTheKeysOfAQualifyingTextBox) {
    KeySpy spy;
    edit->installEventFilter(&spy);
    SetText(*edit, "abc def|");
    QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(spy.presses, 0);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(spy.presses, 1); // other keys pass as ever
}

TEST_F(WordDelete, ReadOnlyDisabledAndUnfocusedTextBoxesKeepTheirOwnKeys) {
    KeySpy spy;
    edit->installEventFilter(&spy);
    SetText(*edit, "abc def|");
    edit->setReadOnly(true);
    QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(Marked(*edit), "abc def|");
    EXPECT_EQ(spy.presses, 1);
    edit->setReadOnly(false);

    auto* other = new QLineEdit(&window);
    other->show();
    other->setFocus();
    ASSERT_FALSE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(spy.presses, 2); // the normal key handling of the text box got it

    edit->setFocus();
    SetText(*edit, "abc def|");
    edit->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "abc def");
    EXPECT_EQ(spy.presses, 3);
}

TEST_F(WordDelete, MultiLineTextJoinsLinesAtTheirStart) {
    auto* memo = new QPlainTextEdit(&window);
    memo->show();
    memo->setFocus();
    memo->setPlainText("abc def\nghi");
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(8); // the start of the second line
    memo->setTextCursor(cursor);
    QTest::keyClick(memo, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), "abc ghi");
    EXPECT_EQ(memo->textCursor().position(), 4);
    QTest::keyClick(memo, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), "abc");
}

TEST_F(WordDelete, TheLineEditOfAComboBox) {
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->show();
    combo->setFocus();
    combo->setEditText("Kunden Lieferanten");
    combo->lineEdit()->setCursorPosition(18);
    QTest::keyClick(combo, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(combo->currentText(), "Kunden ");
}
