#pragma once

// A panel that paints itself in the colours of the skin in use and can size its height to its wrapped caption.
// A skin switch recolours every styled panel at once.

#include <cstdint>

#include <QColor>
#include <QString>
#include <QWidget>

enum TZelPanelStyle : std::uint8_t {
    psDefault = 0,      // a plain panel in its colour, with its bevel
    psSimple = 1,       // its colour, with one-pixel lines on its bevel edges
    psButtonPanel = 2,  // the skin's "PanelButtonColor"
    psColoredPanel = 3, // the skin's "PanelColor"
    psFormContent = 4,  // the skin's "Form.FormContent"
};

enum TBevelCut : std::uint8_t { bvNone = 0, bvLowered = 1, bvRaised = 2 };

class TZelPanel : public QWidget {
    Q_OBJECT
public:
    enum TBevelEdge : std::uint8_t { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8, beAll = 15 };

    explicit TZelPanel(QWidget* parent = nullptr);

    [[nodiscard]] TZelPanelStyle Style() const { return style_; }
    // Any style but psDefault paints the whole panel itself, so the background is no longer erased first.
    void SetStyle(TZelPanelStyle style);
    // When false, what was drawn before stays under the painting instead of being cleared to the colour.
    [[nodiscard]] bool EraseBackground() const { return eraseBackground_; }
    void SetEraseBackground(bool erase);
    [[nodiscard]] TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut bevel);
    [[nodiscard]] std::uint8_t BevelEdges() const { return bevelEdges_; }
    void SetBevelEdges(std::uint8_t edges);

    // The panel's own colour; the window colour of its palette until one is set.
    [[nodiscard]] QColor Color() const;
    void SetColor(const QColor& color);
    // What the skin styles fill with: the skin's colour for the style, else Color.
    [[nodiscard]] QColor PaintColor() const { return paintColor_; }
    void UpdateColor();

    [[nodiscard]] const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    [[nodiscard]] Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);

    // The height follows the caption, word-wrapped in the width: its height + 6, + 1 for each bevel line above
    // and below; 0 for an empty caption.
    [[nodiscard]] bool AutoAdjustHeight() const { return autoAdjustHeight_; }
    void SetAutoAdjustHeight(bool adjust);
    void AdjustHeight();

    [[nodiscard]] bool hasHeightForWidth() const override { return autoAdjustHeight_; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    // After every painting, still within the paint event: a handler may paint over the panel with a QPainter of
    // its own.
    void Painted();
    // After every resize, after the height followed the caption.
    void Resized();
    void EnabledChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateMargins();
    [[nodiscard]] int CaptionHeight(int width) const;
    [[nodiscard]] int AdjustedHeight(int width) const;
    [[nodiscard]] QRect TextRect(const QRect& rect) const;

    TZelPanelStyle style_ = psDefault;
    bool eraseBackground_ = true;
    TBevelCut bevelOuter_ = bvNone;
    std::uint8_t bevelEdges_ = beAll;
    QColor color_;
    QColor paintColor_;
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    bool autoAdjustHeight_ = false;
};
