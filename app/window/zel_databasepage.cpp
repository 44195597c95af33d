#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/window/zel_page_helpers.h"
#include "app/window/zel_pages.h"
#include "ui/zel_qstring.h"

TZelDatabasePage::TZelDatabasePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cxTSDatabaseConnection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);

    host_ = NewTextEdit(this, "cxEditKRVLoginHost");
    port_ = NewSpinEdit(this, "cxEditKRVLoginPort", 1, 65535, 1433);
    database_ = NewTextEdit(this, "cxEditKRVLoginDatabase");
    database_->setText(QStringLiteral("quorumledger"));
    username_ = NewTextEdit(this, "cxEditKRVLoginUsername");
    username_->setText(QStringLiteral("sa"));
    password_ = NewPasswordEdit(this, "cxEditKRVLoginPassword");

    AddRow(*grid, 0, NewLabel(this, "cxLabelKRVLoginHost", "&Hostname/IP:"), host_);
    auto* portRow = new QWidget(this);
    auto* portLayout = new QHBoxLayout(portRow);
    portLayout->setContentsMargins(0, 0, 0, 0);
    port_->setParent(portRow);
    portLayout->addWidget(port_);
    portLayout->addStretch();
    QLabel* portLabel = NewLabel(this, "cxLabelKRVLoginPort", "TCP/IP &Port:");
    AddRow(*grid, 1, portLabel, portRow);
    portLabel->setBuddy(port_);
    AddRow(*grid, 2, NewLabel(this, "cxLabelKRVLoginDatabase", "&Datenbank:"), database_);
    AddRow(*grid, 3, NewLabel(this, "cxLabelKRVLoginUsername", "&Benutzer:"), username_);
    AddRow(*grid, 4, NewLabel(this, "cxLabelKRVLoginPassword", "&Kennwort:"), password_);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    layout->addSpacing(12);
    auto* buttonRow = new QHBoxLayout;
    checkConnection_ = new QPushButton(AnsiToQString("&Verbindung testen"), this);
    checkConnection_->setObjectName(QStringLiteral("cxButtonKRVLoginCheckConnection"));
    buttonRow->addWidget(checkConnection_);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    layout->addStretch();
}

void TZelDatabasePage::ShowSettings(const TDatabaseSettings& settings) {
    host_->setText(AnsiToQString(settings.Host));
    port_->setValue(settings.Port);
    database_->setText(AnsiToQString(settings.Database));
    username_->setText(AnsiToQString(settings.Username));
    password_->setText(AnsiToQString(settings.Password));
}

void TZelDatabasePage::TakeSettings(TDatabaseSettings& settings) const {
    settings.Host = QStringToAnsi(host_->text());
    settings.Port = port_->value();
    settings.Database = QStringToAnsi(database_->text());
    settings.Username = QStringToAnsi(username_->text());
    settings.Password = QStringToAnsi(password_->text());
    // One entered replaces the stored one that could not be used.
    if (!settings.Password.empty()) settings.PasswordMustBeEntered = false;
}
