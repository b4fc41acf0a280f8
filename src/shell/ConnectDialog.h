#pragma once

#include "session/AccountStore.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace calvenor::session {
class SshError;
class SshTunnel;
} // namespace calvenor::session

namespace calvenor::shell {

class MainWindow;

// "Connection Manager": connects the main window's session with a typed or stored account and
// the SSL and advanced settings, and keeps the stored accounts (Add, Edit, Delete). "&Ok" (and
// Enter) starts the connect: while it is on its way the dialog shows "Connecting..." with its
// fields off, and Cancel stops it (the dialog stays with what was typed; closing the dialog
// stops it too). Connected, the dialog closes; on failure the server's error has been shown and
// the dialog stays open with what was typed. Through the SSH tunnel the tunnel starts first, in
// the background too (its host-key question asked when its worker reaches it). The typed fields are
// kept between runs (the SSH password enciphered like an account's). GUI thread only.
class ConnectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConnectDialog(MainWindow* main);
    ~ConnectDialog() override;

    // Applies the fields to the main window's session and starts connecting; false when the
    // connect could not start (the reason shown).
    bool connectSession();
    bool isConnecting() const { return m_connecting; }

    // Cancel: stops a connect on its way and stays open; else closes the dialog.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setConnecting(bool connecting);
    void connectEnded(bool connected, const QString& port, const QString& server,
                      const QString& database);
    void stopConnecting();
    QWidget* createConnectionTab();
    QWidget* createTunnelTab();
    QWidget* createSslTab();
    QWidget* createAdvancedTab();
    QWidget* createAccountsGroup();
    void restoreFields();
    void saveFields() const;
    void applyOptions();
    void fillAccounts();
    // Selects the stored account the kept fields belong to (same login, server and database)
    // and shows its stored values: its port and "Show all databases" win over the last run's.
    void selectKeptAccount();
    void accountClicked(QTreeWidgetItem* item);
    const session::StoredAccount* focusedAccount() const;
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnOkClick();
    // Starts the SSH tunnel of the "SSH tunnel" tab in the background; once it forwards, the
    // connect runs through it. False (the error shown) when it could not start.
    bool startTunnel();
    void tunnelStarted(const session::SshError* error);
    // Asks whether to trust the SSH server's unknown host key, without waiting for the answer.
    void askHostKey(const QString& host, const QString& fingerprint,
                    const std::function<void(bool)>& answer);

    MainWindow* m_main;
    bool m_connecting = false;
    std::unique_ptr<session::SshTunnel> m_startingTunnel;
    QPointer<QMessageBox> m_hostKeyQuestion;
    QWidget* m_fields = nullptr; // everything the user fills in
    QWidget* m_connectingLabel = nullptr;
    QPushButton* m_ok = nullptr;
    std::vector<session::StoredAccount> m_accounts;

    QLineEdit* m_edLogin = nullptr;
    QLineEdit* m_edPassword = nullptr;
    QComboBox* m_cobohost = nullptr;
    QComboBox* m_cobodb = nullptr;
    QLineEdit* m_edPort = nullptr;
    QCheckBox* m_chkAlldb = nullptr;
    QCheckBox* m_chkDirect = nullptr;
    QCheckBox* m_chktunnel = nullptr;
    QLineEdit* m_edSSHServer = nullptr;
    QLineEdit* m_edSSHUsername = nullptr;
    QLineEdit* m_edSSHPass = nullptr;
    QLineEdit* m_edSSHPort = nullptr;
    QLineEdit* m_edToPort = nullptr;
    QLineEdit* m_edForwardPort = nullptr;
    QCheckBox* m_chkSSL = nullptr;
    QLineEdit* m_JvFeditCACert = nullptr;
    QLineEdit* m_JvFeditCert = nullptr;
    QLineEdit* m_JvFeditChipherList = nullptr;
    QLineEdit* m_edClientKey = nullptr;
    QCheckBox* m_chkCompression = nullptr;
    QCheckBox* m_chkUnicode = nullptr;
    QComboBox* m_coboCharset = nullptr;
    QSpinBox* m_JvSpEditTimeout = nullptr;
    QTreeWidget* m_dxtrAccounts = nullptr;
};

// The navigator's database filter for a connection: none when every database is shown, else the
// one database to show (quoted by the session's connection when the navigator asks for it).
std::optional<QString> databaseFilterFor(bool showAll, const QString& database);

} // namespace calvenor::shell
