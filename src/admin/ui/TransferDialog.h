#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace calvenor {
class Job;
}
namespace calvenor::session {
class Session;
}

namespace calvenor::widgets {
class CheckListFrame;
class JobProgressBar;
} // namespace calvenor::widgets

namespace calvenor::admin {

class DatabaseTransfer;
struct TransferSettings;

// "Transfer database": the checked tables of the current database, structure and/or data,
// copied to a database on a second server. Tables that exist on the target are replaced only
// after the user agrees. The source's tables are read in the background ("Loading..." until
// they arrive, OK off); the target is reached and its tables compared in the background too, and
// the copy runs in a worker with progress and Cancel; each step is logged in "Info".
class TransferDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TransferDialog(session::Session& session, QWidget* parent = nullptr);
    ~TransferDialog() override;

    void transfer();
    // The target is being reached or the copy runs.
    bool isRunning() const;
    // The source database's tables are still being read.
    bool isLoading() const { return !m_read.isNull(); }

private:
    void readTables();
    void startTransfer(const TransferSettings& settings);
    void addInfo(const QString& line);

    session::Session& m_session;
    std::unique_ptr<DatabaseTransfer> m_transfer;
    QPointer<Job> m_read;
    QPointer<Job> m_probe;

    widgets::CheckListFrame* m_fraListView;
    QCheckBox* m_chkAll;
    QLineEdit* m_edLogin;
    QLineEdit* m_edPassword;
    QLineEdit* m_edServer;
    QLineEdit* m_edDatabase;
    QLineEdit* m_edPort;
    QCheckBox* m_chkSSL;
    QLineEdit* m_JvFeditCACert;
    QLineEdit* m_JvFeditCert;
    QLineEdit* m_JvFeditChipherList;
    QLineEdit* m_edClientKey;
    QCheckBox* m_chkTransTables;
    QCheckBox* m_chkTransData;
    QPlainTextEdit* m_memoInfo;
    QProgressBar* m_prgrbar;
    widgets::JobProgressBar* m_jobBar;
    QPushButton* m_btnOk;
    QPushButton* m_btnClose;
};

// Shows "Transfer database" for the session's current database, modally.
void showTransferDatabase(session::Session& session, QWidget* parent);

} // namespace calvenor::admin
