#pragma once

#include "import/ImportWizardModel.h"

#include "db/ConnectionParams.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace calvenor {
class Job;
}

namespace calvenor::importer {

// One import of the wizard into a server table, run off the GUI thread on a connection of its
// own: the wizard's settings go onto a text importer writing into `SELECT * FROM db.table`, and
// the importer's events come back as the progress codes of the progress window (records are
// summed and sent a few times a second). A cancel asks once through askAbort; an aborted run
// undoes what was written after its last commit point, and so does a run stopped at its first
// refused row when the wizard asks for that. The error log names each refused row with its
// line and the server's message.
class ImportWizardRun : public QObject
{
    Q_OBJECT
public:
    struct Target
    {
        db::ConnectionParams params; // the account; database is set from `database`
        QString database;
        QString table;
    };

    // Takes a copy of the model's values.
    ImportWizardRun(const ImportWizardModel& model, Target target, QObject* parent = nullptr);
    ~ImportWizardRun() override;

    // On the owner's thread: true when the user answers that the import is to be aborted.
    std::function<bool()> askAbort;
    // On the owner's thread, after a run that logged errors with "show the error log" on.
    std::function<void(const QString& path)> showErrorLog;

    void start();
    // Asks the run to stop before its next row (the question comes through askAbort).
    void cancel();
    bool isRunning() const;

    // After finished():
    bool canceled() const { return m_canceled; }
    int processed() const { return m_processed; }
    int inserted() const { return m_inserted; }
    int errors() const { return m_errors; }
    int committed() const { return m_committed; }
    QStringList errorLines() const { return m_errorLines; }
    // The messages of the first refused rows, whatever the error-log setting.
    QStringList firstErrors() const { return m_firstErrors; }

signals:
    // A progress code of ImportProgressDialog.
    void message(int code, qint64 value);
    void records(qint64 none, qint64 inserted, qint64 updated, qint64 deleted, qint64 errors);
    // "" when the run ended without an error (also after a cancel).
    void finished(const QString& error);

private:
    std::unique_ptr<ImportWizardModel> m_model;
    Target m_target;
    std::unique_ptr<Job> m_job;
    std::atomic<bool> m_cancelAsked{false};
    bool m_canceled = false;
    int m_processed = 0;
    int m_inserted = 0;
    int m_errors = 0;
    int m_committed = 0;
    QStringList m_errorLines;
    QStringList m_firstErrors;
};

} // namespace calvenor::importer
