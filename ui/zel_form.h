#pragma once

// The base of the program's own dialogs, and the results with which a dialog closes.

#include <QDialog>

class QEvent;

// The result of a modal dialog: which button closed it. 0 closes nothing.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

// A dialog in the program's font that translates itself from the language in force. The translation runs when the
// dialog is first polished, just before it is first shown: only then has the constructor of the most derived class
// run, so the language sees the dialog's real class and every child that it made. A window takes the application
// font (which the start-up sets) rather than its parent's, as Qt's windows do by default.
class TZelForm : public QDialog {
    Q_OBJECT
public:
    explicit TZelForm(QWidget* parent = nullptr);

    // Returns at once, rejected, once the program has closed its dialogs for good.
    int exec() override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool translated_ = false;
};

// Moves a window so that its frame lies in the middle of the available area of its screen.
void CentreOnScreen(QWidget* window);

// Moves a window so that its frame lies wholly within the available area of its screen, where it fits.
void MoveFullyOnScreen(QWidget* window);

// The program ends: every dialog that is open closes, and none of the program's own opens any more, so that the
// event loop of each unwinds and nothing asks the user anything on the way out. For good: the program does not go
// on after this.
void CloseAllDialogsForGood();
[[nodiscard]] bool DialogsClosedForGood();
