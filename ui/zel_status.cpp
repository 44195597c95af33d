#include "ui/zel_status.h"

#include <algorithm>
#include <limits>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "jobbase/zel_lang.h"
#include "ui/zel_pagecontrol.h"
#include "ui/zel_qstring.h"
#include "ui/zel_vclutils.h"

TZelStatus* ZelStatus = nullptr;

namespace {

constexpr int kWidth = 506; // of the pages
constexpr int kBorder = 1;
constexpr int kMinHeight = 60;
constexpr int kFadeStepMs = 40;
constexpr int kFadeStep = 20;
constexpr int kMessageTimeMs = 5000;

// Shows its text as it is: Qt's own progress bar would read "%p", "%v" and "%m" in it as placeholders.
class TStatusProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    void SetText(const QString& text) {
        text_ = text;
        setTextVisible(!text.isEmpty());
        update();
    }
    [[nodiscard]] QString text() const override { return text_; }

private:
    QString text_;
};

// The window draws its own small caption and close box: window managers differ too much in which buttons they put
// on a tool window, and a status beside the tray needs none but the close box of a message. Left to itself by the
// window manager, it stays exactly where it is put, above other windows, and never takes the focus.
constexpr Qt::WindowFlags kStatusFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                         Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint;

const QScreen* ScreenNearest(const QRect& area) {
    const QScreen* best = QGuiApplication::primaryScreen();
    long bestDistance = std::numeric_limits<long>::max();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        if (geometry.intersects(area)) return screen;
        const QPoint d = geometry.center() - area.center();
        const long distance = static_cast<long>(d.x()) * d.x() + static_cast<long>(d.y()) * d.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = screen;
        }
    }
    return best;
}

} // namespace

QPoint StatusWindowPosition(const QRect& trayArea, const QRect& workArea, const QSize& size) {
    const int left = trayArea.x() + trayArea.width() / 2 < workArea.x() + workArea.width() / 2
                         ? workArea.x()
                         : workArea.x() + workArea.width() - size.width();
    const int top = trayArea.y() + trayArea.height() / 2 < workArea.y() + workArea.height() / 2
                        ? workArea.y()
                        : workArea.y() + workArea.height() - size.height();
    return {left, top};
}

TZelStatus::TZelStatus(QWidget* parent) : QWidget(parent, kStatusFlags), fader_(this), messageTime_(this) {
    setObjectName(QStringLiteral("ZelStatus"));
    setWindowTitle(QStringLiteral("KRV Fenwix Status"));
    // Shown beside the tray without ever taking the focus from what the user is doing.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    QFont small = font();
    small.setFamilies({QStringLiteral("Tahoma"), small.family()});
    small.setPixelSize(11);
    setFont(small);

    captionBar_ = new QWidget(this);
    captionBar_->setObjectName(QStringLiteral("CaptionBar"));
    captionBar_->setAutoFillBackground(true);
    captionLabel_ = new QLabel(captionBar_);
    captionLabel_->setObjectName(QStringLiteral("CaptionLabel"));
    captionLabel_->setTextFormat(Qt::PlainText);
    QFont bold = small;
    bold.setBold(true);
    captionLabel_->setFont(bold);
    closeButton_ = new QToolButton(captionBar_);
    closeButton_->setObjectName(QStringLiteral("CloseButton"));
    closeButton_->setAutoRaise(true);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setIconSize(QSize(10, 10));
    connect(closeButton_, &QToolButton::clicked, this, &QWidget::close);
    auto* captionLayout = new QHBoxLayout(captionBar_);
    captionLayout->setContentsMargins(6, 1, 1, 1);
    captionLayout->addWidget(captionLabel_, 1);
    captionLayout->addWidget(closeButton_);
    captionBar_->setFixedHeight(std::max(18, captionLabel_->sizeHint().height() + 4));
    closeButton_->setFixedSize(captionBar_->height() - 2, captionBar_->height() - 2);
    captionBar_->installEventFilter(this);
    ShadeCaption();
    captionLabel_->installEventFilter(this);

    pageControl_ = new TZelPageControl(this);
    pageControl_->setObjectName(QStringLiteral("ZelPageControl"));
    pageControl_->setFocusPolicy(Qt::NoFocus);
    pageControl_->setDocumentMode(true);
    pageControl_->tabBar()->hide();

    statusPage_ = new QWidget;
    statusPage_->setObjectName(QStringLiteral("cxTSStatus"));
    statusLabel_ = new QLabel(statusPage_);
    statusLabel_->setObjectName(QStringLiteral("cxLabelStatus"));
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setMinimumHeight(17);
    auto* progressBar = new TStatusProgressBar(statusPage_);
    progressBar_ = progressBar;
    progressBar_->setObjectName(QStringLiteral("cxProgressBar"));
    progressBar_->setMinimumHeight(21);
    progressBar_->setAlignment(Qt::AlignCenter);
    progressBar->SetText({});
    auto* statusLayout = new QVBoxLayout(statusPage_);
    statusLayout->setContentsMargins(8, 8, 8, 8);
    statusLayout->setSpacing(6);
    statusLayout->addWidget(statusLabel_);
    statusLayout->addWidget(progressBar_);

    messagePage_ = new QWidget;
    messagePage_->setObjectName(QStringLiteral("cxTSMessage"));
    messageLabel_ = new QLabel(messagePage_);
    messageLabel_->setObjectName(QStringLiteral("cxLabelMessage"));
    messageLabel_->setTextFormat(Qt::PlainText);
    messageLabel_->setWordWrap(true);
    messageLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* messageLayout = new QVBoxLayout(messagePage_);
    messageLayout->setContentsMargins(8, 8, 8, 8);
    messageLayout->addWidget(messageLabel_);
    messagePage_->installEventFilter(this);
    messageLabel_->installEventFilter(this);

    pageControl_->addTab(statusPage_, QString());
    pageControl_->addTab(messagePage_, QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(0);
    layout->addWidget(captionBar_);
    layout->addWidget(pageControl_);
    connect(pageControl_, &QTabWidget::currentChanged, this, &TZelStatus::PageShown);

    fader_.setObjectName(QStringLiteral("Fader"));
    fader_.setInterval(kFadeStepMs);
    connect(&fader_, &QTimer::timeout, this, &TZelStatus::FaderTimer);
    messageTime_.setObjectName(QStringLiteral("MessageTime"));
    messageTime_.setInterval(kMessageTimeMs);
    messageTime_.setSingleShot(true);
    connect(&messageTime_, &QTimer::timeout, this, &TZelStatus::FadeOut);

    setFixedWidth(kWidth + 2 * kBorder);
    captionLabel_->setText(windowTitle());
    SetOpacity(0);
    SetClickable(false);
    FitHeight();
    // The native window exists from the start, hidden, so that the first fade-in only has to show it.
    winId();
    ResetStatus(ZelLangText("TZelMain.Inactive", "KRV Fenwix ist inaktiv."));
    pageControl_->setCurrentWidget(statusPage_);
    if (ZelLang != nullptr) ZelLang->TranslateForm(this);
}

void TZelStatus::FadeIn() {
    messageTime_.stop();
    SetClickable(false);
    if (opacity_ == 255 && fadeState_ != fsFadingOut) return;
    PositionNearTray();
    fadeState_ = fsFadingIn;
    // A hidden window appears only after the usual delay of a tool tip, so that passing over the icon shows nothing.
    fader_.setInterval(opacity_ > 0 ? kFadeStepMs : style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, this));
    fader_.start();
    if (!isVisible()) show();
}

void TZelStatus::FadeOut() {
    if (opacity_ <= 0 && fadeState_ != fsFadingIn) return;
    fadeState_ = fsFadingOut;
    fader_.start();
}

void TZelStatus::FaderTimer() {
    if (fadeState_ == fsFadingIn) {
        SetOpacity(std::min(255, opacity_ + kFadeStep));
        if (opacity_ == 255) {
            fader_.stop();
            fadeState_ = fsIdle;
        }
    } else if (fadeState_ == fsFadingOut) {
        SetOpacity(std::max(0, opacity_ - kFadeStep));
        if (opacity_ == 0) Hidden();
    } else {
        fader_.stop();
    }
    if (fadeState_ != fsIdle && fader_.interval() != kFadeStepMs) {
        fader_.setInterval(kFadeStepMs);
        fader_.start();
    }
}

void TZelStatus::Hidden() {
    fader_.stop();
    fadeState_ = fsIdle;
    SetOpacity(0);
    hide();
    pageControl_->setCurrentWidget(statusPage_);
}

void TZelStatus::SetOpacity(int opacity) {
    opacity_ = opacity;
    setWindowOpacity(opacity / 255.0);
}

void TZelStatus::ResetStatus(std::string_view text) {
    SetStatusText(text);
    SetProgressText({});
    SetProgressPosition(0);
}

void TZelStatus::SetStatusText(std::string_view text) {
    const QString caption = AnsiToQString(text);
    if (statusLabel_->text() != caption) statusLabel_->setText(caption);
}

void TZelStatus::SetProgressText(std::string_view text) {
    auto* bar = static_cast<TStatusProgressBar*>(progressBar_);
    const QString caption = AnsiToQString(text);
    if (bar->text() != caption) bar->SetText(caption);
}

void TZelStatus::SetProgressMax(int value) {
    if (value == progressMax_) return;
    progressMax_ = value;
    // Qt shows a busy bar for an empty range; a maximum of 0 shows an empty bar instead.
    progressBar_->setRange(0, std::max(1, value));
}

void TZelStatus::SetProgressPosition(int value) {
    const int position = std::clamp(value, 0, std::max(1, progressMax_));
    if (progressBar_->value() != position) progressBar_->setValue(position);
}

void TZelStatus::ShowNotification(std::string_view text) {
    messageLabel_->setText(AnsiToQString(text));
    FadeIn();
    pageControl_->setCurrentWidget(messagePage_);
    FitHeight();
    messageTime_.start();
    SetClickable(true);
}

void TZelStatus::PageShown(int /*index*/) {
    SetClickable(pageControl_->currentWidget() == messagePage_);
    FitHeight();
}

void TZelStatus::SetClickable(bool clickable) {
    // The status page ignores clicks; the message page takes them and has a close box.
    clickable_ = clickable;
    pageControl_->setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
    closeButton_->setVisible(clickable);
}

void TZelStatus::FitHeight() {
    // A long message makes the window taller rather than being cut, up to half the screen.
    const QWidget* page = pageControl_->currentWidget();
    int pageHeight = kMinHeight;
    if (page != nullptr && page->layout() != nullptr) {
        layout()->activate(); // so that the page has its width, also while the window is hidden
        const QLayout* pageLayout = page->layout();
        const int pageWidth = page->width() > 0 ? page->width() : kWidth;
        pageHeight = std::max(pageHeight, pageLayout->hasHeightForWidth() ? pageLayout->totalHeightForWidth(pageWidth)
                                                                          : pageLayout->totalSizeHint().height());
    }
    if (const QScreen* screen = this->screen())
        pageHeight = std::min(pageHeight, std::max(kMinHeight, screen->availableGeometry().height() / 2));
    const int wanted = pageHeight + captionBar_->height() + 2 * kBorder;
    if (wanted == height() && minimumHeight() == wanted) return;
    const int grown = wanted - height();
    setFixedHeight(wanted);
    if (isVisible() && anchoredAtBottom_) move(x(), y() - grown);
}

void TZelStatus::PositionNearTray() {
    const QRect tray = trayGeometry_ ? trayGeometry_() : QRect();
    const QSize size = frameGeometry().size();
    if (tray.isValid()) {
        const QRect work = ScreenNearest(tray)->availableGeometry();
        const QPoint at = StatusWindowPosition(tray, work, size);
        anchoredAtBottom_ = at.y() != work.y();
        move(at);
        return;
    }
    // Without a tray area that the desktop tells, the window goes where notifications usually appear.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        anchoredAtBottom_ = true;
        move(work.x() + work.width() - size.width(), work.y() + work.height() - size.height());
    }
}

bool TZelStatus::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::MouseButtonPress: messageTime_.stop(); break;
        case QEvent::PaletteChange:
            if (captionBar_ != nullptr) ShadeCaption();
            break;
        case QEvent::WindowTitleChange:
            if (captionLabel_ != nullptr) captionLabel_->setText(windowTitle());
            break;
        default: break;
    }
    return QWidget::event(event);
}

void TZelStatus::ShadeCaption() {
    // The caption stands a little apart from the pages, in every palette.
    QPalette shaded = captionBar_->palette();
    shaded.setColor(QPalette::Window, ShadeColor(palette().color(QPalette::Button), 14));
    captionBar_->setPalette(shaded);
    // The cross of the close box in the caption's text colour, drawn for each scale of the screen so it stays sharp.
    QIcon cross;
    for (const qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
        QPixmap pixmap(QSize(10, 10) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(1.5, 1.5), QPointF(8.5, 8.5));
        painter.drawLine(QPointF(8.5, 1.5), QPointF(1.5, 8.5));
        painter.end();
        cross.addPixmap(pixmap);
    }
    closeButton_->setIcon(cross);
}

void TZelStatus::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool TZelStatus::eventFilter(QObject* watched, QEvent* event) {
    // A click into the caption keeps the message until the message itself is clicked.
    if ((watched == captionBar_ || watched == captionLabel_) && event->type() == QEvent::MouseButtonPress)
        messageTime_.stop();
    if (watched == messagePage_ || watched == messageLabel_) {
        if (event->type() == QEvent::MouseButtonPress) messageTime_.stop();
        if (event->type() == QEvent::MouseButtonRelease) FadeOut();
    }
    return QWidget::eventFilter(watched, event);
}

void TZelStatus::closeEvent(QCloseEvent* event) {
    // Closed with its close box, the window ends as a fade-out does, so the next fade-in starts from nothing.
    messageTime_.stop();
    fader_.stop();
    fadeState_ = fsIdle;
    SetOpacity(0);
    pageControl_->setCurrentWidget(statusPage_);
    event->accept();
}
