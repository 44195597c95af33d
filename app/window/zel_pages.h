#pragma once

// The pages of the settings window. Each page holds its controls, named by their language keys, and moves the
// settings between a TSettings value and its controls; it reads no file and starts no job.

#include <string>
#include <string_view>

#include <QWidget>

#include "app/settings/settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TZelIconButton;

// "Einstellungen": the interval, autostart, activation and the contact synchronisation.
class TZelSettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit TZelSettingsPage(QWidget* parent = nullptr);
    void ShowSettings(const TSettings& settings);
    void TakeSettings(TSettings& settings) const;
    // The block size and the reset box are usable only while contacts are synchronised.
    void SyncContactsChanged();

    [[nodiscard]] QSpinBox* Interval() const { return interval_; }
    [[nodiscard]] QCheckBox* AutoActivate() const { return autoActivate_; }
    [[nodiscard]] QCheckBox* ResetSync() const { return resetSync_; }
    [[nodiscard]] QPushButton* ManualSetup() const { return manualSetup_; }

private:
    QSpinBox* interval_;
    QCheckBox* autoStart_;
    QCheckBox* autoActivate_;
    QCheckBox* syncContacts_;
    QLabel* blockSizeLabel_;
    QSpinBox* blockSize_;
    QLabel* blockSizeHint_;
    QCheckBox* resetSync_;
    QPushButton* manualSetup_;
};

// "KRV MS-SQL Verbindung": the ERP's SQL Server.
class TZelDatabasePage : public QWidget {
    Q_OBJECT

public:
    explicit TZelDatabasePage(QWidget* parent = nullptr);
    void ShowSettings(const TDatabaseSettings& settings);
    void TakeSettings(TDatabaseSettings& settings) const;

    [[nodiscard]] QLineEdit* Host() const { return host_; }
    [[nodiscard]] QLineEdit* Database() const { return database_; }
    [[nodiscard]] QLineEdit* Username() const { return username_; }
    [[nodiscard]] QLineEdit* Password() const { return password_; }
    [[nodiscard]] QPushButton* CheckConnection() const { return checkConnection_; }

private:
    QLineEdit* host_;
    QSpinBox* port_;
    QLineEdit* database_;
    QLineEdit* username_;
    QLineEdit* password_;
    QPushButton* checkConnection_;
};

// "VOLANDRIX Verbindung": the groupware server.
class TZelConnectionPage : public QWidget {
    Q_OBJECT

public:
    explicit TZelConnectionPage(QWidget* parent = nullptr);
    void ShowSettings(const TConnectionSettings& settings);
    void TakeSettings(TConnectionSettings& settings) const;
    // A new protocol proposes its usual port: 9000 for RPCP, 443 or 80 over HTTP by the encryption box.
    void ProtocolKindChanged();

    [[nodiscard]] QLineEdit* Host() const { return host_; }
    [[nodiscard]] QLineEdit* Username() const { return username_; }
    [[nodiscard]] QLineEdit* Password() const { return password_; }
    [[nodiscard]] QComboBox* ProtocolKind() const { return protocolKind_; }
    [[nodiscard]] QSpinBox* Port() const { return port_; }
    [[nodiscard]] QCheckBox* UseEncryption() const { return useEncryption_; }
    [[nodiscard]] QPushButton* TestConnection() const { return testConnection_; }

private:
    QLineEdit* host_;
    QLineEdit* username_;
    QLineEdit* password_;
    QComboBox* protocolKind_;
    QSpinBox* port_;
    QSpinBox* connectTimeout_;
    QSpinBox* readTimeout_;
    QSpinBox* poolSize_;
    QCheckBox* useEncryption_;
    QCheckBox* useCompression_;
    QPushButton* testConnection_;
    bool showing_ = false;
};

// "Ersteinrichtung": the installation key made in the groupware's web client, or the way to set up by hand.
class TZelSetupPage : public QWidget {
    Q_OBJECT

public:
    explicit TZelSetupPage(QWidget* parent = nullptr);
    // The key as the field holds it, with its dashes.
    [[nodiscard]] std::string InstallationKey() const;
    // The set-up can start only with every position of the key filled.
    void TokenChanged();
    void PasteClick();

    [[nodiscard]] QLineEdit* Token() const { return token_; }
    [[nodiscard]] TZelIconButton* Paste() const { return paste_; }
    [[nodiscard]] QPushButton* Setup() const { return setup1_; }
    [[nodiscard]] QPushButton* SetupByHand() const { return setup2_; }

protected:
    void showEvent(QShowEvent* event) override;
    // The key field takes no blank, neither typed nor pasted.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* token_;
    TZelIconButton* paste_;
    QPushButton* setup1_;
    QPushButton* setup2_;
};
