#pragma once

// The small window beside the tray icon: a status page with one line of text and a progress bar, and a message
// page for a notification. It stays above other windows, never takes the focus, and fades in and out.

#include <cstdint>
#include <functional>
#include <string_view>

#include <QRect>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;
class TZelPageControl;

class TZelStatus : public QWidget {
    Q_OBJECT
public:
    enum TFadeState : std::uint8_t { fsIdle = 0, fsFadingIn = 1, fsFadingOut = 2 };
    // The tray icon's rectangle on the screen, or an empty one while the desktop does not tell it.
    using TTrayGeometry = std::function<QRect()>;

    explicit TZelStatus(QWidget* parent = nullptr);

    // Fades the window in beside the tray icon; a window that is fully shown stays as it is.
    void FadeIn();
    void FadeOut();
    // Texts are Windows-1252.
    void ResetStatus(std::string_view text);
    void SetStatusText(std::string_view text);
    // The text inside the progress bar; an empty one shows nothing.
    void SetProgressText(std::string_view text);
    void SetProgressMax(int value);
    void SetProgressPosition(int value);
    [[nodiscard]] int GetProgressMax() const { return progressMax_; }
    // Shows text on the message page; it fades out by itself after 5 seconds unless the window is clicked, and at
    // once when the message is clicked.
    void ShowNotification(std::string_view text);

    void SetTrayGeometry(TTrayGeometry trayGeometry) { trayGeometry_ = std::move(trayGeometry); }
    // Moves the window into the corner of the work area nearest to the tray icon, else to the bottom right.
    void PositionNearTray();

    [[nodiscard]] TFadeState FadeState() const { return fadeState_; }
    // 0 (hidden) to 255 (opaque).
    [[nodiscard]] int Opacity() const { return opacity_; }
    // Whether the window reacts to clicks and shows its close box: only while a message is shown.
    [[nodiscard]] bool Clickable() const { return clickable_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FaderTimer();
    void SetOpacity(int opacity);
    void SetClickable(bool clickable);
    void PageShown(int index);
    void FitHeight();
    void ShadeCaption();
    void Hidden();

    QWidget* captionBar_ = nullptr;
    QLabel* captionLabel_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    TZelPageControl* pageControl_ = nullptr;
    QWidget* statusPage_ = nullptr;
    QWidget* messagePage_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QTimer fader_;
    QTimer messageTime_;
    TFadeState fadeState_ = fsIdle;
    int opacity_ = 0;
    int progressMax_ = 100;
    bool clickable_ = false;
    bool anchoredAtBottom_ = true;
    TTrayGeometry trayGeometry_;
};

// Where a window of size goes in workArea: into the corner nearest to the centre of trayArea.
QPoint StatusWindowPosition(const QRect& trayArea, const QRect& workArea, const QSize& size);

// The one status window; the program creates it after its main window and keeps it to the end.
extern TZelStatus* ZelStatus;
