#include "ui/zel_messagedlg.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "jobbase/zel_setresstrings.h"
#include "ui/zel_qstring.h"
#include "ui/zel_skin.h"
#include "ui/zel_vclutils.h"

namespace {

constexpr int kMinWidth = 200;
constexpr int kMargin = 8;
constexpr int kExpandSize = 19;
constexpr int kExpandTextLeft = 33;
constexpr int kCopyLineWidth = 76;

const char* const kKindPictures[] = {"MESSAGEDLG_INFORMATION", "MESSAGEDLG_CONFIRMATION", "MESSAGEDLG_WARNING",
                                     "MESSAGEDLG_ERROR"};
const char* const kExpandPictures[] = {"MESSAGEDLG_UP1",   "MESSAGEDLG_UP2",   "MESSAGEDLG_UP3",
                                       "MESSAGEDLG_DOWN1", "MESSAGEDLG_DOWN2", "MESSAGEDLG_DOWN3"};

// The logical size of a picture that may carry a device pixel ratio.
QSize LogicalSize(const QPixmap& pixmap) {
    return pixmap.isNull() ? QSize() : pixmap.deviceIndependentSize().toSize();
}

// The rectangle that text takes, word-wrapped from left, top up to right (exclusive); a word longer than the
// width makes it wider rather than being cut.
QRect MeasureText(const QFont& font, const QString& text, int left, int top, int right) {
    if (text.isEmpty()) return {left, top, 0, 0};
    const QRect bounds = QFontMetrics(font).boundingRect(QRect(left, top, std::max(1, right - left), 1 << 20),
                                                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return {left, top, bounds.width(), bounds.height()};
}

// Whether text of one colour can be read on another; their luma must differ enough.
bool Readable(const QColor& text, const QColor& background) {
    auto luma = [](const QColor& c) { return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue(); };
    return std::abs(luma(text) - luma(background)) >= 90;
}

} // namespace

QColor ContrastTextColor(const QColor& color) {
    const long sum = std::lround(color.red() * 0.33 + color.green() * 0.33 + color.blue() * 0.33);
    return sum < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

QString WrapCopyText(const QString& text) {
    QString result;
    QString rest = text;
    while (!rest.isEmpty()) {
        qsizetype length = rest.size();
        if (length >= kCopyLineWidth) {
            const qsizetype blank = rest.lastIndexOf(u' ', kCopyLineWidth);
            length = blank >= 0 ? blank + 1 : kCopyLineWidth;
        }
        result += rest.left(length) + QStringLiteral("\r\n");
        rest.remove(0, length);
    }
    return result;
}

std::string MessageDlgButtonCaption(TModalResult modalResult) {
    static const char* const names[] = {
        "strSZelMessageDlgHelp",  "strSZelMessageDlgOK",      "strSZelMessageDlgCancel",  "strSZelMessageDlgAbort",
        "strSZelMessageDlgRetry", "strSZelMessageDlgIgnore",  "strSZelMessageDlgYes",     "strSZelMessageDlgNo",
        "strSZelMessageDlgAll",   "strSZelMessageDlgNoToAll", "strSZelMessageDlgYesToAll"};
    if (modalResult < 0 || modalResult >= static_cast<int>(std::size(names))) return {};
    return GetResString(names[modalResult]);
}

TZelMessageDlg::TZelMessageDlg(QWidget* parent) : TZelForm(parent) {
    setObjectName(QStringLiteral("ZelMessageDlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QGuiApplication::applicationDisplayName());
    // The whole client area is painted; the hot state of the expand button follows the pointer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFixedSize(450, 200);
    LoadPngFromResource(QString::fromLatin1(kKindPictures[mkInformation]), kindPicture_);
    for (std::size_t i = 0; i < expandPictures_.size(); ++i)
        LoadPngFromResource(QString::fromLatin1(kExpandPictures[i]), expandPictures_[i]);
}

void TZelMessageDlg::SetTitle(std::string_view title) {
    if (title_ == title) return;
    title_ = title;
    UpdateLayout();
}

void TZelMessageDlg::SetMessageText(std::string_view text) {
    if (message_ == text) return;
    message_ = text;
    UpdateLayout();
}

void TZelMessageDlg::SetDetails(std::string_view details) {
    if (details_ == details) return;
    details_ = details;
    UpdateLayout();
}

void TZelMessageDlg::SetDetailsCaption(std::string_view caption) {
    if (detailsCaption_ == caption) return;
    detailsCaption_ = caption;
    UpdateLayout();
}

void TZelMessageDlg::SetExpanded(bool expanded) {
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    UpdateLayout();
}

void TZelMessageDlg::SetKind(TZelMessageDlgKind kind) {
    if (kind_ == kind) return;
    kind_ = kind;
    if (kind <= mkError) {
        kindPicture_ = QPixmap();
        LoadPngFromResource(QString::fromLatin1(kKindPictures[kind]), kindPicture_);
    }
    UpdateLayout();
}

QPushButton* TZelMessageDlg::AddCustomButton(TModalResult modalResult, std::string_view caption, bool isDefault) {
    auto* button = new QPushButton(this);
    button->hide();
    button->setText(AnsiToQString(caption.empty() ? MessageDlgButtonCaption(modalResult) : std::string(caption)));
    button->setDefault(isDefault);
    button->setProperty("ModalResult", modalResult);
    connect(button, &QPushButton::clicked, this, [this, modalResult] {
        if (modalResult != mrNone) done(modalResult);
    });
    buttons_.push_back(button);
    UpdateLayout();
    return button;
}

void TZelMessageDlg::reject() {
    done(mrCancel);
}

QFont TZelMessageDlg::TitleFont() const {
    QFont title = font();
    if (title.pointSizeF() > 0)
        title.setPointSizeF(title.pointSizeF() + 2);
    else
        title.setPixelSize(title.pixelSize() + 3);
    return title;
}

int TZelMessageDlg::ButtonWidth(const QPushButton* button) const {
    // Widths in steps of 20 pixels keep a row of buttons even; the style's own need wins so no caption is cut.
    const int stepped = fontMetrics().horizontalAdvance(button->text()) / 20 * 20 + 40;
    return std::max(stepped, button->sizeHint().width());
}

QColor TZelMessageDlg::ContentColor() const {
    return GetSkinColor(QStringLiteral("Form.FormContent"), palette().color(QPalette::Light));
}

QColor TZelMessageDlg::BarColor() const {
    return GetSkinColor(QStringLiteral("PanelButtonColor"), palette().color(QPalette::Button));
}

void TZelMessageDlg::UpdateLayout() {
    if (!isVisible()) return;
    const QScreen* screen = this->screen();
    const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int frameWidth = std::max(0, frameGeometry().width() - width());
    const QFontMetrics metrics = fontMetrics();

    int limit = work.width() / 2 - frameWidth;
    int width = kMinWidth;
    int buttonHeight = 0;
    for (const QPushButton* button : buttons_) buttonHeight = std::max(buttonHeight, button->sizeHint().height());
    const QString detailsCaption = AnsiToQString(detailsCaption_);
    if (!buttons_.empty()) {
        int bar = kMargin;
        for (const QPushButton* button : buttons_) bar += ButtonWidth(button) + kMargin;
        if (!details_.empty()) bar += detailsCaption.isEmpty() ? 35 : metrics.horizontalAdvance(detailsCaption) + 39;
        width = std::max(kMinWidth, bar);
        limit = std::max(limit, width);
    }

    const QSize picture = LogicalSize(kindPicture_);
    const int left = picture.width() + 16;
    int y = kMargin;
    auto place = [&](const QFont& font, const std::string& text, bool counts) {
        const QRect rect = MeasureText(font, AnsiToQString(text), left, y, limit - kMargin);
        if (counts && !text.empty()) {
            width = std::max(width, rect.x() + rect.width() + kMargin);
            y = rect.y() + rect.height() + kMargin;
        }
        return rect;
    };
    titleRect_ = place(TitleFont(), title_, true);
    messageRect_ = place(font(), message_, true);
    detailsRect_ = place(font(), details_, expanded_);
    y = std::max(y, picture.height() + 16);

    const bool hasBar = !buttons_.empty() || !details_.empty();
    separator_ = hasBar ? y : 0;
    if (hasBar) y += buttons_.empty() ? 36 : std::max(40, buttonHeight + 2 * kMargin);

    expandRect_ = {};
    if (!details_.empty()) {
        const int top = separator_ + kMargin + (buttons_.empty() ? 0 : std::max(0, (buttonHeight - kExpandSize) / 2));
        expandButtonPos_ = {kMargin, top};
        const int right = detailsCaption.isEmpty() ? kMargin + kExpandSize
                                                   : kExpandTextLeft + metrics.horizontalAdvance(detailsCaption);
        expandRect_ = QRect(QPoint(kMargin, top), QPoint(right, top + kExpandSize));
        detailsCaptionPos_ = {kExpandTextLeft, top + kExpandSize / 2 - metrics.height() / 2};
    }

    setUpdatesEnabled(false);
    int right = width - kMargin;
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
        QPushButton* button = *it;
        const int buttonWidth = ButtonWidth(button);
        button->setGeometry(right - buttonWidth, separator_ + kMargin, buttonWidth, button->sizeHint().height());
        button->show();
        right -= buttonWidth + kMargin;
    }
    setUpdatesEnabled(true);

    // The dialog grows and shrinks around its centre.
    const QSize old = size();
    const QSize wanted(width, y);
    if (old != wanted) {
        const QPoint at = pos() + QPoint((old.width() - width) / 2, (old.height() - y) / 2);
        setFixedSize(wanted);
        move(at);
    }
    update();
}

void TZelMessageDlg::showEvent(QShowEvent* event) {
    TZelForm::showEvent(event);
    UpdateLayout();
    const auto first = std::find_if(buttons_.begin(), buttons_.end(), [](auto* b) { return b->isDefault(); });
    if (first != buttons_.end()) (*first)->setFocus(Qt::ActiveWindowFocusReason);
    if (const QScreen* screen = this->screen()) {
        const QRect work = screen->availableGeometry();
        const QSize frame = frameGeometry().size();
        move(work.left() + work.width() / 2 - frame.width() / 2, work.top() + work.height() / 2 - frame.height() / 2);
    }
    ForceForegroundWindow(this);
}

void TZelMessageDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor content = ContentColor();
    painter.fillRect(rect(), content);
    if (!kindPicture_.isNull())
        painter.drawPixmap(QRect(QPoint(kMargin, kMargin), LogicalSize(kindPicture_)), kindPicture_);

    QColor text = GetSkinColor(QStringLiteral("Form.FormContent"), palette().color(QPalette::WindowText), true);
    if (!Readable(text, content)) text = ContrastTextColor(content);
    // The title's blue is lightened on a dark skin so that it stays legible.
    const QColor titleColor = Readable(QColor(0, 51, 153), content) ? QColor(0, 51, 153) : QColor(130, 175, 255);
    const auto flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
    if (!title_.empty()) {
        painter.setFont(TitleFont());
        painter.setPen(titleColor);
        painter.drawText(titleRect_, flags, AnsiToQString(title_));
    }
    painter.setFont(font());
    painter.setPen(text);
    if (!message_.empty()) painter.drawText(messageRect_, flags, AnsiToQString(message_));
    if (expanded_ && !details_.empty()) painter.drawText(detailsRect_, flags, AnsiToQString(details_));

    if (separator_ >= 1) {
        const QColor bar = BarColor();
        painter.fillRect(QRect(0, separator_, width(), height() - separator_), bar);
        painter.setPen(GetSkinColor(QStringLiteral("BevelButtonColor"), palette().color(QPalette::Mid)));
        painter.drawLine(0, separator_, width() - 1, separator_);
        if (!details_.empty()) {
            DrawExpandButton(painter, expandButtonPos_.x(), expandButtonPos_.y());
            if (!detailsCaption_.empty()) {
                painter.setPen(ContrastTextColor(bar));
                painter.drawText(QRect(detailsCaptionPos_,
                                       QSize(expandRect_.right() - detailsCaptionPos_.x() + 1, fontMetrics().height())),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, AnsiToQString(detailsCaption_));
            }
        }
    }
}

void TZelMessageDlg::DrawExpandButton(QPainter& painter, int x, int y) const {
    if (const TZelSkin* skin = TZelSkinController::Instance().Skin()) {
        const auto* element = skin->Element("Common", expanded_ ? "ExpandButtonUp" : "ExpandButtonDown");
        if (element != nullptr && element->HasImage()) {
            element->Draw(painter, QPoint(x, y), expandState_);
            return;
        }
    }
    // Without a skin, or with one that draws no such button, the program's own pictures serve.
    const QPixmap& picture = expandPictures_[(expanded_ ? 0 : 3) + expandState_];
    if (!picture.isNull()) painter.drawPixmap(QRect(QPoint(x, y), QSize(kExpandSize, kExpandSize)), picture);
}

QString TZelMessageDlg::CopyText() const {
    const QString dashes = QString(kCopyLineWidth, u'-') + QStringLiteral("\r\n");
    QString result = dashes;
    auto add = [&](const QString& text) {
        if (!text.isEmpty()) result += WrapCopyText(text) + dashes;
    };
    add(windowTitle());
    add(AnsiToQString(title_));
    add(AnsiToQString(message_));
    add(AnsiToQString(details_));
    QString row;
    for (const QPushButton* button : buttons_) row += u'<' + button->text() + QStringLiteral(">  ");
    add(row.trimmed());
    return result;
}

void TZelMessageDlg::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier) != 0) {
        QGuiApplication::clipboard()->setText(CopyText());
        event->accept();
        return;
    }
    TZelForm::keyReleaseEvent(event);
}

void TZelMessageDlg::SetExpandState(int state) {
    if (expandState_ == state) return;
    expandState_ = state;
    update(expandRect_);
}

void TZelMessageDlg::mousePressEvent(QMouseEvent* event) {
    TZelForm::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && expandRect_.contains(event->position().toPoint())) SetExpandState(2);
}

void TZelMessageDlg::mouseMoveEvent(QMouseEvent* event) {
    TZelForm::mouseMoveEvent(event);
    if (expandRect_.contains(event->position().toPoint())) {
        if (expandState_ == 0) SetExpandState(1);
    } else {
        SetExpandState(0);
    }
}

void TZelMessageDlg::mouseReleaseEvent(QMouseEvent* event) {
    TZelForm::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && expandState_ == 2 && expandRect_.contains(event->position().toPoint())) {
        SetExpandState(0);
        SetExpanded(!expanded_);
    }
}

void TZelMessageDlg::leaveEvent(QEvent* event) {
    TZelForm::leaveEvent(event);
    if (expandState_ == 1) SetExpandState(0);
}

void TZelMessageDlg::changeEvent(QEvent* event) {
    TZelForm::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        UpdateLayout();
}

namespace {

TModalResult RunMessageDlg(std::string_view title, std::string_view messageText, TZelMessageDlgKind kind,
                           const std::function<void(TZelMessageDlg&)>& addButtons) {
    auto dialog = std::make_unique<TZelMessageDlg>(QApplication::activeWindow());
    dialog->SetTitle(title);
    dialog->SetMessageText(messageText);
    dialog->SetKind(kind);
    addButtons(*dialog);
    return dialog->exec();
}

} // namespace

TModalResult ShowMessageDlg(std::string_view title, std::string_view messageText, TZelMessageDlgKind kind,
                            const std::vector<TModalResult>& buttons) {
    return RunMessageDlg(title, messageText, kind, [&](TZelMessageDlg& dialog) {
        for (std::size_t i = 0; i < buttons.size(); ++i) dialog.AddButton(buttons[i], i == 0);
    });
}

TModalResult ShowCustomMessageDlg(std::string_view title, std::string_view messageText, TZelMessageDlgKind kind,
                                  const std::vector<std::string>& captions) {
    return RunMessageDlg(title, messageText, kind, [&](TZelMessageDlg& dialog) {
        for (std::size_t i = 0; i < captions.size(); ++i)
            dialog.AddCustomButton(100 + static_cast<TModalResult>(i), captions[i], i == 0);
    });
}
