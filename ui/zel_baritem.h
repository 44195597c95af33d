#pragma once

// Two entries for tool bars and menus: the product logo of the skin in use with a caption, which cannot be
// clicked, and a button whose shortcut can be left to the window instead of being taken by the button.

#include <QKeySequence>
#include <QPointer>
#include <QWidget>
#include <QWidgetAction>

class QShortcut;

// The logo entry. Each menu or tool bar that shows it gets its own TdxBarVolandrixLogoControl.
class TdxBarVolandrixLogo : public QWidgetAction {
    Q_OBJECT
public:
    explicit TdxBarVolandrixLogo(QObject* parent = nullptr);

protected:
    QWidget* createWidget(QWidget* parent) override;
};

// What a menu or tool bar shows of a logo entry: 200 by 24 pixels (more only where the caption would not fit),
// the skin's logo element "Bars.VolandrixLogo" behind a bold caption, or the plain caption without a skin.
class TdxBarVolandrixLogoControl : public QWidget {
    Q_OBJECT
public:
    explicit TdxBarVolandrixLogoControl(TdxBarVolandrixLogo& item, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the caption is written, and in which font, as the last painting chose.
    [[nodiscard]] QRect CaptionRect() const;
    [[nodiscard]] QFont CaptionFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Clicks end here, so the menu neither closes nor triggers anything.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] bool DrawsLogo() const;

    QPointer<TdxBarVolandrixLogo> item_;
};

// A bar button with a shortcut of its own. With ShortCutHandle off (the default) the button only shows its
// shortcut: the key reaches the focused control and the window's own key handling. With it on, the key belongs to
// the button: it clicks an enabled, visible button and is swallowed by a disabled one. The key works in the window
// of the parent widget given at creation.
class TdxBarButtonEx : public QAction {
    Q_OBJECT
public:
    explicit TdxBarButtonEx(QWidget* parent = nullptr);
    ~TdxBarButtonEx() override;
    TdxBarButtonEx(const TdxBarButtonEx&) = delete;
    TdxBarButtonEx& operator=(const TdxBarButtonEx&) = delete;

    [[nodiscard]] bool ShortCutHandle() const { return shortCutHandle_; }
    void SetShortCutHandle(bool handle);
    [[nodiscard]] const QKeySequence& ShortCut() const { return shortCut_; }
    // Shows the shortcut beside the caption, in the language in force.
    void SetShortCut(const QKeySequence& shortCut);
    // The caption without the shortcut's text; setting it keeps the shortcut's text.
    [[nodiscard]] QString Caption() const;
    void SetCaption(const QString& caption);

private:
    void UpdateShortcut();

    bool shortCutHandle_ = false;
    QKeySequence shortCut_;
    QPointer<QShortcut> shortcut_;
};
