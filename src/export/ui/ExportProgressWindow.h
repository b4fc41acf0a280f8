#pragma once

#include "export/ExportProgress.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace calvenor::exporter {

// The window that shows an export while it runs: state, records, time and speed, and one
// button that asks to abort the run or, once it is over, dismisses the window. Shown without
// being modal; the export dialog drives it with the codes below.
class ExportProgressWindow : public QDialog
{
    Q_OBJECT
public:
    enum Code
    {
        Begin = 1,
        Fetched = 2,
        Skipped = 3,
        Exported = 4,
        Pause = 5,
        Resume = 6,
        Abort = 7,
        Finish = 8,
        Close = 9
    };
    enum class State
    {
        Preparing,
        Fetching,
        Skipping,
        Exporting,
        Paused,
        Resumed,
        Aborted,
        Finished,
        Failed
    };

    explicit ExportProgressWindow(QWidget* parent = nullptr);

    // What a code does to the state, the timer and the counters.
    void post(int code);
    // Counts of a run reported in bulk (at most a few times a second) instead of one code per
    // record: the state follows the counter that grew. After a pause, an abort or the end the
    // counts still follow (the rows the run wrote meanwhile), the state stays.
    void setCounts(int fetched, int skipped, int exported);
    // The run failed: "Failed" with the reason.
    void fail(const QString& reason);
    QString reason() const;
    State state() const { return m_state; }
    int fetched() const { return m_fetched; }
    int skipped() const { return m_skipped; }
    int exported() const { return m_exported; }
    // One tick of the timer: a second more.
    void tick();
    bool isTimerActive() const;

signals:
    // The button was pressed while the run goes on.
    void abortRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void setState(State state);
    void buttonClicked();
    void showTime();

    QLabel* m_statusValue;
    QLabel* m_exportedLabel;
    QLabel* m_exportedValue;
    QLabel* m_timeValue;
    QLabel* m_speedValue;
    QLabel* m_reason;
    QPushButton* m_button;
    QTimer* m_timer;
    State m_state = State::Preparing;
    int m_fetched = 0;
    int m_skipped = 0;
    int m_exported = 0;
    int m_seconds = 0;
};

} // namespace calvenor::exporter
