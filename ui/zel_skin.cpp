#include "ui/zel_skin.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

#include "foundation/zel_inifile.h"
#include "foundation/zel_utils.h"

namespace {

[[noreturn]] void Fail(std::string_view skin, std::string_view key, std::string_view what) {
    throw std::runtime_error("Skin " + std::string(skin) + ": " + std::string(key) + " " + std::string(what) + ".");
}

// "#RRGGBB" or "#AARRGGBB".
std::optional<QColor> ParseColor(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text.front() != '#') return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text.substr(1)) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    if (text.size() == 7) value |= 0xFF000000U;
    return QColor::fromRgba(value);
}

QImage ParseImage(std::string_view skin, std::string_view key, std::string_view base64) {
    const auto bytes = Base64DecodeStr(base64);
    QImage image =
        QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG");
    if (image.isNull()) Fail(skin, key, "is not a PNG picture");
    return image;
}

struct TRoleName {
    const char* Name;
    QPalette::ColorRole Role;
};

constexpr std::array<TRoleName, 20> kRoles = {{
    {"Window", QPalette::Window},
    {"WindowText", QPalette::WindowText},
    {"Base", QPalette::Base},
    {"AlternateBase", QPalette::AlternateBase},
    {"ToolTipBase", QPalette::ToolTipBase},
    {"ToolTipText", QPalette::ToolTipText},
    {"PlaceholderText", QPalette::PlaceholderText},
    {"Text", QPalette::Text},
    {"Button", QPalette::Button},
    {"ButtonText", QPalette::ButtonText},
    {"BrightText", QPalette::BrightText},
    {"Light", QPalette::Light},
    {"Midlight", QPalette::Midlight},
    {"Dark", QPalette::Dark},
    {"Mid", QPalette::Mid},
    {"Shadow", QPalette::Shadow},
    {"Highlight", QPalette::Highlight},
    {"HighlightedText", QPalette::HighlightedText},
    {"Link", QPalette::Link},
    {"LinkVisited", QPalette::LinkVisited},
}};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TZelSkinElement

QSize TZelSkinElement::Size() const {
    if (Image.isNull()) return {};
    return {Image.width(), Image.height() / std::max(States, 1)};
}

QPixmap TZelSkinElement::StatePixmap(int state, qreal devicePixelRatio) const {
    if (Image.isNull()) return {};
    const int states = std::max(States, 1);
    state = std::clamp(state, 0, states - 1);
    const bool sharp = devicePixelRatio > 1.0 && !Image2x.isNull();
    const QImage& source = sharp ? Image2x : Image;
    const int height = source.height() / states;
    QPixmap pixmap = QPixmap::fromImage(source.copy(0, state * height, source.width(), height));
    pixmap.setDevicePixelRatio(sharp ? 2.0 : 1.0);
    return pixmap;
}

void TZelSkinElement::Draw(QPainter& painter, QPoint position, int state) const {
    Draw(painter, QRect(position, Size()), state);
}

void TZelSkinElement::Draw(QPainter& painter, const QRect& target, int state) const {
    if (Image.isNull() || target.isEmpty()) return;
    const QPixmap pixmap =
        StatePixmap(state, painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0);
    const QPainter::RenderHints hints = painter.renderHints();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap);
    painter.setRenderHints(hints);
}

// ---------------------------------------------------------------------------------------------------------------
// TZelSkin

std::vector<std::string> TZelSkin::ListSkinNames(const std::filesystem::path& fileName) {
    if (!std::filesystem::is_regular_file(fileName))
        throw std::runtime_error("Skin file not found: " + fileName.string());
    // The ini layer keeps the sections in file order but offers no list of them, so the headers are read here and
    // kept when the ini layer has a section of that name (a header without keys is none).
    const TZelIniFile ini(fileName);
    std::vector<std::string> names;
    TStringList lines;
    SplitString(LoadFileToString(fileName), "\n", lines, false, false);
    for (auto& line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 2 || line.front() != '[' || line.back() != ']') continue;
        auto name = line.substr(1, line.size() - 2);
        const bool known =
            std::any_of(names.begin(), names.end(), [&](const auto& n) { return AnsiSameText(n, name); });
        if (!known && ini.GetSection(name) != nullptr) names.push_back(std::move(name));
    }
    return names;
}

TZelSkin TZelSkin::LoadFromFile(const std::filesystem::path& fileName, std::string_view skinName) {
    if (!std::filesystem::is_regular_file(fileName))
        throw std::runtime_error("Skin file not found: " + fileName.string());
    const TZelIniFile ini(fileName);
    const auto* section = ini.GetSection(skinName);
    if (section == nullptr)
        throw std::runtime_error("Skin " + std::string(skinName) + " not found in " + fileName.string() + ".");
    TZelSkin skin;
    skin.name_ = skinName;
    for (const auto& item : *section) {
        const std::string& key = item.Key;
        TStringList parts;
        SplitString(key, ".", parts, true, false);
        auto color = [&] {
            const auto parsed = ParseColor(item.Value);
            if (!parsed) Fail(skinName, key, "is not a colour");
            return *parsed;
        };
        if (parts.size() == 2 && AnsiSameText(parts[0], "Color")) {
            skin.colors_[parts[1]] = color();
        } else if (parts.size() >= 2 && AnsiSameText(parts[0], "Palette")) {
            skin.palette_[key.substr(parts[0].size() + 1)] = color();
        } else if (parts.size() == 3) {
            auto& element = skin.groups_[parts[0]][parts[1]];
            const auto& property = parts[2];
            if (AnsiSameText(property, "Color")) {
                element.Color = color();
            } else if (AnsiSameText(property, "TextColor")) {
                element.TextColor = color();
            } else if (AnsiSameText(property, "Image")) {
                element.Image = ParseImage(skinName, key, item.Value);
            } else if (AnsiSameText(property, "Image@2x")) {
                element.Image2x = ParseImage(skinName, key, item.Value);
            } else if (AnsiSameText(property, "States")) {
                element.States = std::atoi(item.Value.c_str());
                if (element.States < 1 || element.States > 16) Fail(skinName, key, "is not a number of states");
            }
        }
    }
    for (const auto& [groupName, group] : skin.groups_) {
        for (const auto& [elementName, element] : group) {
            if (element.HasImage() && element.Image.height() % element.States != 0)
                Fail(skinName, groupName + "." + elementName, "has a picture that does not divide into its states");
        }
    }
    return skin;
}

const QColor* TZelSkin::Color(std::string_view name) const {
    const auto it = colors_.find(name);
    return it != colors_.end() ? &it->second : nullptr;
}

const TZelSkinElement* TZelSkin::Element(std::string_view group, std::string_view element) const {
    const auto groupIt = groups_.find(group);
    if (groupIt == groups_.end()) return nullptr;
    const auto it = groupIt->second.find(element);
    return it != groupIt->second.end() ? &it->second : nullptr;
}

QPalette TZelSkin::Palette(const QPalette& base) const {
    auto find = [&](std::string_view name) -> const QColor* {
        const auto it = palette_.find(name);
        return it != palette_.end() ? &it->second : nullptr;
    };
    QPalette palette = base;
    const QColor* window = find("Window");
    const QColor* button = find("Button");
    // The shades (light, dark, mid, ...) follow from the button colour unless the skin gives them.
    if (window != nullptr || button != nullptr) {
        palette = QPalette(button != nullptr ? *button : *window, window != nullptr ? *window : *button);
        for (const auto& role : {QPalette::ToolTipBase, QPalette::ToolTipText, QPalette::Link, QPalette::LinkVisited,
                                 QPalette::Highlight, QPalette::HighlightedText, QPalette::PlaceholderText}) {
            palette.setColor(role, base.color(role));
        }
    }
    for (const auto& [name, role] : kRoles) {
        if (const QColor* color = find(name)) {
            palette.setColor(QPalette::Active, role, *color);
            palette.setColor(QPalette::Inactive, role, *color);
            if (find(std::string("Disabled.") + name) == nullptr && role != QPalette::Text &&
                role != QPalette::WindowText && role != QPalette::ButtonText)
                palette.setColor(QPalette::Disabled, role, *color);
        }
        if (const QColor* color = find(std::string("Disabled.") + name))
            palette.setColor(QPalette::Disabled, role, *color);
    }
    return palette;
}

// ---------------------------------------------------------------------------------------------------------------
// TZelSkinController

TZelSkinController& TZelSkinController::Instance() {
    static TZelSkinController* controller = new TZelSkinController(); // NOLINT: lives as long as the application
    return *controller;
}

void TZelSkinController::LoadSkin(const std::filesystem::path& fileName, std::string_view skinName) {
    SetSkin(TZelSkin::LoadFromFile(fileName, skinName));
}

void TZelSkinController::RememberNativeLook() {
    if (nativeStyle_) return;
    nativeStyle_ = QApplication::style()->name();
    nativePalette_ = QApplication::palette();
}

void TZelSkinController::SetSkin(TZelSkin skin) {
    RememberNativeLook();
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    skin_ = std::move(skin);
    QApplication::setPalette(skin_->Palette(QApplication::style()->standardPalette()));
    Q_EMIT SkinChanged();
}

void TZelSkinController::SetSkinsOff() {
    if (!skin_) return;
    skin_.reset();
    if (QApplication::style()->name().compare(*nativeStyle_, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(*nativeStyle_));
    QApplication::setPalette(*nativePalette_);
    Q_EMIT SkinChanged();
}
