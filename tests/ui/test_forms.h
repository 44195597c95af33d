#pragma once

// Windows of our own for the translation tests, laid out as a designer would.

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "ui/zel_panel.h"
#include "ui/zel_shortcuttext.h"

// A frame of its own, nested in a window: translated under its own class name.
class TZelTestFrame : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ZelLangFrame", "true")
public:
    explicit TZelTestFrame(QWidget* parent) : QWidget(parent) {
        setObjectName("Frame");
        auto* label = new QLabel("Filter", this);
        label->setObjectName("cxLabelFilter");
    }
};

// A window laid out as a designer would: pages of a tab widget, a combo box, a tree, a menu, an unnamed container.
class TZelTestForm : public QDialog {
    Q_OBJECT
public:
    explicit TZelTestForm(QWidget* parent = nullptr) : QDialog(parent) {
        setWindowTitle("Einstellungen");
        auto* tabs = new QTabWidget(this);
        tabs->setObjectName("cxPageControl");
        auto* page = new QWidget;
        page->setObjectName("cxTSSettings");
        tabs->addTab(page, "Einstellungen");
        auto* button = new QPushButton("Verbindung testen", page);
        button->setObjectName("cxButtonTestConnection");
        auto* combo = new QComboBox(page);
        combo->setObjectName("cxComboBoxProtocolKind");
        combo->addItems({"RPCP", "XML-RPC", "JSON-RPC"});
        auto* tree = new QTreeWidget(page);
        tree->setObjectName("cxTLContactGroups");
        tree->setHeaderLabels({"Gruppe", "Anzahl"});
        auto* panel = new TZelPanel(page);
        panel->setObjectName("cxPanelHint");
        panel->SetCaption("Hinweis");
        auto* unnamed = new QWidget(page);
        auto* deep = new QLabel("Tief", unnamed);
        deep->setObjectName("cxLabelDeep");
        new TZelTestFrame(page);
        auto* menu = new QMenu(this);
        auto* save = menu->addAction("Speichern");
        save->setObjectName("dxBBSave");
        SetActionShortCut(save, QKeySequence(Qt::CTRL | Qt::Key_S));
    }
    template <class T>
    T* Find(const char* name) {
        return findChild<T*>(QLatin1String(name));
    }
};

class TZelTestDerivedForm : public TZelTestForm {
    Q_OBJECT
public:
    using TZelTestForm::TZelTestForm;
};
