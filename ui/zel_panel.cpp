#include "ui/zel_panel.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include "ui/zel_langregistry.h"
#include "ui/zel_skin.h"
#include "ui/zel_vclutils.h"

TZelPanel::TZelPanel(QWidget* parent) : QWidget(parent) {
    // The caption is the panel's own text, not a window title: a language reaches it as "<Window>.<panel>.Caption".
    static const bool registered = [] {
        RegisterLangProperties(TZelPanel::staticMetaObject, [](QObject& object, const TZelLangWalk& walk) {
            walk.Text("Caption", [&](const QString& text) { static_cast<TZelPanel&>(object).SetCaption(text); });
        });
        return true;
    }();
    (void)registered;
    setAutoFillBackground(true);
    paintColor_ = Color();
    connect(&TZelSkinController::Instance(), &TZelSkinController::SkinChanged, this, [this] {
        UpdateColor();
        update();
    });
}

QColor TZelPanel::Color() const {
    return color_.isValid() ? color_ : palette().color(QPalette::Window);
}

void TZelPanel::SetColor(const QColor& color) {
    color_ = color;
    QPalette own = palette();
    own.setColor(QPalette::Window, Color());
    setPalette(own);
    UpdateColor();
    update();
}

void TZelPanel::SetStyle(TZelPanelStyle style) {
    if (style_ == style) return;
    style_ = style;
    if (style != psDefault) SetEraseBackground(false);
    UpdateColor();
    UpdateMargins();
    update();
}

void TZelPanel::SetEraseBackground(bool erase) {
    eraseBackground_ = erase;
    setAutoFillBackground(erase);
    setAttribute(Qt::WA_OpaquePaintEvent, !erase);
}

void TZelPanel::SetBevelOuter(TBevelCut bevel) {
    bevelOuter_ = bevel;
    UpdateMargins();
    update();
}

void TZelPanel::SetBevelEdges(std::uint8_t edges) {
    bevelEdges_ = edges & beAll;
    UpdateMargins();
    if (autoAdjustHeight_) AdjustHeight();
    update();
}

void TZelPanel::UpdateColor() {
    const char* name = nullptr;
    switch (style_) {
        case psButtonPanel: name = "PanelButtonColor"; break;
        case psColoredPanel: name = "PanelColor"; break;
        case psFormContent: name = "Form.FormContent"; break;
        default: break;
    }
    paintColor_ = name != nullptr ? GetSkinColor(QString::fromLatin1(name), Color()) : Color();
}

void TZelPanel::SetCaption(const QString& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    if (autoAdjustHeight_) AdjustHeight();
    updateGeometry();
    update();
}

void TZelPanel::SetAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void TZelPanel::SetAutoAdjustHeight(bool adjust) {
    autoAdjustHeight_ = adjust;
    updateGeometry();
    if (adjust) AdjustHeight();
}

void TZelPanel::UpdateMargins() {
    // The lines of the simple style lie on the panel's outermost pixels; the children start inside them.
    if (style_ != psSimple) {
        setContentsMargins(0, 0, 0, 0);
        return;
    }
    setContentsMargins((bevelEdges_ & beLeft) != 0 ? 1 : 0, (bevelEdges_ & beTop) != 0 ? 1 : 0,
                       (bevelEdges_ & beRight) != 0 ? 1 : 0, (bevelEdges_ & beBottom) != 0 ? 1 : 0);
}

QRect TZelPanel::TextRect(const QRect& rect) const {
    return rect.marginsRemoved(contentsMargins()).adjusted(3, 3, -3, 0);
}

int TZelPanel::CaptionHeight(int width) const {
    if (caption_.isEmpty()) return 0;
    const QRect area = TextRect(QRect(0, 0, width, 1 << 20)).adjusted(0, 0, 0, -3);
    return fontMetrics()
        .boundingRect(area, Qt::TextWordWrap | Qt::TextExpandTabs | (alignment_ & Qt::AlignHorizontal_Mask), caption_)
        .height();
}

int TZelPanel::AdjustedHeight(int width) const {
    const int text = CaptionHeight(width);
    if (text <= 0) return 0;
    return text + 6 + ((bevelEdges_ & beTop) != 0 ? 1 : 0) + ((bevelEdges_ & beBottom) != 0 ? 1 : 0);
}

void TZelPanel::AdjustHeight() {
    const int wanted = AdjustedHeight(width());
    if (wanted != height()) resize(width(), wanted);
}

int TZelPanel::heightForWidth(int width) const {
    return autoAdjustHeight_ ? AdjustedHeight(width) : QWidget::heightForWidth(width);
}

QSize TZelPanel::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextExpandTabs, caption_);
    const int width = text.width() + 6 + contentsMargins().left() + contentsMargins().right();
    return {width, autoAdjustHeight_ ? AdjustedHeight(width) : text.height() + 6};
}

void TZelPanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect all = rect();
    auto drawCaption = [&](bool wrap) {
        if (caption_.isEmpty()) return;
        painter.setPen(palette().color(QPalette::WindowText));
        const int flags =
            static_cast<int>(alignment_) | Qt::TextExpandTabs | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
        painter.drawText(TextRect(all), flags, caption_);
    };
    switch (style_) {
        case psDefault: {
            if (!eraseBackground_) painter.fillRect(all, Color());
            if (bevelOuter_ != bvNone) {
                const QColor light = palette().color(QPalette::Light);
                const QColor dark = palette().color(QPalette::Dark);
                const QColor topLeft = bevelOuter_ == bvRaised ? light : dark;
                const QColor bottomRight = bevelOuter_ == bvRaised ? dark : light;
                if ((bevelEdges_ & beLeft) != 0) painter.fillRect(0, 0, 1, all.height(), topLeft);
                if ((bevelEdges_ & beTop) != 0) painter.fillRect(0, 0, all.width(), 1, topLeft);
                if ((bevelEdges_ & beRight) != 0) painter.fillRect(all.width() - 1, 0, 1, all.height(), bottomRight);
                if ((bevelEdges_ & beBottom) != 0) painter.fillRect(0, all.height() - 1, all.width(), 1, bottomRight);
            }
            drawCaption(autoAdjustHeight_);
            break;
        }
        case psSimple: {
            painter.fillRect(all, Color());
            const QColor shadow = palette().color(QPalette::Dark);
            if ((bevelEdges_ & beLeft) != 0) painter.fillRect(0, 0, 1, all.height(), shadow);
            if ((bevelEdges_ & beTop) != 0) painter.fillRect(0, 0, all.width(), 1, shadow);
            if ((bevelEdges_ & beRight) != 0) painter.fillRect(all.width() - 1, 0, 1, all.height(), shadow);
            if ((bevelEdges_ & beBottom) != 0) painter.fillRect(0, all.height() - 1, all.width(), 1, shadow);
            drawCaption(autoAdjustHeight_);
            break;
        }
        default:
            painter.fillRect(all, paintColor_);
            drawCaption(autoAdjustHeight_);
            break;
    }
    painter.end();
    Q_EMIT Painted();
}

void TZelPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (autoAdjustHeight_) AdjustHeight();
    Q_EMIT Resized();
}

void TZelPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
        case QEvent::EnabledChange: Q_EMIT EnabledChanged(); break;
        case QEvent::PaletteChange:
            UpdateColor();
            update();
            break;
        case QEvent::FontChange:
            if (autoAdjustHeight_) AdjustHeight();
            updateGeometry();
            break;
        default: break;
    }
}
