#include "export/ExportRun.h"

#include "export/Exporter.h"
#include "db/DbError.h"
#include "export/FileExporter.h"
#include "platform/Error.h"
#include "platform/Job.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace calvenor::exporter {

namespace {

// The error of a statement that KILL QUERY stopped (or whose connection it took).
bool stoppedByKill(const db::DbError& e)
{
    return e.isQueryInterrupted() || e.isConnectionLost();
}

} // namespace

struct ExportRun::State
{
    std::unique_ptr<Exporter> writer;
    SourceFactory source;
    std::atomic<bool> paused{false};
    std::atomic<bool> aborting{false};
    std::mutex pauseMutex;
    std::condition_variable pauseChanged;
    bool wasAborted = false; // written by the worker, read after it ended
    std::mutex ownerMutex;   // guards owner
    ExportRun* owner = nullptr;

    ~State()
    {
        // The writer is the owner thread's object: a run let go leaves it to that thread.
        if (writer && writer->thread() != QThread::currentThread())
            writer.release()->deleteLater();
    }

    void checkpoint()
    {
        if (paused.load(std::memory_order_relaxed)) {
            std::unique_lock lock(pauseMutex);
            pauseChanged.wait(lock, [this] { return !paused.load() || aborting.load(); });
        }
        // The writer stops at its next record, confirms through OnStopExport and finishes its
        // file with the rows written so far. An abort that came before the writer started its
        // run (which clears the flag) is given to it again here.
        if (aborting.load(std::memory_order_relaxed) && !writer->aborted())
            writer->abortExport();
    }

    // Runs `call(owner)` on the owner's thread while the owner exists.
    template <typename Call> void toOwner(Call call)
    {
        std::lock_guard lock(ownerMutex);
        if (ExportRun* run = owner)
            QMetaObject::invokeMethod(
                run, [run, call = std::move(call)] { call(*run); }, Qt::QueuedConnection);
    }
};

ExportRun::ExportRun(std::unique_ptr<Exporter> writer, SourceFactory source, QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>())
{
    qRegisterMetaType<calvenor::exporter::ExportProgress>();
    m_state->writer = std::move(writer);
    m_state->source = std::move(source);
    m_state->owner = this;
}

ExportRun::~ExportRun()
{
    {
        std::lock_guard lock(m_state->ownerMutex);
        m_state->owner = nullptr;
    }
    if (isRunning()) {
        abort();
        m_job->setDetachable(true);
    }
}

Exporter& ExportRun::writer() const
{
    return *m_state->writer;
}

bool ExportRun::isPaused() const
{
    return m_state->paused.load();
}

bool ExportRun::isRunning() const
{
    return m_job && m_job->isRunning();
}

void ExportRun::pause()
{
    m_state->paused = true;
}

void ExportRun::resume()
{
    {
        std::lock_guard lock(m_state->pauseMutex);
        m_state->paused = false;
    }
    m_state->pauseChanged.notify_all();
}

void ExportRun::abort()
{
    {
        std::lock_guard lock(m_state->pauseMutex);
        m_state->aborting = true;
        m_state->paused = false;
    }
    m_state->pauseChanged.notify_all();
    m_state->writer->abortExport();
    // A statement the source waits on is killed on a helper thread.
    if (m_job)
        m_job->cancel();
}

void ExportRun::start()
{
    if (m_job)
        return;
    State* state = m_state.get(); // the writer's handlers live no longer than the state
    Exporter& w = *state->writer;
    auto* file = qobject_cast<FileExporter*>(&w);
    if (file)
        file->setDeferShellActions(true);
    const ExportDialogEvents events = m_events;
    w.setOnBeginExport([events](Exporter& sender) {
        if (events.onBeginExport)
            events.onBeginExport(sender);
    });
    w.setOnEndExport([events](Exporter& sender) {
        if (events.onEndExport)
            events.onEndExport(sender);
    });
    w.setOnExportedRecord([state, events](Exporter& sender, int recNo) {
        if (events.onExportedRecord)
            events.onExportedRecord(sender, recNo);
        state->checkpoint();
    });
    w.setOnSkippedRecord([state](Exporter&, int) { state->checkpoint(); });
    w.setOnFetchedRecord([state](Exporter&, int) { state->checkpoint(); });
    if (events.onGetExportText)
        w.setOnGetExportText([events](Exporter& sender, int colNo, QString& text) {
            events.onGetExportText(sender, colNo, text);
        });
    if (events.onBeforeExportRow)
        w.setOnBeforeExportRow([events](Exporter& sender, ExportRow& row, bool& accept) {
            events.onBeforeExportRow(sender, row, accept);
        });
    // The user confirmed before abort() was called: the run stops.
    w.setOnStopExport([](Exporter&, bool& canContinue) { canContinue = false; });
    w.setProgressHandler([state](const ExportProgress& p) {
        state->toOwner([p](ExportRun& run) {
            run.m_progress = p;
            emit run.progress(p);
        });
    });

    m_job = std::make_unique<Job>([shared = m_state](Job& job) {
        State& s = *shared;
        std::shared_ptr<void> source;
        // The hook that stops the source's statement goes before the source, also when the
        // run fails.
        struct Unhook
        {
            Job& job;
            ~Unhook() { job.setCancelHook({}); }
        } unhook{job};
        try {
            if (s.source)
                source = s.source(*s.writer, job);
            s.checkpoint();
            if (s.aborting.load()) {
                // Aborted before a row was read: no file is started.
                s.wasAborted = true;
                return;
            }
            s.writer->runExport();
            s.wasAborted = s.writer->aborted() || s.aborting.load();
        } catch (const db::DbError& e) {
            // The statement the abort stopped ends the run as aborted (nothing is put in
            // place); any other error is a failure, whenever the abort came.
            if (!s.aborting.load() || !stoppedByKill(e))
                throw;
            s.wasAborted = true;
        }
    });
    connect(m_job.get(), &Job::finished, this, &ExportRun::workEnded);
    m_job->start();
}

void ExportRun::workEnded(const QString& error)
{
    // A failure is told as one whether the abort came before or after it: the file is not the
    // one the user asked for in either case. Without a failure, a confirmed abort stands.
    const bool aborted = error.isEmpty() && (m_state->wasAborted || m_state->aborting.load());
    if (error.isEmpty() && !aborted) {
        if (auto* clip = qobject_cast<DeferredClipboardExporter*>(m_state->writer.get())) {
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                QGuiApplication::clipboard()->setText(clip->text());
        }
        if (auto* file = qobject_cast<FileExporter*>(m_state->writer.get())) {
            try {
                file->runShellActions();
            } catch (const Error& e) {
                emit finished(e.message(), false);
                return;
            }
        }
    }
    emit finished(aborted ? QString() : error, aborted);
}

} // namespace calvenor::exporter
