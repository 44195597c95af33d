// The part of the language object that reaches windows: translating them from "ClassProperties" and applying a
// language to every open window and to the process-wide formats.

#include <QAction>
#include <QApplication>
#include <QMetaObject>
#include <QWidget>
#include <algorithm>

#include "foundation/ansi.h"
#include "jobbase/zel_lang.h"
#include "ui/zel_baritem.h"
#include "ui/zel_langregistry.h"
#include "ui/zel_shortcuttext.h"

namespace {

// Qt's own classes end a class list: what lies above our first class is the library's.
bool IsLibraryClass(const QMetaObject* meta) {
    const char* name = meta->className();
    return name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z';
}

bool IsFrame(const QWidget& widget) {
    return widget.metaObject()->indexOfClassInfo("ZelLangFrame") >= 0;
}

// A window or frame of our own is translated under its own class; a window of Qt's own (a menu, a popup) belongs
// to the window that holds it.
bool IsTranslationRoot(const QObject& object) {
    const auto* widget = qobject_cast<const QWidget*>(&object);
    return widget != nullptr && !IsLibraryClass(widget->metaObject()) && (widget->isWindow() || IsFrame(*widget));
}

std::string ObjectKey(const QObject& object) {
    return Utf8ToAnsi(object.objectName().toStdString());
}

} // namespace

void TZelLang::TranslateForm(QWidget* form) {
    TranslateWidget(form);
}

void TZelLang::TranslateFrame(QWidget* frame) {
    TranslateWidget(frame);
}

void TZelLang::TranslateWidget(QWidget* widget) {
    if (widget == nullptr) return;
    if (translatedForms_ != nullptr) {
        if (std::find(translatedForms_->begin(), translatedForms_->end(), widget) != translatedForms_->end()) return;
        translatedForms_->push_back(widget);
    }
    if (ClassProperties().IsEmpty()) return;
    TZelLangWalk::TClassList classes;
    for (const QMetaObject* meta = widget->metaObject(); meta != nullptr && !IsLibraryClass(meta);
         meta = meta->superClass()) {
        std::string name = meta->className();
        if (HasClassProperties(name + ".")) classes.push_back(std::move(name));
    }
    if (classes.empty()) return;

    TranslateLangProperties(*widget, TZelLangWalk(*this, classes, {}));
    // Every named object below the window is reached by its own name, whatever widget contains it on screen, as a
    // designer lays windows out; an object without a name is not translated, but what lies below it is.
    const std::function<void(QObject&)> walkChildren = [&](QObject& parent) {
        for (QObject* child : parent.children()) {
            if (IsTranslationRoot(*child)) {
                TranslateWidget(static_cast<QWidget*>(child));
                continue;
            }
            const QString name = child->objectName();
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
                const TZelLangWalk walk(*this, classes, ObjectKey(*child));
                if (walk.HasKeys()) TranslateLangProperties(*child, walk);
            }
            walkChildren(*child);
        }
    };
    walkChildren(*widget);
}

void TZelLang::Apply() {
    std::vector<const QWidget*> translated;
    translatedForms_ = &translated;
    try {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (IsTranslationRoot(*window)) TranslateForm(window);
        }
    } catch (...) {
        translatedForms_ = nullptr;
        throw;
    }
    translatedForms_ = nullptr;

    // Shortcut texts carry key names of the language, also in menus whose captions the language leaves alone. A bar
    // button keeps its shortcut away from Qt's action, so it writes its own text.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QAction* action : window->findChildren<QAction*>()) {
            if (auto* button = qobject_cast<TdxBarButtonEx*>(action)) {
                button->SetCaption(button->Caption());
            } else if (!action->shortcut().isEmpty()) {
                SetActionCaption(action, ActionCaption(action));
            }
        }
    }

    for (const auto& handler : std::vector(changedEvents_)) handler.second(*this);

    const TLocaleFormats own = FormatSettings();
    TLocaleFormats formats = GetLocaleFormats();
    formats.CurrencyString = own.CurrencyString;
    formats.CurrencyFormat = own.CurrencyFormat;
    formats.NegCurrFormat = own.NegCurrFormat;
    formats.ThousandSeparator = own.ThousandSeparator;
    formats.DecimalSeparator = own.DecimalSeparator;
    formats.CurrencyDecimals = own.CurrencyDecimals;
    formats.DateSeparator = own.DateSeparator;
    formats.ShortDateFormat = own.ShortDateFormat;
    formats.LongDateFormat = own.LongDateFormat;
    formats.TimeSeparator = own.TimeSeparator;
    formats.TimeAMString = own.TimeAMString;
    formats.TimePMString = own.TimePMString;
    formats.ShortTimeFormat = own.ShortTimeFormat;
    formats.LongTimeFormat = own.LongTimeFormat;
    formats.ShortMonthNames = own.ShortMonthNames;
    formats.LongMonthNames = own.LongMonthNames;
    formats.ShortDayNames = own.ShortDayNames;
    formats.LongDayNames = own.LongDayNames;
    SetLocaleFormats(formats);
}
