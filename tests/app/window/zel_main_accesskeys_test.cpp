// Alt with a letter reaches one control of what the user sees, in German as designed and in every language that
// ships: no two captions shown at the same time share an access key.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>

#include "app/window/zel_main.h"
#include "app/window/zel_tray.h"
#include "foundation/ansi.h"
#include "jobbase/zel_folders.h"
#include "tests/support/window_fixture.h"
#include "tests/ui/modal.h"
#include "ui/zel_messagedlg.h"
#include "ui/zel_pagecontrol.h"
#include "ui/zel_qstring.h"

namespace {

// The key that a caption gives Alt: the character after a single "&" ("&&" shows an ampersand), letter case
// ignored as Windows-1252 has it; 0 for none.
char AccessKey(const QString& caption) {
    const std::string text = QStringToAnsi(caption);
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return AnsiUpperChar(text[i + 1]);
        ++i;
    }
    return 0;
}

void AddMenuCaptions(const QList<QAction*>& actions, std::vector<QString>& captions) {
    for (const QAction* action : actions)
        if (action->isVisible() && !action->isSeparator()) captions.push_back(action->text());
}

// What a shown window offers Alt at this moment: the captions of its visible labels, buttons and group boxes, the
// visible tabs of its page controls and the entries of its menu bar. Pages behind other tabs are not visible.
std::vector<QString> ShownCaptions(const QWidget& window) {
    std::vector<QString> captions;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != &window) continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            captions.push_back(label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            captions.push_back(button->text());
        } else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
            captions.push_back(box->title());
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i)) captions.push_back(tabs->tabText(i));
        } else if (const auto* bar = qobject_cast<const QMenuBar*>(widget)) {
            AddMenuCaptions(bar->actions(), captions);
        }
    }
    return captions;
}

// Each access key that more than one caption gives, with those captions.
std::vector<std::string> SharedKeys(const std::vector<QString>& captions) {
    std::map<char, std::vector<std::string>> byKey;
    for (const QString& caption : captions)
        if (const char key = AccessKey(caption); key != 0) byKey[key].push_back(caption.toStdString());
    std::vector<std::string> shared;
    for (const auto& [key, sharing] : byKey) {
        if (sharing.size() < 2) continue;
        std::string line = std::string("Alt+") + key + ":";
        for (const std::string& caption : sharing) line += " \"" + caption + "\"";
        shared.push_back(line);
    }
    return shared;
}

class AccessKeyTest : public test::MainWindowFixture {
protected:
    void SetUp() override { MakeData(); }

    // Every page that the window shows in its present mode, one after the other as the user would pick them.
    void CheckEveryPage(const char* mode) {
        auto* pages = Child<TZelPageControl>("ZelPageControl");
        for (int i = 0; i < pages->count(); ++i) {
            if (!pages->isTabVisible(i)) continue;
            {
                // The contact pages load their lists when they are picked; the captions do not depend on them.
                const QSignalBlocker quiet(pages);
                pages->setCurrentIndex(i);
            }
            QApplication::processEvents();
            const std::vector<QString> captions = ShownCaptions(*main_);
            EXPECT_GT(captions.size(), 1U) << mode; // at least the page's tab and the menu bar's entries
            EXPECT_EQ(SharedKeys(captions), std::vector<std::string>{})
                << mode << ", page " << pages->widget(i)->objectName().toStdString();
        }
    }

    // A popup menu as it opens, and each of its submenus as it opens from it.
    void CheckMenu(QMenu& menu) {
        menu.popup({0, 0});
        std::vector<QString> captions;
        AddMenuCaptions(menu.actions(), captions);
        EXPECT_EQ(SharedKeys(captions), std::vector<std::string>{}) << menu.objectName().toStdString();
        for (const QAction* action : menu.actions())
            if (action->menu() != nullptr && action->isVisible()) CheckMenu(*action->menu());
        menu.hide();
    }

    // A message box of the window while it is open.
    void CheckDialog(const char* what, const std::function<void()>& show) {
        bool seen = false;
        test::WhenModal<TZelMessageDlg>([what, &seen](TZelMessageDlg& dialog) {
            seen = true;
            EXPECT_EQ(SharedKeys(ShownCaptions(dialog)), std::vector<std::string>{}) << what;
            dialog.done(mrOk);
        });
        show();
        EXPECT_TRUE(seen) << what;
    }
};

TEST_F(AccessKeyTest, NoTwoCaptionsShownTogetherShareAnAccessKeyInAnyLanguage) {
    // The texts as designed, then every language file that ships, each in a window of its own as after a start.
    std::vector<std::filesystem::path> languages{{}};
    for (const auto& entry : std::filesystem::directory_iterator(GetLanguagesFolder()))
        if (entry.path().extension() == ".vxLang") languages.push_back(entry.path());
    std::sort(languages.begin() + 1, languages.end());
    ASSERT_GE(languages.size(), 3U);

    for (const auto& language : languages) {
        SCOPED_TRACE(language.empty() ? std::string("as designed") : language.filename().string());
        lang_.Clear();
        Open();
        main_->show();
        if (!language.empty()) main_->SwitchLanguage(language);
        main_->ShowOrStart();
        CheckEveryPage("initial set-up");
        QApplication::processEvents();
        Child<QPushButton>("cxButtonSetup2")->click();
        CheckEveryPage("settings");
        CheckMenu(*main_->Tray().Menu());
        CheckDialog("info", [this] { main_->ShowInfo(); });
        CheckDialog("unexpected error",
                    [this] { main_->ApplicationException(std::make_exception_ptr(std::runtime_error("failed"))); });
        main_->hide();
        Close();
    }
}

} // namespace
