#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/window/zel_page_helpers.h"
#include "app/window/zel_pages.h"
#include "app/window/zel_pagetree.h"
#include "foundation/ansi.h"
#include "ui/zel_iconbutton.h"
#include "ui/zel_qstring.h"

TZelSetupPage::TZelSetupPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cxTSInitialSetup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 24);
    layout->setSpacing(16);

    QLabel* title = NewLabel(this, "cxLabelSetupTitle", "Einrichtung KRV-Fenwix");
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(21);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    QLabel* info1 = NewLabel(this, "cxLabelSetupInfo1",
                             "Füge den erstellten Installationsschlüssel in das unten stehende Feld ein, um die "
                             "Konfiguration der KRV-Fenwix abzuschließen und diese in Betrieb zu nehmen. Nach "
                             "Abschluss werden die von der KRV-Wawi versendeten Nachrichten samt zugehöriger "
                             "Dokumente automatisch in KRV-Archive archiviert."_ansi);
    info1->setAlignment(Qt::AlignCenter);
    info1->setWordWrap(true);
    layout->addWidget(info1);

    auto* keyRow = new QHBoxLayout;
    token_ = new QLineEdit(this);
    token_->setObjectName(QStringLiteral("cxMaskEditToken"));
    // Four groups of eight characters; the dashes stay in the text, "_" marks what is still missing.
    token_->setInputMask(QStringLiteral("XXXXXXXX-XXXXXXXX-XXXXXXXX-XXXXXXXX;_"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    token_->setFont(mono);
    token_->setMinimumWidth(token_->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('W'))));
    paste_ = new TZelIconButton(this);
    paste_->setObjectName(QStringLiteral("ZelIconButtonPaste"));
    paste_->SetImages(&ImageList16());
    paste_->SetImageIndex(ii16Paste);
    paste_->SetDownImageIndex(ii16PasteDown);
    paste_->setToolTip(AnsiToQString("Aus Zwischenablage einfügen"_ansi));
    keyRow->addStretch();
    keyRow->addWidget(token_);
    keyRow->addWidget(paste_);
    keyRow->addStretch();
    layout->addLayout(keyRow);

    setup1_ = new QPushButton(AnsiToQString("KRV-&Archive einrichten"), this);
    setup1_->setObjectName(QStringLiteral("cxButtonSetup1"));
    setup1_->setEnabled(false);
    auto* setupRow = new QHBoxLayout;
    setupRow->addStretch();
    setupRow->addWidget(setup1_);
    setupRow->addStretch();
    layout->addLayout(setupRow);

    layout->addSpacing(24);
    QLabel* info2 = NewLabel(this, "cxLabelSetupInfo2",
                             "Ich nutze VOLANDRIX und möchte die Kontakte aus der KRV-Wawi synchronisieren und die "
                             "von der KRV-Wawi versendeten Nachrichten samt zugehöriger Dokumente automatisch in "
                             "VOLANDRIX archivieren."_ansi);
    info2->setAlignment(Qt::AlignCenter);
    info2->setWordWrap(true);
    layout->addWidget(info2);
    setup2_ = new QPushButton(AnsiToQString("VOLANDRIX anbinden"), this);
    setup2_->setObjectName(QStringLiteral("cxButtonSetup2"));
    auto* manualRow = new QHBoxLayout;
    manualRow->addStretch();
    manualRow->addWidget(setup2_);
    manualRow->addStretch();
    layout->addLayout(manualRow);
    layout->addStretch();

    // The mask takes any printable character, a blank too, which would then be sent as part of the key.
    token_->installEventFilter(this);
    connect(token_, &QLineEdit::textChanged, this, [this] { TokenChanged(); });
    connect(paste_, &TZelIconButton::clicked, this, [this] { PasteClick(); });
}

std::string TZelSetupPage::InstallationKey() const {
    return QStringToAnsi(token_->text());
}

void TZelSetupPage::TokenChanged() {
    setup1_->setEnabled(token_->hasAcceptableInput() && !token_->text().contains(QLatin1Char(' ')));
}

bool TZelSetupPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == token_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            PasteClick();
            return true;
        }
        if (!key->text().isEmpty() && key->text().trimmed().isEmpty()) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TZelSetupPage::PasteClick() {
    // A key copied from the web client often comes with a line break or blanks around it; a key holds none.
    QString text = QApplication::clipboard()->text();
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    token_->setText(text);
    TokenChanged();
}

void TZelSetupPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    token_->setFocus();
    token_->selectAll();
}
