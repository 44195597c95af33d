#pragma once

// The registry of translatable properties: which texts of a Qt object a language file reaches, and under which
// names. A language key is a class name, "." and a path: the objectName of a named object of the window (at any
// depth of the widget tree, but not inside a nested window or frame, which are translated under their own class),
// then property names joined by ".", a string-list line or collection item as "[n]". For example
//
//   TZelMain.Caption                                   the window title
//   TZelMain.cxButtonTestConnection.Caption            a button's text
//   TZelMain.cxButtonTestConnection.Hint               its tool tip
//   TZelMain.cxComboBoxProtocolKind.Properties.Items[1] the second entry of a combo box
//   TZelMain.cxTLContactGroups.Bands[0].Caption.Text   the first column header of a tree
//
// The built-in handlers cover Qt's widgets:
//   QWidget          Caption (the window title of a window, the tab text of a page of a QTabWidget), Hint
//   QAbstractButton  Caption            QLabel     Caption        QGroupBox  Caption
//   QLineEdit        Text, TextHint     QComboBox  Items[n], Properties.Items[n]
//   QAction          Caption, Hint      QMenu      Caption
//   QTreeWidget      Columns[n].Caption.Text, Bands[n].Caption.Text (both the header of column n)
//   QListWidget      Items[n]           QTabWidget Tabs[n] (the tab texts, for pages without a name)
// A class of our own registers more (RegisterLangProperties); every handler of the object's class and of its base
// classes runs, base classes first.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

class QMetaObject;
class QObject;
class TZelLang;

// One object being translated, at one path below the window's key.
class TZelLangWalk {
public:
    using TClassList = std::vector<std::string>;

    TZelLangWalk(const TZelLang& lang, const TClassList& classes, std::string path)
        : lang_(lang), classes_(classes), path_(std::move(path)) {}

    [[nodiscard]] const std::string& Path() const { return path_; }
    // Whether some class of the list has a key that begins with this path followed by "." and name (name empty:
    // the path itself).
    [[nodiscard]] bool HasKeys(std::string_view name = {}) const;
    // The first non-empty text of path.name over the class list; empty when none.
    [[nodiscard]] std::string FindText(std::string_view name) const;

    // A text property: set is called with the language's text when there is a non-empty one.
    void Text(std::string_view name, const std::function<void(const QString&)>& set) const;
    // A string list: lines 0, 1, ... take their texts up to the first line without one or the end of the list.
    void Lines(std::string_view name, int count, const std::function<void(int, const QString&)>& set) const;
    // A collection: items 0, 1, ... are walked while the language has keys for name[n] and items remain.
    void Items(std::string_view name, int count, const std::function<void(int, const TZelLangWalk&)>& walk) const;
    // A nested object (a property holding further properties): walked when the language has keys for it.
    void Object(std::string_view name, const std::function<void(const TZelLangWalk&)>& walk) const;

private:
    [[nodiscard]] std::string Join(std::string_view name) const;

    const TZelLang& lang_;
    const TClassList& classes_;
    std::string path_;
};

using TZelLangHandler = std::function<void(QObject& object, const TZelLangWalk& walk)>;

// Adds a handler for objects of a class and its descendants. Main thread, before the first translation.
void RegisterLangProperties(const QMetaObject& cls, TZelLangHandler handler);

// Runs every handler that applies to object, base classes first. Used by the translation walk.
void TranslateLangProperties(QObject& object, const TZelLangWalk& walk);
