#include "ui/zel_baritem.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include "ui/zel_langregistry.h"
#include "ui/zel_shortcuttext.h"
#include "ui/zel_skin.h"

namespace {

constexpr int kLogoWidth = 200;
constexpr int kLogoHeight = 24;
constexpr int kCaptionIndent = 6;

} // namespace

TdxBarVolandrixLogo::TdxBarVolandrixLogo(QObject* parent) : QWidgetAction(parent) {}

QWidget* TdxBarVolandrixLogo::createWidget(QWidget* parent) {
    return new TdxBarVolandrixLogoControl(*this, parent);
}

TdxBarVolandrixLogoControl::TdxBarVolandrixLogoControl(TdxBarVolandrixLogo& item, QWidget* parent)
    : QWidget(parent), item_(&item) {
    setObjectName(item.objectName());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&item, &QAction::changed, this, [this] {
        updateGeometry();
        update();
    });
    connect(&TZelSkinController::Instance(), &TZelSkinController::SkinChanged, this, [this] {
        updateGeometry();
        update();
    });
}

bool TdxBarVolandrixLogoControl::DrawsLogo() const {
    const TZelSkin* skin = TZelSkinController::Instance().Skin();
    const TZelSkinElement* logo = skin != nullptr ? skin->Element("Bars", "VolandrixLogo") : nullptr;
    return logo != nullptr && logo->HasImage();
}

QFont TdxBarVolandrixLogoControl::CaptionFont() const {
    QFont caption = font();
    caption.setBold(TZelSkinController::Instance().UseSkins());
    return caption;
}

QRect TdxBarVolandrixLogoControl::CaptionRect() const {
    // Without a skin the caption is indented; with one, only when the logo lies behind it.
    const bool indent = !TZelSkinController::Instance().UseSkins() || DrawsLogo();
    return rect().adjusted(indent ? kCaptionIndent : 0, 0, 0, 0);
}

QSize TdxBarVolandrixLogoControl::sizeHint() const {
    // The entry has one size on every bar and in every menu; only a caption that would not fit widens it.
    const QString caption = item_ != nullptr ? item_->text() : QString();
    const QFontMetrics metrics(CaptionFont());
    return {std::max(kLogoWidth, metrics.horizontalAdvance(caption) + 2 * kCaptionIndent),
            std::max(kLogoHeight, metrics.height() + 4)};
}

void TdxBarVolandrixLogoControl::paintEvent(QPaintEvent* /*event*/) {
    if (width() <= 0 || item_ == nullptr) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const TZelSkinController& skins = TZelSkinController::Instance();
    if (skins.UseSkins()) {
        const TZelSkin* skin = skins.Skin();
        if (skin == nullptr) return;
        if (const TZelSkinElement* logo = skin->Element("Bars", "VolandrixLogo"); logo != nullptr && logo->HasImage())
            logo->Draw(painter, rect(), 0);
    }
    painter.setFont(CaptionFont());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(CaptionRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     item_->text());
}

void TdxBarVolandrixLogoControl::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void TdxBarVolandrixLogoControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

TdxBarButtonEx::TdxBarButtonEx(QWidget* parent) : QAction(parent) {
    // A translated caption keeps the shortcut's text, which Qt's action does not know of.
    static const bool registered = [] {
        RegisterLangProperties(TdxBarButtonEx::staticMetaObject, [](QObject& object, const TZelLangWalk& walk) {
            walk.Text("Caption", [&](const QString& text) { static_cast<TdxBarButtonEx&>(object).SetCaption(text); });
        });
        return true;
    }();
    (void)registered;
}

TdxBarButtonEx::~TdxBarButtonEx() {
    delete shortcut_.data();
}

void TdxBarButtonEx::SetShortCutHandle(bool handle) {
    if (shortCutHandle_ == handle) return;
    shortCutHandle_ = handle;
    UpdateShortcut();
}

void TdxBarButtonEx::SetShortCut(const QKeySequence& shortCut) {
    const QString caption = Caption();
    shortCut_ = shortCut;
    SetCaption(caption);
    UpdateShortcut();
}

QString TdxBarButtonEx::Caption() const {
    return ActionCaption(this);
}

void TdxBarButtonEx::SetCaption(const QString& caption) {
    // The key itself is never given to Qt's action, which would act on it even where the window should have it.
    setText(CaptionWithShortCut(caption, shortCut_));
}

void TdxBarButtonEx::UpdateShortcut() {
    delete shortcut_.data();
    auto* window = qobject_cast<QWidget*>(parent());
    if (!shortCutHandle_ || shortCut_.isEmpty() || window == nullptr) return;
    // The shortcut stays enabled when the button is not, so a disabled button still keeps its key from the
    // focused control.
    shortcut_ = new QShortcut(shortCut_, window->window(), nullptr, nullptr, Qt::WindowShortcut);
    connect(shortcut_, &QShortcut::activated, this, [this] {
        if (isEnabled() && isVisible()) trigger();
    });
    connect(shortcut_, &QShortcut::activatedAmbiguously, this, [this] {
        if (isEnabled() && isVisible()) trigger();
    });
}
