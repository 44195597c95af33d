#include "jobbase/zel_lang.h"

#include <algorithm>
#include <compare>

#include "foundation/ansi.h"
#include "jobbase/zel_langinifile.h"

TZelLang* ZelLang = nullptr;

namespace {

constexpr std::string_view kGlobal = "Global";
constexpr std::string_view kIcon = "Icon";
constexpr std::string_view kLocales = "Locales";
constexpr std::string_view kStrings = "Strings";
constexpr std::string_view kClassProperties = "ClassProperties";

bool StartsWithText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AnsiSameText(text.substr(0, prefix.size()), prefix);
}

void ReadSection(const TZelLangIniFile& ini, std::string_view section, TZelLangList& list) {
    if (const auto* items = ini.GetSection(section)) {
        for (const auto& item : *items) list.SetValue(item.Key, item.Value);
    }
}

void WriteSection(TZelLangIniFile& ini, std::string_view section, const TZelLangList& list) {
    for (std::int32_t i = 0; i < list.Count(); ++i)
        ini.WriteString(section, list.GetItem(i).Name, list.GetItem(i).Value);
}

// The fields of the formats that the section "Locales" sets.
void CopyFileFormats(const TLocaleFormats& from, TLocaleFormats& to) {
    to.CurrencyString = from.CurrencyString;
    to.DateSeparator = from.DateSeparator;
    to.DecimalSeparator = from.DecimalSeparator;
    to.LongDateFormat = from.LongDateFormat;
    to.LongTimeFormat = from.LongTimeFormat;
    to.ShortDateFormat = from.ShortDateFormat;
    to.ShortTimeFormat = from.ShortTimeFormat;
    to.ThousandSeparator = from.ThousandSeparator;
    to.TimeAMString = from.TimeAMString;
    to.TimePMString = from.TimePMString;
    to.TimeSeparator = from.TimeSeparator;
    to.LongDayNames = from.LongDayNames;
    to.LongMonthNames = from.LongMonthNames;
    to.ShortDayNames = from.ShortDayNames;
    to.ShortMonthNames = from.ShortMonthNames;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TZelLangList

TZelLangList::TFindResult TZelLangList::Find(std::string_view name) const {
    const auto it = std::lower_bound(
        items_.begin(), items_.end(), name,
        [](const TZelLangItem& item, std::string_view key) { return std::is_lt(AnsiCompareText(item.Name, key)); });
    TFindResult result{.Position = static_cast<std::int32_t>(it - items_.begin())};
    if (it != items_.end() && std::is_eq(AnsiCompareText(it->Name, name))) result.Item = &*it;
    return result;
}

std::int32_t TZelLangList::SetValue(std::string_view name, std::string_view value) {
    const auto found = Find(name);
    if (found.Item != nullptr) {
        items_[static_cast<std::size_t>(found.Position)].Value = value;
    } else {
        items_.insert(items_.begin() + found.Position, TZelLangItem{std::string(name), std::string(value)});
    }
    return found.Position;
}

bool TZelLangList::HasPrefix(std::string_view prefix) const {
    const auto found = Find(prefix);
    if (found.Item != nullptr) return true;
    return found.Position < Count() && StartsWithText(GetItem(found.Position).Name, prefix);
}

// ---------------------------------------------------------------------------------------------------------------
// TZelLangBase

void TZelLangBase::Clear() {
    fileName_.clear();
    global_ = TZelLangGlobal{.Version = "1.0"};
    icon_.Clear();
}

void TZelLangBase::LoadFromFile(const std::filesystem::path& fileName) {
    if (fileName.native() == fileName_.native()) return;
    TZelLangIniFile ini(fileName);
    if (ini.ReadString(kGlobal, "Version", "") != "1.0") throw EZelLangException("Unknown file version.");
    LoadWhole(fileName, ini);
}

void TZelLangBase::LoadWhole(const std::filesystem::path& fileName, TZelLangIniFile& ini) {
    TZelLangBase fresh;
    fresh.LoadFromIni(ini);
    fresh.fileName_ = fileName;
    TakeHeader(fresh);
}

void TZelLangBase::TakeHeader(TZelLangBase& other) noexcept {
    fileName_ = std::move(other.fileName_);
    global_ = std::move(other.global_);
    icon_ = std::move(other.icon_);
}

void TZelLangBase::LoadFromIni(TZelLangIniFile& ini) {
    TZelLangGlobal global{
        .Language = ini.ReadString(kGlobal, "Language", ""),
        .Version = ini.ReadString(kGlobal, "Version", ""),
        .Author = ini.ReadString(kGlobal, "Author", ""),
        .Company = ini.ReadString(kGlobal, "Company", ""),
        .Locale = ini.ReadString(kGlobal, "Locale", ""),
    };
    TZelPngImage icon;
    if (const auto png = ini.ReadString(kIcon, "Png", ""); !png.empty()) icon.LoadFromBytes(Base64DecodeStr(png));
    global_ = std::move(global);
    icon_ = std::move(icon);
}

void TZelLangBase::SaveToIni(TZelLangIniFile& ini) const {
    ini.WriteString(kGlobal, "Language", global_.Language);
    ini.WriteString(kGlobal, "Version", global_.Version);
    ini.WriteString(kGlobal, "Author", global_.Author);
    ini.WriteString(kGlobal, "Company", global_.Company);
    ini.WriteString(kGlobal, "Locale", global_.Locale);
    ini.WriteString(kIcon, "Png", icon_.Empty() ? std::string() : Base64EncodeStr(icon_.Bytes(), false));
}

void TZelLangBase::Assign(const TZelLangBase* source) {
    Clear();
    if (source != nullptr) global_ = source->global_;
}

// ---------------------------------------------------------------------------------------------------------------
// TZelLang

TZelLang::TZelLang() {
    TZelLang::Clear();
}

TZelLang::~TZelLang() = default;

TLocaleFormats TZelLang::FormatSettings() const {
    const std::lock_guard lock(mutex_);
    return formats_;
}

void TZelLang::Clear() {
    const std::lock_guard lock(mutex_);
    TZelLangBase::Clear();
    // The cleared state has the user's own formats; this system's users work in German.
    formats_ = TLocaleFormats{};
    strings_.Clear();
    classProperties_.Clear();
}

void TZelLang::LoadWhole(const std::filesystem::path& fileName, TZelLangIniFile& ini) {
    TZelLang fresh;
    fresh.LoadFromIni(ini);
    fresh.SetFileName(fileName);
    const std::lock_guard lock(mutex_);
    TakeHeader(fresh);
    TakeContent(fresh);
}

void TZelLang::TakeContent(TZelLang& other) noexcept {
    formats_ = std::move(other.formats_);
    strings_ = std::move(other.strings_);
    classProperties_ = std::move(other.classProperties_);
}

void TZelLang::LoadFromIni(TZelLangIniFile& ini) {
    TZelLangBase::LoadFromIni(ini);
    TLocaleFormats formats = FormatSettings();
    formats.CurrencyString = ini.ReadString(kLocales, "CurrencyString", "");
    formats.DateSeparator = ini.ReadChar(kLocales, "DateSeparator", '.');
    formats.DecimalSeparator = ini.ReadChar(kLocales, "DecimalSeparator", ',');
    formats.LongDateFormat = ini.ReadString(kLocales, "LongDateFormat", "");
    formats.LongTimeFormat = ini.ReadString(kLocales, "LongTimeFormat", "");
    formats.ShortDateFormat = ini.ReadString(kLocales, "ShortDateFormat", "");
    formats.ShortTimeFormat = ini.ReadString(kLocales, "ShortTimeFormat", "");
    formats.ThousandSeparator = ini.ReadChar(kLocales, "ThousandSeparator", '.');
    formats.TimeAMString = ini.ReadString(kLocales, "TimeAMString", "");
    formats.TimePMString = ini.ReadString(kLocales, "TimePMString", "");
    formats.TimeSeparator = ini.ReadChar(kLocales, "TimeSeparator", ':');
    ini.ReadStrings(kLocales, "LongDayNames", formats.LongDayNames);
    ini.ReadStrings(kLocales, "LongMonthNames", formats.LongMonthNames);
    ini.ReadStrings(kLocales, "ShortDayNames", formats.ShortDayNames);
    ini.ReadStrings(kLocales, "ShortMonthNames", formats.ShortMonthNames);
    TZelLangList strings;
    TZelLangList classProperties;
    ReadSection(ini, kStrings, strings);
    ReadSection(ini, kClassProperties, classProperties);

    const std::lock_guard lock(mutex_);
    formats_ = std::move(formats);
    strings_ = std::move(strings);
    classProperties_ = std::move(classProperties);
}

void TZelLang::SaveToIni(TZelLangIniFile& ini) const {
    TZelLangBase::SaveToIni(ini);
    const std::lock_guard lock(mutex_);
    ini.WriteString(kLocales, "CurrencyString", formats_.CurrencyString);
    ini.WriteChar(kLocales, "DateSeparator", formats_.DateSeparator);
    ini.WriteChar(kLocales, "DecimalSeparator", formats_.DecimalSeparator);
    ini.WriteString(kLocales, "LongDateFormat", formats_.LongDateFormat);
    ini.WriteString(kLocales, "LongTimeFormat", formats_.LongTimeFormat);
    ini.WriteString(kLocales, "ShortDateFormat", formats_.ShortDateFormat);
    ini.WriteString(kLocales, "ShortTimeFormat", formats_.ShortTimeFormat);
    ini.WriteChar(kLocales, "ThousandSeparator", formats_.ThousandSeparator);
    ini.WriteString(kLocales, "TimeAMString", formats_.TimeAMString);
    ini.WriteString(kLocales, "TimePMString", formats_.TimePMString);
    ini.WriteChar(kLocales, "TimeSeparator", formats_.TimeSeparator);
    ini.WriteStrings(kLocales, "LongDayNames", formats_.LongDayNames);
    ini.WriteStrings(kLocales, "LongMonthNames", formats_.LongMonthNames);
    ini.WriteStrings(kLocales, "ShortDayNames", formats_.ShortDayNames);
    ini.WriteStrings(kLocales, "ShortMonthNames", formats_.ShortMonthNames);
    WriteSection(ini, kStrings, strings_);
    WriteSection(ini, kClassProperties, classProperties_);
}

void TZelLang::Assign(const TZelLangBase* source) {
    const auto* lang = dynamic_cast<const TZelLang*>(source);
    if (lang == this) return;
    TLocaleFormats formats;
    TZelLangList strings;
    TZelLangList classProperties;
    if (lang != nullptr) {
        const std::lock_guard lock(lang->mutex_);
        CopyFileFormats(lang->formats_, formats);
        strings = lang->strings_;
        classProperties = lang->classProperties_;
    }
    const std::lock_guard lock(mutex_);
    TZelLang::Clear();
    TZelLangBase::Assign(source);
    CopyFileFormats(formats, formats_);
    strings_ = std::move(strings);
    classProperties_ = std::move(classProperties);
}

std::string TZelLang::GetString(std::string_view key, std::string_view defaultText) const {
    const std::lock_guard lock(mutex_);
    const auto found = strings_.Find(key);
    return found.Item != nullptr && !found.Item->Value.empty() ? found.Item->Value : std::string(defaultText);
}

std::string TZelLang::GetClassProperty(std::string_view key) const {
    const auto found = classProperties_.Find(key);
    return found.Item != nullptr ? found.Item->Value : std::string();
}

std::int32_t TZelLang::AddChangedEvent(TChangedEvent handler) {
    const auto id = nextEventId_++;
    changedEvents_.emplace_back(id, std::move(handler));
    return id;
}

void TZelLang::RemoveChangedEvent(std::int32_t id) {
    std::erase_if(changedEvents_, [id](const auto& entry) { return entry.first == id; });
}

// ---------------------------------------------------------------------------------------------------------------
// Free functions

std::string ZelLangText(std::string_view key, std::string_view defaultText) {
    const TZelLang* lang = ZelLang;
    return lang != nullptr ? lang->GetString(key, defaultText) : std::string(defaultText);
}

bool ZelLangSelectLocale(const std::filesystem::path& dir, std::string_view mask, std::string_view locale,
                         TZelLang& lang) {
    if (lang.Global().Locale == locale) return false;
    TZelLangEnumerator languages;
    languages.Enumerate(dir, mask);
    for (const std::string_view wanted : {locale, std::string_view("de_DE")}) {
        for (std::int32_t i = 0; i < languages.Count(); ++i) {
            const auto& header = languages.GetItem(i);
            if (header.Global().Locale == wanted && !header.FileName().empty()) {
                lang.LoadFromFile(header.FileName());
                return true;
            }
        }
    }
    return false;
}

void TZelLangEnumerator::Enumerate(const std::filesystem::path& dir, std::string_view mask) {
    items_.clear();
    std::vector<std::filesystem::path> files;
    ListFiles(dir, mask, files);
    for (const auto& file : files) {
        auto header = std::make_unique<TZelLangBase>();
        try {
            header->LoadFromFile(file);
        } catch (const std::exception&) { // NOLINT(bugprone-empty-catch): a file that cannot be read is listed empty
        }
        items_.push_back(std::move(header));
    }
}
