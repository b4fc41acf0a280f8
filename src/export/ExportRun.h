#pragma once

#include "export/ExportDialogSettings.h"
#include "export/ExportProgress.h"
#include "export/writers/ClipboardExporter.h"

#include <QObject>

#include <functional>
#include <memory>

namespace calvenor {
class Job;
}

namespace calvenor::exporter {

class Exporter;

// The clipboard writer of a run off the GUI thread: it keeps the text, and the run puts it on
// the clipboard on the GUI thread when it ended well.
class DeferredClipboardExporter : public ClipboardExporter
{
    Q_OBJECT
public:
    using ClipboardExporter::ClipboardExporter;
    const QString& text() const { return m_text; }

protected:
    void putOnClipboard(const QString& text) override { m_text = text; }

private:
    QString m_text;
};

// One export of the dialog on a worker thread, so that the dialog and the main window stay
// responsive: the source is made on the worker, the writer runs there, and progress comes to
// the owner's thread at most ten times a second.
//
// Stopping: pause() holds the run before its next record (while the user is asked), resume()
// lets it go on, abort() ends it before its next record: the writer finishes its file with the
// rows written so far and puts it in place. A statement the source waits on is killed (on a
// helper thread), so an abort that finds the run waiting for a row ends it as a failed read:
// nothing is put in place, and the run counts as aborted. Any other failure is told as one
// whether it came before or after the abort (a value the writer refused, a file the full disk
// did not take): the run has failed, with its reason. A failure leaves the target file as it
// was (the writers write to a temporary file that only a run that did not fail puts in place).
// Opening or printing the file afterwards and the clipboard happen on the owner's thread when
// the run ended well.
//
// The run destroyed while it works is aborted and let go: the worker ends on its own (its file
// finished or discarded as above), nothing reaches the owner any more, and the program's end
// waits for it (Job::waitForDetached). The writer, the source and the events live as long as
// the worker.
class ExportRun : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker: gives the writer its source (setExportSource and the source itself)
    // and returns what must live as long as the run. May set the job's cancel hook.
    using SourceFactory = std::function<std::shared_ptr<void>(Exporter& writer, Job& job)>;

    ExportRun(std::unique_ptr<Exporter> writer, SourceFactory source, QObject* parent = nullptr);

    // Aborts a running export and lets it end on its own.
    ~ExportRun() override;

    // Relayed from the worker (they run there).
    void setEvents(const ExportDialogEvents& events) { m_events = events; }

    void start();
    void pause();
    void resume();
    void abort();
    bool isRunning() const;
    bool isPaused() const;

    Exporter& writer() const;
    const ExportProgress& lastProgress() const { return m_progress; }

signals:
    void progress(const calvenor::exporter::ExportProgress& progress);
    // `error` empty when the run ended well or was aborted; a run that failed is never
    // `aborted`.
    void finished(const QString& error, bool aborted);

private:
    struct State;
    void workEnded(const QString& error);

    // What the worker uses: shared with it, so that it outlives a run let go.
    std::shared_ptr<State> m_state;
    ExportDialogEvents m_events;
    std::unique_ptr<Job> m_job;
    ExportProgress m_progress;
};

} // namespace calvenor::exporter

Q_DECLARE_METATYPE(calvenor::exporter::ExportProgress)
