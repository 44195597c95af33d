#pragma once

// One loaded language: its header, its locale formats, its texts and the texts of its windows. Every text that the
// program shows is written in German where it is used and looked up here by key, in the main thread and in worker
// threads alike, so this header and its implementation use no widget. Translating windows (TranslateForm,
// TranslateFrame, Apply) is declared here with the language object it belongs to, but lives in the widget target
// (zel_langforms.cpp); a job never calls it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/zel_utils.h"
#include "jobbase/zel_png.h"

class QWidget;
class TZelLangIniFile;

// The error of the language system. The message is English, as every exception's.
class EZelLangException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The five texts of the section "Global".
struct TZelLangGlobal {
    std::string Language; // the display name, caption of the language's menu entry
    std::string Version;  // format version; a file is read only when it is exactly "1.0"
    std::string Author;
    std::string Company;
    std::string Locale; // for example "de_DE"; chooses the language at start-up

    friend bool operator==(const TZelLangGlobal&, const TZelLangGlobal&) = default;
};

// One key of "Strings" or "ClassProperties".
struct TZelLangItem {
    std::string Name;
    std::string Value;
};

// Items kept in ascending order of their names under the one collation (letter case ignored), so that a key is
// found by binary search and the keys that begin with a prefix lie together.
class TZelLangList {
public:
    struct TFindResult {
        const TZelLangItem* Item = nullptr; // nullptr when the name is not there
        std::int32_t Position = 0;          // the item's position, or where the name would be inserted
    };

    [[nodiscard]] TFindResult Find(std::string_view name) const;
    // Replaces the value of a present item, else inserts a new item at its place; returns the position.
    std::int32_t SetValue(std::string_view name, std::string_view value);
    // Whether some name equals prefix or begins with it, letter case ignored.
    [[nodiscard]] bool HasPrefix(std::string_view prefix) const;

    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    [[nodiscard]] const TZelLangItem& GetItem(std::int32_t index) const { return items_.at(index); }
    [[nodiscard]] bool IsEmpty() const { return items_.empty(); }
    void Clear() { items_.clear(); }

private:
    std::vector<TZelLangItem> items_;
};

// The header of one language file: what the language menu shows. Reading a header reads "Global" and "Icon" only.
class TZelLangBase {
public:
    TZelLangBase() = default;
    virtual ~TZelLangBase() = default;
    TZelLangBase(const TZelLangBase&) = delete;
    TZelLangBase& operator=(const TZelLangBase&) = delete;

    // The full path of the loaded file; empty when cleared.
    [[nodiscard]] const std::filesystem::path& FileName() const { return fileName_; }
    [[nodiscard]] const TZelLangGlobal& Global() const { return global_; }
    // The glyph of the language's menu entry; empty when the file has none.
    [[nodiscard]] const TZelPngImage& Icon() const { return icon_; }

    // The cleared state: no file, empty texts, Version "1.0", no picture.
    virtual void Clear();
    // Reads the file unless it is the one loaded (the same path, letter case counting). A file whose "Version" is
    // not exactly "1.0" or that does not exist throws EZelLangException "Unknown file version."; a picture that is
    // not a PNG throws EZelPngError; a file that cannot be read throws the file layer's error. In every failing
    // case the object stays as it was: a language is taken whole or not at all.
    void LoadFromFile(const std::filesystem::path& fileName);
    virtual void LoadFromIni(TZelLangIniFile& ini);
    virtual void SaveToIni(TZelLangIniFile& ini) const;
    // Clears, then copies the "Global" texts; the file name and the picture are not copied. nullptr only clears.
    virtual void Assign(const TZelLangBase* source);

protected:
    // Reads fileName into a fresh object of the same kind and, when that succeeded, takes it over whole.
    virtual void LoadWhole(const std::filesystem::path& fileName, TZelLangIniFile& ini);
    // Moves the header of other into this object, leaving other empty.
    void TakeHeader(TZelLangBase& other) noexcept;
    void SetFileName(const std::filesystem::path& fileName) { fileName_ = fileName; }

private:
    std::filesystem::path fileName_;
    TZelLangGlobal global_{.Version = "1.0"};
    TZelPngImage icon_;
};

// The one language of the process.
class TZelLang : public TZelLangBase {
public:
    using TChangedEvent = std::function<void(TZelLang&)>;

    TZelLang();
    ~TZelLang() override;

    // The lock guards the texts and the formats that workers read. GetString, FormatSettings and every change take
    // it themselves; Lock and Unlock are for a caller that reads several things at once.
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }

    // The language's locale formats: those of the section "Locales", over the user's default formats for what the
    // file does not hold (currency format, currency decimals, list separator, two-digit-year window). A copy, made
    // under the lock.
    [[nodiscard]] TLocaleFormats FormatSettings() const;
    // Main thread only, like everything that reads the class properties.
    [[nodiscard]] const TZelLangList& Strings() const { return strings_; }
    [[nodiscard]] const TZelLangList& ClassProperties() const { return classProperties_; }

    // LoadFromFile reads the file into a fresh object and takes it over under the lock, so a lookup in another
    // thread sees the old or the new language, never a half-loaded one, and never waits for the disk.
    void Clear() override;
    void LoadFromIni(TZelLangIniFile& ini) override;
    void SaveToIni(TZelLangIniFile& ini) const override;
    // Clears, then copies the "Global" texts, the formats of "Locales" and both lists; a source that is not a
    // TZelLang copies the header only.
    void Assign(const TZelLangBase* source) override;

    // Under the lock: the value of key in "Strings" when it is there and not empty, else defaultText.
    [[nodiscard]] std::string GetString(std::string_view key, std::string_view defaultText) const;
    // The value of key in "ClassProperties", empty when absent. Main thread only.
    [[nodiscard]] std::string GetClassProperty(std::string_view key) const;
    // Whether a key of "ClassProperties" equals prefix or begins with it. Main thread only.
    [[nodiscard]] bool HasClassProperties(std::string_view prefix) const { return classProperties_.HasPrefix(prefix); }

    // Handlers that Apply calls, in the order added, with the language; the returned id removes one again.
    std::int32_t AddChangedEvent(TChangedEvent handler);
    void RemoveChangedEvent(std::int32_t id);

    // Widget target only. Overwrites the texts of a window (a top-level widget) or a frame (a widget whose class
    // carries Q_CLASSINFO("ZelLangFrame", "true")) from "ClassProperties", by its class list: the class names of
    // its meta-object chain, most derived first, up to the first of Qt's own classes, each only when some key
    // begins with it. So a class without Q_OBJECT is invisible here, and a base-class constructor, which sees only
    // its own class and its own children, is the wrong place to call it: call it at the end of the most derived
    // constructor, or from a base class on QEvent::Polish, which arrives after construction and before the first
    // show. Menus and actions are reached when the window is their parent. During Apply each window and frame is
    // translated once.
    void TranslateForm(QWidget* form);
    void TranslateFrame(QWidget* frame);
    // Re-translates every top-level window, calls the changed handlers and makes this language's formats the
    // process-wide ones (SetLocaleFormats).
    void Apply();

protected:
    void LoadWhole(const std::filesystem::path& fileName, TZelLangIniFile& ini) override;

private:
    void TakeContent(TZelLang& other) noexcept;
    void TranslateWidget(QWidget* widget);

    mutable std::recursive_mutex mutex_;
    TLocaleFormats formats_;
    TZelLangList strings_;
    TZelLangList classProperties_;
    std::vector<std::pair<std::int32_t, TChangedEvent>> changedEvents_;
    std::int32_t nextEventId_ = 1;
    // The windows and frames already translated during one Apply; nullptr otherwise.
    std::vector<const QWidget*>* translatedForms_ = nullptr;
};

// The language object of the process. The data module owns it and sets this pointer before any worker starts and
// clears it after the last has ended, so reading it needs no lock.
extern TZelLang* ZelLang;

// The text of key in the language in force, or defaultText (also while no language object exists). Any thread.
std::string ZelLangText(std::string_view key, std::string_view defaultText);

// Loads the language file of locale from dir (files matching mask) into lang: the first file of exactly that
// locale, else the first "de_DE" one. False, reading nothing, when lang already holds that locale or no file fits.
// Errors of the load reach the caller.
bool ZelLangSelectLocale(const std::filesystem::path& dir, std::string_view mask, std::string_view locale,
                         TZelLang& lang);

// The headers of the language files of a folder, for the language menu.
class TZelLangEnumerator {
public:
    // One header per file of dir matching mask, in the order the file system lists them. A file that cannot be
    // read still gives an entry, as the failed load left it (a refused version: empty caption, no file name).
    void Enumerate(const std::filesystem::path& dir, std::string_view mask);
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    [[nodiscard]] const TZelLangBase& GetItem(std::int32_t index) const { return *items_.at(index); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TZelLangBase>> items_;
};
