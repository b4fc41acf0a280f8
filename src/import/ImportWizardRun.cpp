/*
 * Runs a configured import on a worker job with its own database connection and reports back to
 * the thread that owns the run object. start() builds the importer from the model copy, hangs
 * callbacks on it and executes it. State codes and row counts travel to the owner as queued
 * signals, while the final totals sit in a shared block that the finished handler copies into
 * members before emitting finished. cancel() merely raises a flag that the worker picks up at a
 * record, which leads to a question put to the owner's thread.
 */
#include "import/ImportWizardRun.h"

#include "import/readers/TextImporter.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Job.h"

#include <QMetaObject>
#include <QSemaphore>

namespace calvenor::importer {

// The copy keeps later edits in the wizard out of the run. It still refers to the same
// ImportWizardSettings object, since the model holds that by reference, so the settings must
// outlive the run too.
ImportWizardRun::ImportWizardRun(const ImportWizardModel& model, Target target, QObject* parent)
    : QObject(parent), m_model(std::make_unique<ImportWizardModel>(model)),
      m_target(std::move(target))
{
}

ImportWizardRun::~ImportWizardRun()
{
    m_cancelAsked = true;
    // Stops a running job and waits for it; no question is asked any more.
    askAbort = nullptr;
    // The job's lambda uses this object and the raw model pointer, so it has to end before the
    // members are destroyed.
    m_job.reset();
}

bool ImportWizardRun::isRunning() const
{
    return m_job && m_job->isRunning();
}

void ImportWizardRun::cancel()
{
    m_cancelAsked = true;
}

void ImportWizardRun::start()
{
    // Held by both the job's lambda and the finished handler, so it lives until the last of them
    // is gone. It has no lock: the worker writes it and the owner reads it only after the job has
    // ended.
    struct Shared
    {
        // worker results, read after the job ended
        bool canceled = false;
        int processed = 0;
        int inserted = 0;
        int errors = 0;
        int committed = 0;
        QStringList errorLines;
        QStringList firstErrors;
        QString logToShow;
    };
    auto shared = std::make_shared<Shared>();
    const ImportWizardModel* model = m_model.get();
    Target target = m_target;
    target.params.database = target.database;

    m_job = std::make_unique<Job>([this, shared, model, target](Job& job) {
        auto post = [this](int code, qint64 value) {
            QMetaObject::invokeMethod(
                this, [this, code, value] { emit message(code, value); }, Qt::QueuedConnection);
        };
        // Declared in the order connection, query, importer, so destruction runs in reverse and
        // neither pointer handed on below outlives its target.
        db::Connection conn;
        conn.setParams(target.params);
        db::Query query(&conn);
        std::unique_ptr<Importer> owned;
        try {
            conn.open();
            query.setMacroCheck(false);
            // LIMIT 0 opens the table for its columns without fetching a row.
            query.setSql(QStringLiteral("SELECT * FROM ") +
                         db::quoteQualified(target.database, target.table) +
                         QStringLiteral(" LIMIT 0"));
            query.open();
            owned = model->createImporter();
            owned->setDataSet(&query);
            owned->setImportDestination(DestinationKind::DataSet);
            owned->setUndoOnCancel(true);
            owned->setStopOnError(model->stopOnError);
            // The run's callbacks count rows and actions; they never read a row's values.
            owned->setCallbacksReadRowValues(false);
            // A file that does not read in its encoding is refused before any row is written.
            if (auto* text = qobject_cast<TextImporter*>(owned.get()))
                checkTextEncoding(text->fileName(), text->encoding());
        } catch (...) {
            // No importer has run yet, so the shared results keep their zero defaults; the rethrow
            // leaves the error to the job.
            post(5, 0);
            post(1, 2);
            throw;
        }

        Importer& importer = *owned;
        qint64 pending[5] = {0, 0, 0, 0, 0}; // none, inserted, updated, deleted, errors
        auto flush = [&] {
            // Sends the rows counted since the last flush, not running totals, so receivers have
            // to add them up. With nothing pending no signal is sent.
            if (!(pending[0] | pending[1] | pending[2] | pending[3] | pending[4]))
                return;
            const qint64 a = pending[0], b = pending[1], c = pending[2], d = pending[3],
                         e = pending[4];
            QMetaObject::invokeMethod(
                this, [this, a, b, c, d, e] { emit records(a, b, c, d, e); }, Qt::QueuedConnection);
            for (qint64& p : pending)
                p = 0;
        };

        importer.onBeforeImport = [&](Importer& imp) {
            post(1, 1);
            post(6, imp.totalRows());
        };
        importer.onImportRecord = [&](Importer& imp) {
            // The exchange consumes the request, so one cancel() asks one question; if the user
            // chooses to go on, a later cancel() can ask again.
            if (m_cancelAsked.exchange(false) || job.isCancelled())
                imp.cancel();
            if (job.progressDue())
                flush();
        };
        importer.onAfterPost = [&](Importer& imp, ImportRow&) {
            const int action = imp.lastAction();
            // Action 2 counts in slot 2 (updated); a value outside 0 to 3, such as -1, counts in
            // slot 0 so it can't reach the error slot or leave the array.
            ++pending[action >= 0 && action <= 3 ? action : 0];
        };
        int errorCount = 0;
        importer.onImportError = [&](Importer& imp) {
            ++pending[4];
            ++errorCount;
        };
        importer.onNeedCommit = [&](Importer& imp) {
            flush();
            post(4, imp.committedCount());
        };
        importer.onImportCancel = [&](Importer&, bool& cont) {
            flush();
            post(1, 4);
            bool abort = true;
            if (!job.isCancelled()) {
                // The question is asked on the owner's thread; the worker waits for the answer
                // unless the job itself is being stopped.
                struct Answer
                {
                    QSemaphore ready;
                    std::atomic<bool> abort{true};
                };
                // Shared because the worker may stop waiting before the queued question runs; the
                // semaphore must still exist then.
                auto answer = std::make_shared<Answer>();
                QMetaObject::invokeMethod(
                    this,
                    [this, answer] {
                        // Without a handler the answer is to abort.
                        answer->abort = askAbort ? askAbort() : true;
                        answer->ready.release();
                    },
                    Qt::QueuedConnection);
                // Wakes every 50 ms to look at the job, since the owner may be blocked waiting for
                // this very thread and would then never answer. Leaving that way keeps the initial
                // answer, abort.
                while (!answer->ready.tryAcquire(1, 50)) {
                    if (job.isCancelled())
                        break;
                }
                abort = answer->abort;
            }
            cont = !abort;
            post(1, cont ? 5 : 2);
        };
        importer.onAfterImport = [&](Importer& imp) {
            flush();
            post(4, imp.committedCount());
            post(5, model->showErrorLog() ? 1 : 0);
            // A run cancelled without an error stop posts no state here; onImportCancel posts 2
            // when it aborts.
            if (!imp.canceled() && !imp.stoppedByError())
                post(1, 3);
            else if (imp.stoppedByError())
                post(1, 2);
        };
        // Called on the worker, so it just keeps the path; the finished handler shows the log on
        // the owner's thread.
        importer.openErrorLog = [shared](const QString& path) { shared->logToShow = path; };

        try {
            importer.execute();
        } catch (...) {
            // Copied here as well, so a run that fails midway still reports the rows it had
            // handled.
            shared->canceled = importer.canceled();
            shared->processed = importer.processedCount();
            shared->inserted = importer.insertedCount();
            shared->errors = errorCount;
            shared->committed = importer.committedCount();
            shared->errorLines = importer.errorLines();
            shared->firstErrors = importer.firstErrors();
            flush();
            post(5, 0);
            post(1, 2);
            throw;
        }
        shared->canceled = importer.canceled();
        shared->processed = importer.processedCount();
        shared->inserted = importer.insertedCount();
        shared->errors = errorCount;
        shared->committed = importer.committedCount();
        shared->errorLines = importer.errorLines();
        shared->firstErrors = importer.firstErrors();
    });
    // Connected before the job starts, so even a very short run can't end unnoticed.
    connect(m_job.get(), &Job::finished, this, [this, shared](const QString& error) {
        m_canceled = shared->canceled;
        m_processed = shared->processed;
        m_inserted = shared->inserted;
        m_errors = shared->errors;
        m_committed = shared->committed;
        m_errorLines = shared->errorLines;
        m_firstErrors = shared->firstErrors;
        if (!shared->logToShow.isEmpty() && showErrorLog)
            showErrorLog(shared->logToShow);
        emit finished(error);
    });
    m_job->start();
}

} // namespace calvenor::importer
