#include "ui/zel_langregistry.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaObject>
#include <QTabWidget>
#include <QTreeWidget>
#include <utility>

#include "jobbase/zel_lang.h"
#include "ui/zel_qstring.h"
#include "ui/zel_shortcuttext.h"

namespace {

// The tab widget that shows page as one of its pages, or nullptr.
QTabWidget* TabWidgetOfPage(QWidget& page) {
    for (QWidget* parent = page.parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(parent)) return tabs->indexOf(&page) >= 0 ? tabs : nullptr;
    }
    return nullptr;
}

void HeaderColumns(QTreeWidget& tree, const TZelLangWalk& walk, std::string_view collection) {
    walk.Items(collection, tree.columnCount(), [&](int column, const TZelLangWalk& item) {
        item.Object("Caption", [&](const TZelLangWalk& caption) {
            caption.Text("Text", [&](const QString& text) { tree.headerItem()->setText(column, text); });
        });
    });
}

std::vector<std::pair<const QMetaObject*, TZelLangHandler>>& Registry() {
    static std::vector<std::pair<const QMetaObject*, TZelLangHandler>> registry = [] {
        std::vector<std::pair<const QMetaObject*, TZelLangHandler>> builtIn;
        auto add = [&]<class T>(auto handler) {
            builtIn.emplace_back(&T::staticMetaObject, [handler](QObject& object, const TZelLangWalk& walk) {
                handler(static_cast<T&>(object), walk);
            });
        };
        add.operator()<QWidget>([](QWidget& widget, const TZelLangWalk& walk) {
            walk.Text("Caption", [&](const QString& text) {
                if (widget.isWindow()) {
                    widget.setWindowTitle(text);
                } else if (QTabWidget* tabs = TabWidgetOfPage(widget)) {
                    tabs->setTabText(tabs->indexOf(&widget), text);
                }
            });
            walk.Text("Hint", [&](const QString& text) { widget.setToolTip(text); });
        });
        add.operator()<QAbstractButton>([](QAbstractButton& button, const TZelLangWalk& walk) {
            walk.Text("Caption", [&](const QString& text) { button.setText(text); });
        });
        add.operator()<QLabel>([](QLabel& label, const TZelLangWalk& walk) {
            walk.Text("Caption", [&](const QString& text) { label.setText(text); });
        });
        add.operator()<QGroupBox>([](QGroupBox& box, const TZelLangWalk& walk) {
            walk.Text("Caption", [&](const QString& text) { box.setTitle(text); });
        });
        add.operator()<QLineEdit>([](QLineEdit& edit, const TZelLangWalk& walk) {
            walk.Text("Text", [&](const QString& text) { edit.setText(text); });
            walk.Text("TextHint", [&](const QString& text) { edit.setPlaceholderText(text); });
        });
        add.operator()<QComboBox>([](QComboBox& box, const TZelLangWalk& walk) {
            auto items = [&](const TZelLangWalk& owner) {
                owner.Lines("Items", box.count(), [&](int n, const QString& text) { box.setItemText(n, text); });
            };
            items(walk);
            walk.Object("Properties", items);
        });
        add.operator()<QAction>([](QAction& action, const TZelLangWalk& walk) {
            walk.Text("Caption", [&](const QString& text) { SetActionCaption(&action, text); });
            walk.Text("Hint", [&](const QString& text) { action.setToolTip(text); });
        });
        add.operator()<QMenu>([](QMenu& menu, const TZelLangWalk& walk) {
            walk.Text("Caption", [&](const QString& text) { menu.setTitle(text); });
        });
        add.operator()<QTreeWidget>([](QTreeWidget& tree, const TZelLangWalk& walk) {
            HeaderColumns(tree, walk, "Columns");
            HeaderColumns(tree, walk, "Bands");
        });
        add.operator()<QListWidget>([](QListWidget& list, const TZelLangWalk& walk) {
            walk.Lines("Items", list.count(), [&](int n, const QString& text) { list.item(n)->setText(text); });
        });
        add.operator()<QTabWidget>([](QTabWidget& tabs, const TZelLangWalk& walk) {
            walk.Lines("Tabs", tabs.count(), [&](int n, const QString& text) { tabs.setTabText(n, text); });
        });
        return builtIn;
    }();
    return registry;
}

} // namespace

bool TZelLangWalk::HasKeys(std::string_view name) const {
    const std::string path = Join(name);
    for (const auto& cls : classes_) {
        if (lang_.HasClassProperties(path.empty() ? cls + "." : cls + "." + path)) return true;
    }
    return false;
}

std::string TZelLangWalk::FindText(std::string_view name) const {
    const std::string path = Join(name);
    for (const auto& cls : classes_) {
        if (auto text = lang_.GetClassProperty(cls + "." + path); !text.empty()) return text;
    }
    return {};
}

std::string TZelLangWalk::Join(std::string_view name) const {
    if (name.empty()) return path_;
    if (path_.empty()) return std::string(name);
    return path_ + "." + std::string(name);
}

void TZelLangWalk::Text(std::string_view name, const std::function<void(const QString&)>& set) const {
    if (const auto text = FindText(name); !text.empty()) set(AnsiToQString(text));
}

void TZelLangWalk::Lines(std::string_view name, int count, const std::function<void(int, const QString&)>& set) const {
    for (int n = 0; n < count; ++n) {
        const auto text = FindText(std::string(name) + "[" + std::to_string(n) + "]");
        if (text.empty()) break;
        set(n, AnsiToQString(text));
    }
}

void TZelLangWalk::Items(std::string_view name, int count,
                         const std::function<void(int, const TZelLangWalk&)>& walk) const {
    for (int n = 0; n < count; ++n) {
        const std::string item = std::string(name) + "[" + std::to_string(n) + "]";
        if (!HasKeys(item)) break;
        walk(n, TZelLangWalk(lang_, classes_, Join(item)));
    }
}

void TZelLangWalk::Object(std::string_view name, const std::function<void(const TZelLangWalk&)>& walk) const {
    if (HasKeys(name)) walk(TZelLangWalk(lang_, classes_, Join(name)));
}

void RegisterLangProperties(const QMetaObject& cls, TZelLangHandler handler) {
    Registry().emplace_back(&cls, std::move(handler));
}

void TranslateLangProperties(QObject& object, const TZelLangWalk& walk) {
    std::vector<const QMetaObject*> chain;
    for (const QMetaObject* meta = object.metaObject(); meta != nullptr; meta = meta->superClass())
        chain.push_back(meta);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const auto& [cls, handler] : Registry()) {
            if (cls == *it) handler(object, walk);
        }
    }
}
