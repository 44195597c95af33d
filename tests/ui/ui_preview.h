#pragma once

// The sample window of ui_preview.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "jobbase/zel_lang.h"
#include "jobbase/zel_setresstrings.h"
#include "ui/zel_shortcuttext.h"
#include "ui/zel_skin.h"
#include "ui/zel_vclutils.h"

// The skin's elements and colours as the windows use them.
class TZelSkinSample : public QWidget {
    Q_OBJECT
public:
    explicit TZelSkinSample(QWidget* parent) : QWidget(parent) {
        setObjectName("SkinSample");
        setMinimumSize(260, 96);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), GetSkinColor("Form.FormContent", palette().color(QPalette::Base)));
        painter.fillRect(QRect(0, 60, width(), height() - 60),
                         GetSkinColor("PanelButtonColor", palette().button().color()));
        painter.setPen(GetSkinColor("BevelButtonColor", palette().shadow().color()));
        painter.drawLine(0, 60, width(), 60);
        const TZelSkin* skin = TZelSkinController::Instance().Skin();
        if (skin == nullptr) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(QRect(8, 8, width() - 16, 40), Qt::AlignLeft | Qt::TextWordWrap,
                             QStringLiteral("(no skin: the platform's own look)"));
            return;
        }
        int x = 8;
        for (const char* name : {"ExpandButtonDown", "ExpandButtonUp"}) {
            if (const auto* element = skin->Element("Common", name)) {
                for (int state = 0; state < element->States; ++state) {
                    element->Draw(painter, QPoint(x, 8), state);
                    x += element->Size().width() + 6;
                }
            }
            x += 10;
        }
        if (const auto* logo = skin->Element("Bars", "VolandrixLogo")) {
            const QRect logoRect(8, 32, 200, 24);
            logo->Draw(painter, logoRect);
            QFont bold = font();
            bold.setBold(true);
            painter.setFont(bold);
            painter.setPen(GetSkinColor("Bars.VolandrixLogo", Qt::black, true));
            painter.drawText(logoRect.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, "KRV-Fenwix");
        }
    }
};

class TZelPreview : public QDialog {
    Q_OBJECT
public:
    TZelPreview() {
        setWindowTitle(QString::fromUtf8("Einstellungen"));
        auto* layout = new QVBoxLayout(this);
        auto* menuBar = new QMenuBar(this);
        layout->setMenuBar(menuBar);
        auto* menu = menuBar->addMenu(QString::fromUtf8("Datei"));
        menu->setObjectName("dxBSIFile");
        auto* save = menu->addAction(QString::fromUtf8("Speichern und schließen"));
        save->setObjectName("dxBBSaveAndClose");
        SetActionShortCut(save, QKeySequence(Qt::CTRL | Qt::Key_S));
        auto* tabs = new QTabWidget(this);
        tabs->setObjectName("cxPageControl");
        layout->addWidget(tabs);
        auto* page = new QWidget;
        page->setObjectName("cxTSSettings");
        tabs->addTab(page, QString::fromUtf8("Einstellungen"));
        auto* second = new QWidget;
        second->setObjectName("cxTSContactGroup");
        tabs->addTab(second, QString::fromUtf8("Kontaktgruppe"));
        auto* grid = new QGridLayout(page);
        auto* hostLabel = new QLabel(QString::fromUtf8("Servername:"), page);
        hostLabel->setObjectName("cxLabelHost");
        grid->addWidget(hostLabel, 0, 0);
        auto* host = new QLineEdit(page);
        host->setObjectName("cxEditHost");
        host->setPlaceholderText(QString::fromUtf8("z. B. groupware.example"));
        grid->addWidget(host, 0, 1);
        auto* kindLabel = new QLabel(QString::fromUtf8("Protokoll:"), page);
        kindLabel->setObjectName("cxLabelProtocolKind");
        grid->addWidget(kindLabel, 1, 0);
        auto* kind = new QComboBox(page);
        kind->setObjectName("cxComboBoxProtocolKind");
        kind->addItems({"RPCP", QString::fromUtf8("XML-RPC über HTTP(S)"), QString::fromUtf8("JSON-RPC über HTTP(S)")});
        grid->addWidget(kind, 1, 1);
        auto* tree = new QTreeWidget(page);
        tree->setObjectName("cxTLContactGroups");
        tree->setHeaderLabels({QString::fromUtf8("Kontaktgruppe"), QString::fromUtf8("Einträge")});
        for (const char* group : {"Kunden", "Lieferanten", "Interessenten"}) {
            auto* item = new QTreeWidgetItem(tree, {QString::fromUtf8(group), "12"});
            item->setCheckState(0, Qt::Checked);
        }
        tree->setMinimumHeight(110);
        grid->addWidget(tree, 2, 0, 1, 2);
        auto* box = new QGroupBox(QString::fromUtf8("Skin"), page);
        box->setObjectName("cxGroupSkin");
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(new TZelSkinSample(box));
        grid->addWidget(box, 3, 0, 1, 2);
        auto* button = new QPushButton(QString::fromUtf8("Verbindung testen"), page);
        button->setObjectName("cxButtonTestConnection");
        button->setToolTip(QString::fromUtf8("Prüft die Verbindung zum Server"));
        grid->addWidget(button, 4, 1, Qt::AlignRight);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        for (const char* text : {"strSZelMessageDlgYes", "strSZelMessageDlgNo", "strSZelMessageDlgCancel"}) {
            buttons->addWidget(new QPushButton(QString::fromStdString(AnsiToUtf8(GetResString(text))), this));
        }
        layout->addLayout(buttons);
        if (ZelLang != nullptr) ZelLang->TranslateForm(this);
        fileMenu = menu;
    }
    QMenu* fileMenu = nullptr;
};
