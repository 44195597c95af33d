#include "ui/zel_vclutils.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "ui/zel_imagelist.h"
#include "ui/zel_skin.h"

void InitializeUIFonts() {
    QApplication::setStartDragDistance(15);
    QFont font = QApplication::font();
    const QStringList installed = QFontDatabase::families();
    for (const char* family : {"Segoe UI", "Tahoma", "MS Sans Serif"}) {
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive)) {
            font.setFamily(QLatin1String(family));
            font.setPointSize(9);
            break;
        }
    }
    QApplication::setFont(font);
    QApplication::setFont(font, "QMenu");
    QApplication::setFont(font, "QMenuBar");
    QToolTip::setFont(font);
}

QColor GetSkinColor(const QString& name, const QColor& defaultColor, bool textColor) {
    const TZelSkin* skin = TZelSkinController::Instance().Skin();
    if (skin == nullptr) return defaultColor;
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() == 1) {
        const QColor* color = skin->Color(parts[0].toStdString());
        return color != nullptr ? *color : defaultColor;
    }
    if (parts.size() == 2) {
        const TZelSkinElement* element = skin->Element(parts[0].toStdString(), parts[1].toStdString());
        if (element == nullptr) return defaultColor;
        const auto& color = textColor ? element->TextColor : element->Color;
        return color.value_or(defaultColor);
    }
    return defaultColor;
}

QColor ShadeColor(const QColor& color, int amount) {
    const QColor rgb = color.toRgb();
    const int mean = (rgb.red() + rgb.green() + rgb.blue()) / 3;
    auto shade = [&](int channel) {
        if (mean >= 128) return amount >= channel ? 0 : channel - amount;
        return channel + amount >= 255 ? 255 : channel + amount;
    };
    return QColor(shade(rgb.red()), shade(rgb.green()), shade(rgb.blue()), rgb.alpha());
}

void SuspendRedraw(QWidget* widget) {
    if (widget != nullptr && widget->isVisible()) widget->setUpdatesEnabled(false);
}

void ResumeRedraw(QWidget* widget, bool repaint) {
    if (widget == nullptr || !widget->isVisible()) return;
    widget->setUpdatesEnabled(true);
    if (!repaint) return;
    widget->update();
    for (QWidget* child : widget->findChildren<QWidget*>()) child->update();
}

namespace {

// The resource of a picture, the sharper one on scaled screens where it exists; empty when there is none.
QString PictureResource(const QString& name, qreal& ratio) {
    const QString base = QStringLiteral(":/pictures/") + name;
    const qreal screenRatio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    if (screenRatio > 1.0 && QFile::exists(base + QStringLiteral("@2x.png"))) {
        ratio = 2.0;
        return base + QStringLiteral("@2x.png");
    }
    ratio = 1.0;
    return QFile::exists(base + QStringLiteral(".png")) ? base + QStringLiteral(".png") : QString();
}

} // namespace

bool LoadPngFromResource(const QString& name, QImage& picture) {
    qreal ratio = 1.0;
    const QString resource = PictureResource(name, ratio);
    if (resource.isEmpty()) return false;
    QImage image;
    if (!image.load(resource, "PNG")) return false;
    image.setDevicePixelRatio(ratio);
    picture = image;
    return true;
}

bool LoadPngFromResource(const QString& name, QPixmap& picture) {
    QImage image;
    if (!LoadPngFromResource(name, image)) return false;
    picture = QPixmap::fromImage(image);
    return true;
}

bool ForceForegroundWindow(QWidget* window) {
    if (window == nullptr) return false;
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return window->isActiveWindow();
}

void FreeBarItemLinks(QMenu* menu, bool recursive) {
    if (menu == nullptr) return;
    const QList<QAction*> actions = menu->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        QAction* action = *it;
        if (QMenu* submenu = action->menu()) {
            if (recursive) FreeBarItemLinks(submenu, true);
            // A submenu owns its own action; deleting the menu removes both.
            if (submenu->parent() == menu) {
                delete submenu;
                continue;
            }
            menu->removeAction(action);
            continue;
        }
        delete action;
    }
}

void DrawHeaderImage(QPainter& painter, const QHeaderView& header, const QRect& rect, int logicalIndex, bool& done,
                     int imageIndex, const TZelImageList& images, int column) {
    if (logicalIndex != column) return;
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.rect = rect;
    option.section = logicalIndex;
    option.orientation = header.orientation();
    option.textAlignment = header.defaultAlignment();
    if (const auto* model = header.model()) {
        option.text = model->headerData(logicalIndex, header.orientation(), Qt::DisplayRole).toString();
        const auto alignment = model->headerData(logicalIndex, header.orientation(), Qt::TextAlignmentRole);
        if (alignment.isValid()) option.textAlignment = Qt::Alignment(alignment.toInt());
    }
    if (header.isSortIndicatorShown() && header.sortIndicatorSection() == logicalIndex) {
        option.sortIndicator = header.sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                 : QStyleOptionHeader::SortUp;
    }
    const int visual = header.visualIndex(logicalIndex);
    const int count = header.count();
    option.position = count == 1            ? QStyleOptionHeader::OnlyOneSection
                      : visual == 0         ? QStyleOptionHeader::Beginning
                      : visual == count - 1 ? QStyleOptionHeader::End
                                            : QStyleOptionHeader::Middle;
    painter.save();
    header.style()->drawControl(QStyle::CE_Header, &option, &painter, &header);
    painter.restore();
    const QPoint topLeft(rect.left() + (rect.width() - images.Width()) / 2,
                         rect.top() + (rect.height() - images.Height()) / 2);
    images.Draw(painter, topLeft, imageIndex);
    done = true;
}
