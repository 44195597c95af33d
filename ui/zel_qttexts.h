#pragma once

// Qt's own texts in the language in force: the context menu of text boxes and the key names in the shortcuts that
// Qt writes itself (a text box's menu shows "Strg+Z"). Each text is looked up when Qt asks for it, so a language
// switch shows in every menu built afterwards. The keys begin with "TZelData.Qt"; key names come from the shortcut
// texts ("TZelData.SmkcCtrl", ...).

#include <QTranslator>

class TZelQtTexts : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    [[nodiscard]] bool isEmpty() const override { return false; }
    [[nodiscard]] QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                                    int n = -1) const override;
};

// Installs one TZelQtTexts for the application; once is enough, later calls do nothing.
void InstallQtTexts();
