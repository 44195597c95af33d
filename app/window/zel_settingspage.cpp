#include <limits>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/window/zel_page_helpers.h"
#include "app/window/zel_pages.h"
#include "foundation/ansi.h"
#include "ui/zel_qstring.h"

namespace {

QCheckBox* NewCheckBox(QWidget* parent, const char* name, std::string_view caption) {
    auto* box = new QCheckBox(AnsiToQString(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

TZelSettingsPage::TZelSettingsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cxTSSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto* intervalRow = new QHBoxLayout;
    QLabel* intervalLabel = NewLabel(this, "cxLabelInterval", "&Intervall für Synchronisierung:"_ansi);
    // Page Up and Page Down go by an hour.
    interval_ = NewSpinEdit(this, "cxEditInterval", 1, kMaxInterval, 5, 60);
    interval_->setSingleStep(1);
    intervalLabel->setBuddy(interval_);
    intervalRow->addWidget(intervalLabel);
    intervalRow->addWidget(interval_);
    intervalRow->addWidget(NewLabel(this, "cxLabelMinutes", "Minuten"));
    intervalRow->addStretch();
    layout->addLayout(intervalRow);

    autoStart_ = NewCheckBox(this, "cxCheckBoxAutoStart",
                             "&Programm nach der Benutzeranmeldung automatisch starten (Autostart)");
    autoActivate_ =
        NewCheckBox(this, "cxCheckBoxAutoActivate", "S&ynchronisation nach dem Programmstart sofort aktivieren");
    syncContacts_ = NewCheckBox(this, "cxCheckBoxSyncContacts",
                                "Neue und geänderte KRV K&ontakte mit VOLANDRIX synchronisieren"_ansi);
    layout->addWidget(autoStart_);
    layout->addWidget(autoActivate_);
    layout->addWidget(syncContacts_);

    auto* indented = new QGridLayout;
    indented->setContentsMargins(24, 0, 0, 0);
    blockSizeLabel_ = NewLabel(this, "cxLabelBlockSizeContacts", "Max. &Kontakte pro Durchlauf:");
    blockSize_ = NewSpinEdit(this, "cxEditBlockSizeContacts", 0, std::numeric_limits<int>::max(), 256);
    blockSizeLabel_->setBuddy(blockSize_);
    blockSizeHint_ = NewLabel(this, "cxLabelBlockSizeHint", "(0 für alle Kontakte)"_ansi);
    indented->addWidget(blockSizeLabel_, 0, 0);
    indented->addWidget(blockSize_, 0, 1);
    indented->addWidget(blockSizeHint_, 0, 2);
    indented->setColumnStretch(3, 1);
    resetSync_ = NewCheckBox(this, "cxCheckBoxResetSync",
                             "Synchronisation &zurücksetzen und alle Kontakte erneut importieren"_ansi);
    indented->addWidget(resetSync_, 1, 0, 1, 4);
    layout->addLayout(indented);

    layout->addSpacing(12);
    auto* buttonRow = new QHBoxLayout;
    manualSetup_ = new QPushButton(AnsiToQString("KRV-&Archive manuell einrichten"), this);
    manualSetup_->setObjectName(QStringLiteral("cxButtonManualSetup"));
    buttonRow->addWidget(manualSetup_);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    layout->addStretch();

    connect(syncContacts_, &QCheckBox::toggled, this, [this] { SyncContactsChanged(); });
}

void TZelSettingsPage::ShowSettings(const TSettings& settings) {
    interval_->setValue(settings.Interval);
    autoActivate_->setChecked(settings.AutoActivate);
    syncContacts_->setChecked(settings.SyncContacts);
    blockSize_->setValue(settings.BlockSizeContacts);
    autoStart_->setChecked(settings.AutoStart);
    SyncContactsChanged();
}

void TZelSettingsPage::TakeSettings(TSettings& settings) const {
    settings.Interval = interval_->value();
    settings.AutoActivate = autoActivate_->isChecked();
    settings.SyncContacts = syncContacts_->isChecked();
    settings.BlockSizeContacts = blockSize_->value();
    settings.AutoStart = autoStart_->isChecked();
}

void TZelSettingsPage::SyncContactsChanged() {
    const bool on = syncContacts_->isChecked();
    blockSizeLabel_->setEnabled(on);
    blockSize_->setEnabled(on);
    blockSizeHint_->setEnabled(on);
    resetSync_->setEnabled(on);
}
