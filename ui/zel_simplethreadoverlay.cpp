#include "ui/zel_simplethreadoverlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include "foundation/zel_utils.h"
#include "jobbase/zel_setresstrings.h"
#include "ui/zel_qstring.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_vclutils.h"

namespace {

constexpr int kGreyAlpha = 100;
constexpr int kBoxAlpha = 222;
constexpr int kPadding = 8;

// Height of text word-wrapped in width; 0 for no text.
int WrappedHeight(const QFont& font, int width, const QString& text) {
    if (text.isEmpty()) return 0;
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, width, std::numeric_limits<int>::max() / 2), Qt::TextWordWrap, text)
        .height();
}

// The box's text colour: dark on a light box and light on a dark one, whatever the palette says, since the box's
// colour comes from the skin while the palette may be another's.
QColor TextColorFor(const QColor& box) {
    return box.lightness() >= 128 ? QColor(0x1f, 0x1f, 0x1f) : QColor(0xf2, 0xf2, 0xf2);
}

} // namespace

QString SimpleThreadRateText(int position, int max, std::int64_t rateStartCounter, std::int64_t rateCounter) {
    if (max < TZelSimpleThreadOverlay::kRateMinimum || position <= 0 || rateStartCounter <= 0 || rateCounter <= 0 ||
        rateStartCounter == rateCounter) {
        return {};
    }
    const double elapsed = PerfSecondsBetween(rateStartCounter, rateCounter);
    if (elapsed <= 0) return {};
    const double done = static_cast<double>(position);
    const double total = static_cast<double>(max);
    const auto percent = std::llround(done / total * 100.0);
    const auto rate = std::llround(done / elapsed);
    const double remaining = std::max(0.0, total * elapsed / done - elapsed);
    const auto seconds = static_cast<std::uint32_t>(
        std::min<long long>(std::llround(remaining), std::numeric_limits<std::uint32_t>::max()));
    return QString::number(percent) + QStringLiteral("% (") + AnsiToQString(FormatByteSize(rate)) +
           QStringLiteral("/s ") + AnsiToQString(FormatDuration(seconds, false, false)) + QStringLiteral(" ETA)");
}

TZelSimpleThreadOverlay::TZelSimpleThreadOverlay(TZelSimpleThread& thread)
    : TZelPanel(thread.LockControl()->parentWidget()),
      thread_(thread.weak_from_this()),
      lockControl_(thread.LockControl()) {
    setObjectName(QStringLiteral("SimpleThreadOverlay"));
    // Everything is painted from the rendered picture, so nothing needs erasing first.
    SetEraseBackground(false);
    SetBevelOuter(bvNone);
    setGeometry(lockControl_->geometry());
    LoadPngFromResource(QStringLiteral("SIMPLETHREADWAITIMG"), picture_);
    if (thread.ShowProgress()) {
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QStringLiteral("SimpleThreadProgressBar"));
        bar_->setTextVisible(true);
        bar_->setAlignment(Qt::AlignCenter);
        bar_->hide();
    }
    if (thread.ShowCancel()) {
        cancel_ = new QPushButton(AnsiToQString(GetResString("SimpleThreadCancelCaption")), this);
        cancel_->setObjectName(QStringLiteral("SimpleThreadCancelButton"));
        cancel_->setFocusPolicy(Qt::NoFocus);
        cancel_->hide();
        connect(cancel_, &QPushButton::clicked, this, [this] {
            // Disabled at once, so a second click sends nothing; the abort comes when the manager gets to it.
            cancel_->setEnabled(false);
            if (const auto worker = thread_.lock()) worker->CancelClick();
        });
    }
    lockControl_->installEventFilter(this);
}

TZelSimpleThreadOverlay::~TZelSimpleThreadOverlay() {
    if (lockControl_ != nullptr) lockControl_->removeEventFilter(this);
}

bool TZelSimpleThreadOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lockControl_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        setGeometry(lockControl_->geometry());
    }
    return TZelPanel::eventFilter(watched, event);
}

void TZelSimpleThreadOverlay::resizeEvent(QResizeEvent* event) {
    TZelPanel::resizeEvent(event);
    if (rendering_) return;
    if (const auto worker = thread_.lock()) worker->ShowOverlay(true);
}

void TZelSimpleThreadOverlay::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, rendered_);
}

void TZelSimpleThreadOverlay::Render() {
    const auto worker = thread_.lock();
    if (!worker || lockControl_ == nullptr || rendering_) return;
    rendering_ = true;
    const struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{rendering_};
    const TZelSimpleThreadProgress progress = worker->State().Snapshot();
    const int width = this->width();
    const int height = this->height();
    const qreal ratio = devicePixelRatioF();

    QPixmap target(QSize(width, height) * ratio);
    target.setDevicePixelRatio(ratio);
    target.fill(palette().color(QPalette::Window));
    QPainter painter(&target);

    // The locked control as it looks, greyed.
    painter.drawPixmap(0, 0, lockControl_->grab());
    painter.fillRect(QRect(0, 0, width, height), QColor(192, 192, 192, kGreyAlpha));

    const int boxWidth = std::clamp(width / 2, kMinBoxWidth, kMaxBoxWidth);
    QFont regular = font();
    QFont bold = regular;
    bold.setBold(true);
    const QString caption = AnsiToQString(progress.Caption);
    const QString detail = AnsiToQString(progress.Detail);
    const int textWidth = boxWidth - 2 * kPadding;
    const QSize pictureSize = picture_.isNull() ? QSize() : picture_.deviceIndependentSize().toSize();
    const int detailIndent = picture_.isNull() ? 0 : pictureSize.width() + kPadding;
    const int captionHeight = WrappedHeight(bold, textWidth, caption);
    const int detailHeight = std::max(WrappedHeight(regular, textWidth - detailIndent, detail), pictureSize.height());

    const bool showBar = bar_ != nullptr && worker->ShowProgress();
    const bool showCancel = cancel_ != nullptr && worker->ShowCancel();
    int boxHeight = captionHeight + detailHeight + 3 * kPadding;
    if (showBar) boxHeight += bar_->sizeHint().height() + kPadding;
    if (showCancel) boxHeight += cancel_->sizeHint().height() + kPadding;

    const int x0 = width / 2 - boxWidth / 2;
    const int y0 = height / 2 - boxHeight / 2;
    QColor boxColor = GetSkinColor(QStringLiteral("PanelColor"), Qt::white);
    const QColor textColor = TextColorFor(boxColor);
    boxColor.setAlpha(kBoxAlpha);
    painter.fillRect(QRect(x0, y0, boxWidth + 1, boxHeight + 1), boxColor);
    // The frame runs one pixel outside the box, to the far corner (W/2 + BW/2 + 2, H/2 + BH/2 + 2) exclusive.
    const QRect frame(QPoint(x0 - 1, y0 - 1), QPoint(width / 2 + boxWidth / 2 + 1, height / 2 + boxHeight / 2 + 1));
    painter.setPen(GetSkinColor(QStringLiteral("ContainerBorderColor"), palette().color(QPalette::Mid)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));

    painter.setPen(textColor);
    painter.setFont(bold);
    painter.drawText(QRect(x0 + kPadding, y0 + kPadding, textWidth, captionHeight), Qt::TextWordWrap, caption);
    const int detailTop = y0 + captionHeight + 2 * kPadding;
    if (!picture_.isNull()) painter.drawPixmap(QPoint(x0 + kPadding, detailTop), picture_);
    painter.setFont(regular);
    painter.drawText(QRect(x0 + kPadding + detailIndent, detailTop, textWidth - detailIndent, detailHeight),
                     Qt::TextWordWrap, detail);
    painter.end();
    box_ = QRect(x0, y0, boxWidth, boxHeight);

    // The children move in one go: nothing is drawn until both are in place.
    SuspendRedraw(this);
    if (bar_ != nullptr) {
        bar_->setVisible(showBar);
        if (showBar) {
            UpdateBar();
            bar_->setGeometry(x0 + kPadding, y0 + captionHeight + detailHeight + 3 * kPadding, textWidth,
                              bar_->sizeHint().height());
        }
    }
    if (cancel_ != nullptr) {
        cancel_->setVisible(showCancel);
        if (showCancel) {
            const int buttonHeight = cancel_->sizeHint().height();
            cancel_->setGeometry(x0 + boxWidth - 107, height / 2 + boxHeight / 2 - buttonHeight - kPadding, 100,
                                 buttonHeight);
        }
    }
    rendered_ = target;
    ResumeRedraw(this, true);
    update();
}

void TZelSimpleThreadOverlay::UpdateBar() {
    const auto worker = thread_.lock();
    if (!worker) return;
    const TZelSimpleThreadProgress progress = worker->State().Snapshot();
    if (bar_->maximum() != progress.Max) bar_->setMaximum(progress.Max);
    if (bar_->value() == progress.Position) return;
    bar_->setValue(progress.Position);
    QString text;
    if (worker->State().GetShowRate()) {
        text = SimpleThreadRateText(bar_->value(), bar_->maximum(), progress.RateStartCounter, progress.RateCounter);
    }
    // The bar shows its own percentage until a rate has been shown; from then on it shows its text, also empty.
    if (!text.isEmpty()) barTextShown_ = true;
    // The rate text holds no "%p", "%v" or "%m", the only sequences that the bar would replace.
    if (barTextShown_) bar_->setFormat(text);
}
