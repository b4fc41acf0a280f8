#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace calvenor {
class Job;
}
namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// "Optimize tables": analyse, check, optimise or repair the checked tables of one database and
// list every row the server answers for each; a table whose statement fails shows its error
// and the others still run. The database and table lists are read in the background on a reader
// connection; a list shows "Loading..." until its rows arrive. The operation runs there too,
// table by table: each table's rows are listed as they come and the progress bar moves; closing
// the dialog stops it.
class TableMaintenanceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TableMaintenanceDialog(session::Session& session, QWidget* parent = nullptr);

    static int run(session::Session& session, QWidget* parent);

    // Starts the chosen operation on the checked tables (the Ok button).
    void runOperation();
    // A list is still being read.
    bool isLoading() const { return !m_read.isNull(); }
    // The operation is running.
    bool isRunning() const { return !m_run.isNull(); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void databaseChanged();
    void operationChanged();
    void addResult(const QString& table, const QStringList& lines);

    session::Session& m_session;
    bool m_shown = false;
    QComboBox* m_cobodb;
    QTreeWidget* m_tables;
    QCheckBox* m_chkAll;
    QRadioButton* m_radiAnalyze;
    QRadioButton* m_radiCheck;
    QRadioButton* m_radiOptimize;
    QRadioButton* m_radiRepair;
    QRadioButton* m_radiQuick;
    QRadioButton* m_radiExtended;
    QTreeWidget* m_result;
    QProgressBar* m_prgrbar;
    QPushButton* m_ok;
    QPointer<Job> m_read;
    QPointer<Job> m_run;
};

} // namespace calvenor::admin
