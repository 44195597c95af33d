#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QTreeWidgetItem>

#include "tests/ui/skin_fixture.h"
#include "ui/zel_iconbutton.h"
#include "ui/zel_imagelist.h"
#include "ui/zel_panel.h"
#include "ui/zel_treelist.h"

namespace {

// What the widget itself paints, over a transparent background.
QColor PixelAt(QWidget& widget, QPoint at) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(at);
}

QIcon Solid(QColor color, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return QIcon(pixmap);
}

const char* const kSkins = R"([Blau]
Color.PanelButtonColor=#1F5FAE
Color.PanelColor=#FFFFFF
Form.FormContent.Color=#F4F6F9
[Grau]
Color.PanelButtonColor=#808080
[Leer]
Color.Other=#000000
)";

} // namespace

TEST(Panel, AButtonPanelTakesTheSkinColourAndFollowsASkinSwitch) {
    test::SkinFile skins(kSkins);
    TZelPanel panel;
    panel.resize(60, 30);
    panel.SetColor(QColor(10, 200, 10));
    panel.SetStyle(psButtonPanel);
    EXPECT_EQ(PixelAt(panel, {30, 15}), QColor(10, 200, 10)); // skins off: its own colour
    skins.Use("Blau");
    EXPECT_EQ(PixelAt(panel, {30, 15}), QColor(0x1F, 0x5F, 0xAE));
    skins.Use("Grau");
    EXPECT_EQ(panel.PaintColor(), QColor(0x80, 0x80, 0x80));
    skins.Use("Leer"); // a skin without that colour
    EXPECT_EQ(PixelAt(panel, {30, 15}), QColor(10, 200, 10));
    EXPECT_FALSE(panel.EraseBackground());
    panel.SetStyle(psDefault);
    EXPECT_FALSE(panel.EraseBackground()); // going back keeps the background unerased
}

TEST(Panel, ASimplePanelDrawsOneLinePerBevelEdgeAndItsChildrenStartInside) {
    TZelPanel panel;
    panel.resize(40, 30);
    panel.SetColor(Qt::white);
    panel.SetStyle(psSimple);
    panel.SetBevelEdges(TZelPanel::beLeft | TZelPanel::beBottom);
    auto* layout = new QHBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* child = new QWidget;
    layout->addWidget(child);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QImage image = panel.grab().toImage();
    const QColor white(Qt::white);
    EXPECT_NE(image.pixelColor(0, 10), white);
    EXPECT_NE(image.pixelColor(20, 29), white);
    EXPECT_EQ(image.pixelColor(1, 10), white);
    EXPECT_EQ(image.pixelColor(20, 28), white);
    EXPECT_EQ(image.pixelColor(20, 0), white);
    EXPECT_EQ(image.pixelColor(39, 10), white);
    EXPECT_EQ(child->geometry(), QRect(1, 0, 39, 29));
}

TEST(Panel, AnAutoHeightPanelFollowsItsWrappedCaption) {
    TZelPanel panel;
    panel.SetStyle(psColoredPanel);
    panel.SetBevelEdges(TZelPanel::beAll);
    panel.resize(120, 10);
    panel.show();
    panel.SetAutoAdjustHeight(true);
    const QString caption = "Verbinde mit dem Server und lade die Kontakte";
    panel.SetCaption(caption);
    const QFontMetrics metrics = panel.fontMetrics();
    const int lines = metrics.boundingRect(QRect(0, 0, 120 - 6, 1000), Qt::TextWordWrap, caption).height();
    EXPECT_GE(lines, 3 * metrics.height());
    EXPECT_EQ(panel.height(), lines + 6 + 2);
    panel.resize(2000, panel.height()); // wider: one line
    EXPECT_EQ(panel.height(), metrics.height() + 8);
    panel.SetCaption({});
    EXPECT_EQ(panel.height(), 0);
}

TEST(IconButton, TakesTheSizeOfItsListAndDrawsItsPictures) {
    TZelImageList list(QSize(16, 16));
    list.Add(Solid(Qt::red, 16));
    list.Add(Solid(Qt::blue, 16));
    TZelIconButton button;
    EXPECT_EQ(button.size(), QSize(32, 32));
    button.SetImages(&list);
    EXPECT_EQ(button.size(), QSize(16, 16));
    button.SetImageIndex(0);
    button.SetDownImageIndex(1);
    EXPECT_EQ(PixelAt(button, {8, 8}), QColor(Qt::red));
    button.SetImageIndex(7); // no such picture: the button's colour
    EXPECT_EQ(PixelAt(button, {8, 8}), button.palette().color(QPalette::Window));
}

TEST(IconButton, DraggingOutShowsTheNormalPictureAndReleasingOutsideDoesNotClick) {
    QWidget window;
    window.resize(200, 100);
    TZelImageList list(QSize(40, 20));
    list.Add(Solid(Qt::red, 40));
    list.Add(Solid(Qt::blue, 40));
    auto* button = new TZelIconButton(&window);
    button->SetImages(&list);
    button->SetImageIndex(0);
    button->SetDownImageIndex(1);
    button->move(10, 10);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(button->Pressed());
    EXPECT_EQ(PixelAt(*button, {20, 10}), QColor(Qt::blue));
    QTest::mouseMove(button, QPoint(20, 30));
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(PixelAt(*button, {20, 10}), QColor(Qt::red));
    QTest::mouseMove(button, QPoint(20, 10));
    EXPECT_TRUE(button->Pressed());
    QTest::mouseMove(button, QPoint(20, 30));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(clicks, 1);
}

TEST(IconButton, ALostListLeavesTheButtonWithoutPictures) {
    TZelIconButton button;
    {
        TZelImageList list(QSize(16, 16));
        list.Add(Solid(Qt::red, 16));
        button.SetImages(&list);
        button.SetImageIndex(0);
    }
    EXPECT_EQ(button.Images(), nullptr);
    EXPECT_EQ(button.size(), QSize(16, 16));
    EXPECT_EQ(PixelAt(button, {8, 8}).alpha(), 0); // nothing drawn
}

TEST(TreeList, NodePicturesSitSixPixelsIntoTheirArea) {
    EXPECT_EQ(TreeNodeImageRect(QRect(0, 0, 27, 22), QSize(16, 16)), QRect(6, 3, 16, 16));
    EXPECT_EQ(TreeNodeImageRect(QRect(10, 5, 30, 22), QSize(16, 16)), QRect(17, 8, 16, 16)); // centred in 19
    EXPECT_EQ(TreeNodeImageRect(QRect(-20, 0, 6, 4), QSize(16, 16)).left(), -24);            // toward zero

    TZelTreeList tree;
    tree.resize(300, 200);
    tree.setColumnCount(1);
    auto* item = new QTreeWidgetItem(&tree, QStringList{"Alle"});
    item->setIcon(0, Solid(QColor(200, 0, 200), 16));
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    const QRect cell = tree.visualItemRect(item);
    const QImage image = tree.viewport()->grab().toImage();
    int first = -1;
    for (int x = 0; x < image.width() && first < 0; ++x)
        if (image.pixelColor(x, cell.center().y()) == QColor(200, 0, 200)) first = x;
    EXPECT_EQ(first, cell.x() + 6);
}

TEST(Panel, APaintHandlerDrawsOverThePanel) {
    TZelPanel panel;
    panel.resize(40, 20);
    panel.SetEraseBackground(false);
    int resized = 0;
    QObject::connect(&panel, &TZelPanel::Painted, [&] { QPainter(&panel).fillRect(0, 0, 10, 20, Qt::blue); });
    QObject::connect(&panel, &TZelPanel::Resized, [&] { ++resized; });
    EXPECT_EQ(PixelAt(panel, {5, 10}), QColor(Qt::blue));
    EXPECT_EQ(PixelAt(panel, {30, 10}), panel.Color());
    panel.show();
    panel.resize(50, 20);
    EXPECT_GE(resized, 1);
}
