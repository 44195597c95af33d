#pragma once

// The program's one message box: a title, a message, a picture for the kind of message, details that the user can
// unfold, and a row of buttons. It lays itself out around its texts (at most half the screen wide unless the
// buttons need more), copies itself as text on Ctrl+C and closes with Esc. ShowMessageDlg and ShowCustomMessageDlg
// ask one question in one call.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "ui/zel_form.h"

class QPainter;
class QPushButton;

enum TZelMessageDlgKind : std::uint8_t { mkInformation = 0, mkConfirmation = 1, mkWarning = 2, mkError = 3 };

class TZelMessageDlg : public TZelForm {
    Q_OBJECT
public:
    // A parent window, when given, stays below the dialog.
    explicit TZelMessageDlg(QWidget* parent = nullptr);

    // The texts are Windows-1252. Each setter lays the dialog out again while it is shown; before, it only stores.
    void SetTitle(std::string_view title);
    void SetMessageText(std::string_view text);
    void SetDetails(std::string_view details);
    // The text beside the button that unfolds the details.
    void SetDetailsCaption(std::string_view caption);
    void SetExpanded(bool expanded);
    // A value beyond mkError keeps the picture.
    void SetKind(TZelMessageDlgKind kind);

    [[nodiscard]] const std::string& Title() const { return title_; }
    [[nodiscard]] const std::string& MessageText() const { return message_; }
    [[nodiscard]] const std::string& Details() const { return details_; }
    [[nodiscard]] const std::string& DetailsCaption() const { return detailsCaption_; }
    [[nodiscard]] bool Expanded() const { return expanded_; }
    [[nodiscard]] TZelMessageDlgKind Kind() const { return kind_; }

    // A button that closes the dialog with modalResult (mrNone closes nothing); an empty caption gives the standard
    // caption of the result. The first default button has the focus when the dialog opens.
    QPushButton* AddCustomButton(TModalResult modalResult, std::string_view caption, bool isDefault);
    QPushButton* AddButton(TModalResult modalResult, bool isDefault) {
        return AddCustomButton(modalResult, {}, isDefault);
    }
    [[nodiscard]] const std::vector<QPushButton*>& Buttons() const { return buttons_; }

    // The dialog as plain text, as Ctrl+C puts it on the clipboard: caption, title, message, details (also while
    // folded) and the buttons, each wrapped at 76 characters between lines of dashes.
    [[nodiscard]] QString CopyText() const;

    // The top of the button bar; 0 without bar or before the dialog is shown.
    [[nodiscard]] int SeparatorPosition() const { return separator_; }
    // Where a click unfolds or folds the details, edges included; empty without details.
    [[nodiscard]] QRect ExpandButtonRect() const { return expandRect_; }
    // 0 normal, 1 under the pointer, 2 pressed.
    [[nodiscard]] int ExpandButtonState() const { return expandState_; }

public Q_SLOTS:
    // Esc and the close box leave the dialog with mrCancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateLayout();
    void SetExpandState(int state);
    void DrawExpandButton(QPainter& painter, int x, int y) const;
    [[nodiscard]] QFont TitleFont() const;
    [[nodiscard]] int ButtonWidth(const QPushButton* button) const;
    [[nodiscard]] QColor ContentColor() const;
    [[nodiscard]] QColor BarColor() const;

    TZelMessageDlgKind kind_ = mkInformation;
    QPixmap kindPicture_;
    std::string title_;
    std::string message_;
    std::string details_;
    std::string detailsCaption_;
    bool expanded_ = false;
    std::array<QPixmap, 6> expandPictures_; // expanded normal, hot, pressed; then folded
    std::vector<QPushButton*> buttons_;     // children of the dialog, in the order added

    // The layout, in logical pixels of the client area.
    QRect titleRect_;
    QRect messageRect_;
    QRect detailsRect_;
    int separator_ = 0;
    QRect expandRect_;
    QPoint expandButtonPos_;
    QPoint detailsCaptionPos_;
    int expandState_ = 0;
};

// White on a dark colour and black on a light one.
QColor ContrastTextColor(const QColor& color);

// Text cut into lines of at most 76 characters, each ended by CR LF: a line ends after its last blank within the
// first 77 characters, or after 76 characters when there is none. Line breaks in the text are kept as characters.
QString WrapCopyText(const QString& text);

// The caption of a standard button in the language in force ("&OK", "A&bbrechen", ...), Windows-1252; empty for a
// result without one.
std::string MessageDlgButtonCaption(TModalResult modalResult);

// Shows a modal message over the active window with one standard button per result, the first the default.
// Returns the result of the button pressed, mrCancel for Esc or the close box. Texts are Windows-1252.
TModalResult ShowMessageDlg(std::string_view title, std::string_view messageText, TZelMessageDlgKind kind,
                            const std::vector<TModalResult>& buttons);
// The same with buttons of the given captions; button i returns 100 + i.
TModalResult ShowCustomMessageDlg(std::string_view title, std::string_view messageText, TZelMessageDlgKind kind,
                                  const std::vector<std::string>& captions);
