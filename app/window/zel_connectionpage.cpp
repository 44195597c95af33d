#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/window/zel_page_helpers.h"
#include "app/window/zel_pages.h"
#include "foundation/ansi.h"
#include "ui/zel_qstring.h"

namespace {

// The groupware limits its user names and passwords to this length.
constexpr int kMaxLoginLength = 32;

QWidget* WithUnit(QWidget* parent, QSpinBox* spin, QLabel* unit) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    spin->setParent(row);
    unit->setParent(row);
    layout->addWidget(spin);
    layout->addWidget(unit);
    layout->addStretch();
    return row;
}

QWidget* Alone(QWidget* parent, QWidget* control) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    control->setParent(row);
    layout->addWidget(control);
    layout->addStretch();
    return row;
}

} // namespace

TZelConnectionPage::TZelConnectionPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cxTSConnection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);

    host_ = NewTextEdit(this, "cxTextEditHost");
    username_ = NewTextEdit(this, "cxTextEditUsername", kMaxLoginLength);
    password_ = NewPasswordEdit(this, "cxTextEditPassword", kMaxLoginLength);
    protocolKind_ = new QComboBox(this);
    protocolKind_->setObjectName(QStringLiteral("cxComboBoxProtocolKind"));
    protocolKind_->addItems({QStringLiteral("RPCP"), QStringLiteral("XML-RPC"), QStringLiteral("JSON-RPC")});
    protocolKind_->setMinimumWidth(120);
    port_ = NewSpinEdit(this, "cxSpinEditPort", 0, 65535, 9000);
    connectTimeout_ = NewSpinEdit(this, "cxSpinEditConnectTimeout", 0, 86400, 10);
    readTimeout_ = NewSpinEdit(this, "cxSpinEditReadTimeout", 0, 86400, 60);
    poolSize_ = NewSpinEdit(this, "cxSpinEditPoolSize", 1, 64, 4);
    useEncryption_ = new QCheckBox(AnsiToQString("Ver&schlüsselung verwenden"_ansi), this);
    useEncryption_->setObjectName(QStringLiteral("cxCheckBoxUseEncryption"));
    useEncryption_->setChecked(true);
    useCompression_ = new QCheckBox(AnsiToQString("K&omprimierung verwenden"), this);
    useCompression_->setObjectName(QStringLiteral("cxCheckBoxUseCompression"));

    int row = 0;
    AddRow(*grid, row++, NewLabel(this, "cxLabelHost", "&Hostname/IP:"), host_);
    AddRow(*grid, row++, NewLabel(this, "cxLabelUsername", "&Benutzername:"), username_);
    AddRow(*grid, row++, NewLabel(this, "cxLabelPassword", "&Kennwort:"), password_);
    QLabel* protocolLabel = NewLabel(this, "cxLabelProtocolKind", "P&rotokoll:");
    AddRow(*grid, row++, protocolLabel, Alone(this, protocolKind_));
    protocolLabel->setBuddy(protocolKind_);
    QLabel* portLabel = NewLabel(this, "cxLabelPort", "&Port:");
    AddRow(*grid, row++, portLabel, Alone(this, port_));
    portLabel->setBuddy(port_);
    QLabel* connectLabel = NewLabel(this, "cxLabelConnectTimeout", "&Verbindungstimeout:");
    AddRow(*grid, row++, connectLabel,
           WithUnit(this, connectTimeout_, NewLabel(this, "cxLabelConnectTimeoutUnit", "Sekunden")));
    connectLabel->setBuddy(connectTimeout_);
    QLabel* readLabel = NewLabel(this, "cxLabelReadTimeout", "&Lesetimeout:");
    AddRow(*grid, row++, readLabel, WithUnit(this, readTimeout_, NewLabel(this, "cxLabelReadTimeoutUnit", "Sekunden")));
    readLabel->setBuddy(readTimeout_);
    QLabel* poolLabel = NewLabel(this, "cxLabelPoolSize", "&Max. Verbindungen:");
    AddRow(*grid, row++, poolLabel, Alone(this, poolSize_));
    poolLabel->setBuddy(poolSize_);
    grid->addWidget(useEncryption_, row++, 1);
    grid->addWidget(useCompression_, row++, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    layout->addSpacing(12);
    auto* buttonRow = new QHBoxLayout;
    testConnection_ = new QPushButton(AnsiToQString("Verbindung &testen"), this);
    testConnection_->setObjectName(QStringLiteral("cxButtonTestConnection"));
    buttonRow->addWidget(testConnection_);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    layout->addStretch();

    connect(protocolKind_, &QComboBox::currentIndexChanged, this, [this] {
        if (!showing_) ProtocolKindChanged();
    });
}

void TZelConnectionPage::ShowSettings(const TConnectionSettings& settings) {
    // The stored port stays, whatever the protocol would propose.
    showing_ = true;
    host_->setText(AnsiToQString(settings.Host));
    username_->setText(AnsiToQString(settings.Username));
    password_->setText(AnsiToQString(settings.Password));
    protocolKind_->setCurrentIndex(static_cast<int>(settings.ProtocolKind));
    useEncryption_->setChecked(settings.UseEncryption);
    useCompression_->setChecked(settings.UseCompression);
    port_->setValue(settings.Port);
    connectTimeout_->setValue(settings.ConnectTimeout);
    readTimeout_->setValue(settings.ReadTimeout);
    poolSize_->setValue(settings.PoolSize);
    showing_ = false;
}

void TZelConnectionPage::TakeSettings(TConnectionSettings& settings) const {
    settings.Host = QStringToAnsi(host_->text());
    settings.Username = QStringToAnsi(username_->text());
    settings.Password = QStringToAnsi(password_->text());
    // One entered replaces the stored one that could not be used.
    if (!settings.Password.empty()) settings.PasswordMustBeEntered = false;
    const int index = protocolKind_->currentIndex();
    settings.ProtocolKind = index == 0   ? TProtocolKind::Rpcp
                            : index == 1 ? TProtocolKind::XmlRpc
                                         : TProtocolKind::JsonRpc;
    settings.UseEncryption = useEncryption_->isChecked();
    settings.UseCompression = useCompression_->isChecked();
    settings.Port = port_->value();
    settings.ConnectTimeout = connectTimeout_->value();
    settings.ReadTimeout = readTimeout_->value();
    settings.PoolSize = poolSize_->value();
}

void TZelConnectionPage::ProtocolKindChanged() {
    if (protocolKind_->currentIndex() == 0) {
        port_->setValue(9000);
    } else {
        port_->setValue(useEncryption_->isChecked() ? 443 : 80);
    }
}
