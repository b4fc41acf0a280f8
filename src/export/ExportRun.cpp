#include "export/ExportRun.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "export/Exporter.h"
#include "export/FileExporter.h"
#include "platform/Error.h"
#include "platform/Job.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace calvenor::exporter {

ExportRun::ExportRun(std::unique_ptr<Exporter> writer, SourceFactory source, QObject* parent)
    : QObject(parent), m_writer(std::move(writer)), m_source(std::move(source))
{
    qRegisterMetaType<calvenor::exporter::ExportProgress>();
}

ExportRun::~ExportRun()
{
    if (isRunning()) {
        abort();
        m_job->cancel();
        wait();
    }
}

bool ExportRun::isRunning() const
{
    return m_job && m_job->isRunning();
}

void ExportRun::wait()
{
    if (m_job)
        m_job->wait();
}

void ExportRun::waitEnded()
{
    if (!m_job)
        return;
    m_job->wait();
    // The end of the run is on its way to this thread as a queued call: deliver it now.
    QCoreApplication::sendPostedEvents(m_job.get(), QEvent::MetaCall);
}

void ExportRun::pause()
{
    m_paused = true;
}

void ExportRun::resume()
{
    {
        std::lock_guard lock(m_pauseMutex);
        m_paused = false;
    }
    m_pauseChanged.notify_all();
}

void ExportRun::abort()
{
    {
        std::lock_guard lock(m_pauseMutex);
        m_aborting = true;
        m_paused = false;
    }
    m_pauseChanged.notify_all();
    m_writer->abortExport();
}

void ExportRun::checkpoint()
{
    if (m_paused.load(std::memory_order_relaxed)) {
        std::unique_lock lock(m_pauseMutex);
        m_pauseChanged.wait(lock, [this] { return !m_paused.load() || m_aborting.load(); });
    }
    // The writer stops at its next record, confirms through OnStopExport and finishes its
    // file with the rows written so far. An abort that came before the writer started its run
    // (which clears the flag) is given to it again here.
    if (m_aborting.load(std::memory_order_relaxed) && !m_writer->aborted())
        m_writer->abortExport();
}

void ExportRun::start()
{
    if (m_job)
        return;
    Exporter& w = *m_writer;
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
    w.setOnExportedRecord([this, events](Exporter& sender, int recNo) {
        if (events.onExportedRecord)
            events.onExportedRecord(sender, recNo);
        checkpoint();
    });
    w.setOnSkippedRecord([this](Exporter&, int) { checkpoint(); });
    w.setOnFetchedRecord([this](Exporter&, int) { checkpoint(); });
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
    w.setProgressHandler([this](const ExportProgress& p) {
        QMetaObject::invokeMethod(
            this,
            [this, p] {
                m_progress = p;
                emit progress(p);
            },
            Qt::QueuedConnection);
    });

    m_job = std::make_unique<Job>([this](Job& job) {
        std::shared_ptr<void> source = m_source ? m_source(*m_writer, job) : nullptr;
        checkpoint();
        if (m_aborting.load()) {
            // Aborted before a row was read: no file is started.
            m_wasAborted = true;
        } else {
            m_writer->runExport();
            m_wasAborted = m_writer->aborted() || m_aborting.load();
        }
        job.setCancelHook({});
        source.reset();
    });
    connect(m_job.get(), &Job::finished, this, &ExportRun::workEnded);
    m_job->start();
}

ExportRun::SourceFactory ExportRun::streamingQuery(const db::ConnectionParams& params,
                                                   const QString& sql)
{
    return [params, sql](Exporter& writer, Job& job) -> std::shared_ptr<void> {
        struct Stream
        {
            db::Connection connection;
            std::unique_ptr<db::Query> query;
        };
        auto stream = std::make_shared<Stream>();
        stream->connection.setParams(params);
        stream->connection.open();
        db::Connection* connection = &stream->connection;
        job.setCancelHook([connection] { connection->cancelRunningStatement(); });
        stream->query = std::make_unique<db::Query>(connection);
        stream->query->setUnidirectional(true);
        stream->query->setMacroCheck(false);
        stream->query->setSql(sql);
        stream->query->open();
        writer.setExportSource(SourceKind::DataSet);
        writer.setDataSet(stream->query.get());
        // The query goes before its connection.
        return std::shared_ptr<void>(stream, stream.get());
    };
}

void ExportRun::workEnded(const QString& error)
{
    const bool aborted = m_wasAborted || m_aborting.load();
    if (error.isEmpty() && !aborted) {
        if (auto* clip = qobject_cast<DeferredClipboardExporter*>(m_writer.get())) {
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                QGuiApplication::clipboard()->setText(clip->text());
        }
        if (auto* file = qobject_cast<FileExporter*>(m_writer.get())) {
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
