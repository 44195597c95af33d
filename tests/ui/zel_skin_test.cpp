#include "ui/zel_skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include "foundation/zel_utils.h"
#include "tests/jobbase/lang_fixtures.h"
#include "tests/support/test_support.h"
#include "ui/zel_vclutils.h"

namespace {

std::string PngBase64(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Base64EncodeStr(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Three states of 4 x 4 pixels, red, green and blue from the top.
QImage StateStrip(int scale) {
    QImage image(4 * scale, 12 * scale, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 4 * scale, 4 * scale, Qt::red);
    painter.fillRect(0, 4 * scale, 4 * scale, 4 * scale, Qt::green);
    painter.fillRect(0, 8 * scale, 4 * scale, 4 * scale, Qt::blue);
    return image;
}

class SkinTest : public ::testing::Test {
protected:
    void TearDown() override { TZelSkinController::Instance().SetSkinsOff(); }

    std::filesystem::path WriteSkins(const std::string& extra = {}) {
        auto path = dir / "Test.skinres";
        fixtures::WriteFile(path,
                            "[Light]\r\nColor.PanelColor=#102030\r\nForm.FormContent.Color=#FAFAFA\r\n"
                            "Form.FormContent.TextColor=#111111\r\nPalette.Window=#EEEEEE\r\n"
                            "Palette.Highlight=#336699\r\nCommon.ExpandButtonUp.Image=" +
                                PngBase64(StateStrip(1)) + "\r\nCommon.ExpandButtonUp.Image@2x=" +
                                PngBase64(StateStrip(2)) + "\r\nCommon.ExpandButtonUp.States=3\r\n" + extra +
                                "\r\n[Empty]\r\n[Dark]\r\nColor.PanelColor=#000000\r\n");
        return path;
    }

    test::TempDir dir;
};

TEST_F(SkinTest, ColoursByNameFallBackToTheDefault) {
    const QColor fallback(1, 2, 3);
    EXPECT_EQ(GetSkinColor("PanelColor", fallback), fallback); // skins off

    TZelSkinController::Instance().LoadSkin(WriteSkins(), "Light");
    EXPECT_EQ(GetSkinColor("PanelColor", fallback), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(GetSkinColor("panelcolor", fallback), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(GetSkinColor("Form.FormContent", fallback), QColor(0xFA, 0xFA, 0xFA));
    EXPECT_EQ(GetSkinColor("Form.FormContent", fallback, true), QColor(0x11, 0x11, 0x11));
    EXPECT_EQ(GetSkinColor("Common.ExpandButtonUp", fallback), fallback);  // an element without a colour
    EXPECT_EQ(GetSkinColor("Form.FormContent.Color", fallback), fallback); // three parts
    EXPECT_EQ(GetSkinColor("ContainerBorderColor", fallback), fallback);
    EXPECT_EQ(GetSkinColor("", fallback), fallback);
}

TEST_F(SkinTest, ASkinIsAPaletteOverFusionAndOffRestoresTheNativeLook) {
    const QString nativeStyle = QApplication::style()->name();
    const QColor nativeWindow = QApplication::palette().color(QPalette::Window);
    int changes = 0;
    const auto connection =
        QObject::connect(&TZelSkinController::Instance(), &TZelSkinController::SkinChanged, [&] { ++changes; });

    TZelSkinController::Instance().LoadSkin(WriteSkins(), "Light");
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(0x33, 0x66, 0x99));
    QWidget widget;
    EXPECT_EQ(widget.palette().color(QPalette::Window), QColor(0xEE, 0xEE, 0xEE));

    TZelSkinController::Instance().SetSkinsOff();
    EXPECT_FALSE(TZelSkinController::Instance().UseSkins());
    EXPECT_EQ(QApplication::style()->name(), nativeStyle);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), nativeWindow);
    EXPECT_EQ(changes, 2);
    QObject::disconnect(connection);
}

TEST_F(SkinTest, ElementsGiveTheirStatesSharpOnScaledScreens) {
    const auto skin = TZelSkin::LoadFromFile(WriteSkins(), "Light");
    const TZelSkinElement* element = skin.Element("common", "expandbuttonup");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Size(), QSize(4, 4));
    EXPECT_EQ(element->StatePixmap(1, 1.0).toImage().pixelColor(1, 1), QColor(Qt::green));
    const QPixmap sharp = element->StatePixmap(2, 2.0);
    EXPECT_EQ(sharp.size(), QSize(8, 8));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    EXPECT_EQ(sharp.toImage().pixelColor(7, 7), QColor(Qt::blue));
    EXPECT_EQ(element->StatePixmap(9, 1.0).toImage().pixelColor(0, 0), QColor(Qt::blue)); // clamped
    EXPECT_EQ(skin.Element("Common", "ExpandButtonDown"), nullptr);
    EXPECT_EQ(skin.Element("Bars", "VolandrixLogo"), nullptr);
}

TEST_F(SkinTest, SkinNamesAreListedInFileOrderAndBrokenSkinsAreRefusedWhole) {
    EXPECT_EQ(TZelSkin::ListSkinNames(WriteSkins()), (std::vector<std::string>{"Light", "Dark"}));
    EXPECT_THROW(TZelSkin::ListSkinNames(dir / "missing.skinres"), std::runtime_error);

    TZelSkinController::Instance().LoadSkin(WriteSkins(), "Light");
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"bad colour", "Color.ContainerBorderColor=blue"},
        {"bad picture", "Bars.VolandrixLogo.Image=SGVsbG8="},
        {"states do not divide", "Common.ExpandButtonUp.States=5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(TZelSkinController::Instance().LoadSkin(WriteSkins(c.line), "Light"), std::runtime_error);
        EXPECT_EQ(GetSkinColor("PanelColor", Qt::white), QColor(0x10, 0x20, 0x30));
    }
    EXPECT_THROW(TZelSkinController::Instance().LoadSkin(WriteSkins(), "Missing"), std::runtime_error);
}

} // namespace
