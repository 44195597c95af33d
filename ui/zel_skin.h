#pragma once

// Skins. A skin file ("*.skinres") is an ini file with one section per skin. Its keys:
//
//   Color.<Name>=#RRGGBB                    a named colour of the skin ("PanelColor", "BevelButtonColor", ...)
//   Palette.<Role>=#RRGGBB                  a role of the palette (Window, WindowText, Base, AlternateBase, Text,
//   Palette.Disabled.<Role>=#RRGGBB         Button, ButtonText, Highlight, HighlightedText, ToolTipBase, ...)
//   <Group>.<Element>.Color=#RRGGBB         the colour and the text colour of an element ("Form.FormContent")
//   <Group>.<Element>.TextColor=#RRGGBB
//   <Group>.<Element>.Image=<Base64 PNG>    an element's picture at its logical size, its states (normal, hot,
//   <Group>.<Element>.Image@2x=<Base64 PNG> pressed, ...) stacked from the top; the @2x picture has twice the
//   <Group>.<Element>.States=<n>            pixels and is drawn on screens scaled above 100 %
//
// A skin is applied as a palette over the Fusion style. Without a skin the platform's own style and palette stay.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QSize>

#include "foundation/ansi.h"

class QPainter;

class TZelSkinElement {
public:
    std::optional<QColor> Color;
    std::optional<QColor> TextColor;
    QImage Image;   // all states, stacked
    QImage Image2x; // the same at twice the pixels, or null
    int States = 1;

    [[nodiscard]] bool HasImage() const { return !Image.isNull(); }
    // The logical size of one state.
    [[nodiscard]] QSize Size() const;
    // One state (0 normal, 1 hot, 2 pressed; clamped to the states there are) as a pixmap for a device pixel
    // ratio, taken from the sharper picture where one exists.
    [[nodiscard]] QPixmap StatePixmap(int state, qreal devicePixelRatio) const;
    // Draws one state at its logical size with its top left at position, or stretched over target.
    void Draw(QPainter& painter, QPoint position, int state = 0) const;
    void Draw(QPainter& painter, const QRect& target, int state = 0) const;
};

class TZelSkin {
public:
    // The skin names of a file, in the file's order. Throws when the file cannot be read.
    static std::vector<std::string> ListSkinNames(const std::filesystem::path& fileName);
    // Throws std::runtime_error when the file cannot be read, holds no such skin, or a colour or picture of the
    // skin is malformed: a skin is taken whole or not at all.
    static TZelSkin LoadFromFile(const std::filesystem::path& fileName, std::string_view skinName);

    [[nodiscard]] const std::string& Name() const { return name_; }
    // A colour property by name; nullptr when the skin has none.
    [[nodiscard]] const QColor* Color(std::string_view name) const;
    // An element of a group; nullptr when either is missing.
    [[nodiscard]] const TZelSkinElement* Element(std::string_view group, std::string_view element) const;
    // The palette of the skin over base (roles the skin leaves out are derived from its window and button colours).
    [[nodiscard]] QPalette Palette(const QPalette& base) const;

private:
    std::string name_;
    std::map<std::string, QColor, AnsiTextLess> colors_;
    std::map<std::string, std::map<std::string, TZelSkinElement, AnsiTextLess>, AnsiTextLess> groups_;
    std::map<std::string, QColor, AnsiTextLess> palette_; // "Window", "Disabled.Text", ...
};

// Whether skins are on and which one. Main thread only. Widgets that paint with skin colours follow SkinChanged
// (a change of palette alone also reaches them as QEvent::PaletteChange).
class TZelSkinController : public QObject {
    Q_OBJECT
public:
    static TZelSkinController& Instance();

    [[nodiscard]] bool UseSkins() const { return skin_.has_value(); }
    // The skin in use; nullptr while skins are off.
    [[nodiscard]] const TZelSkin* Skin() const { return skin_ ? &*skin_ : nullptr; }

    // Loads the skin and switches skins on (the Fusion style with the skin's palette). Throws as
    // TZelSkin::LoadFromFile; then the skin in use stays.
    void LoadSkin(const std::filesystem::path& fileName, std::string_view skinName);
    void SetSkin(TZelSkin skin);
    // Skins off: back to the platform's own style and palette.
    void SetSkinsOff();

Q_SIGNALS:
    void SkinChanged();

private:
    TZelSkinController() = default;
    void RememberNativeLook();

    std::optional<TZelSkin> skin_;
    std::optional<QString> nativeStyle_;
    std::optional<QPalette> nativePalette_;
};
