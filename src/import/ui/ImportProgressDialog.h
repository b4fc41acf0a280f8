#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace calvenor::importer {

// The window shown while an import runs: the state, the counts of inserted, updated and deleted
// rows and of errors, the committed rows, the elapsed time and, when the number of rows is
// known, a progress bar. Driven by message(code, value); Cancel calls the cancel function, and
// after the finish the button turns into OK.
class ImportProgressDialog : public QDialog
{
    Q_OBJECT
public:
    enum Code
    {
        State = 1,  // value: new state
        Errors = 2, // value: errors to add
        Record = 3, // value: action (0 none, 1 inserted, 2 updated, 3 deleted)
        Commit = 4, // value: rows committed so far (-1: refresh only)
        Finish = 5, // value: unused
        Total = 6   // value: rows to process
    };
    // States of code 1.
    enum
    {
        Preparing = 0,
        Importing = 1,
        Aborted = 2,
        Finished = 3,
        Paused = 4,
        Resumed = 5
    };

    explicit ImportProgressDialog(QWidget* owner = nullptr);

    std::function<void()> cancelImport;

    void message(int code, qint64 value);
    // Several records at once (what many code-3 messages do, one progress step per row).
    void addRecords(qint64 none, qint64 inserted, qint64 updated, qint64 deleted, qint64 errors);
    // The elapsed time grows by one second (the timer's tick).
    void tick();

    int state() const { return m_state; }
    bool isFinished() const { return m_finished; }
    QString statusText() const;
    QString valueText(const char* name) const; // "Processed", "Inserted", ... "Time"
    QString percentText() const;
    bool progressVisible() const;
    QPushButton* button() const { return m_button; }
    // Shows why the first rows were refused (hidden while there is none).
    void showErrorReasons(const QStringList& reasons);
    QString errorReasonsText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void refresh();
    void step(qint64 n);
    void buttonClicked();

    int m_state = Preparing;
    qint64 m_inserted = 0;
    qint64 m_updated = 0;
    qint64 m_deleted = 0;
    qint64 m_other = 0;
    qint64 m_errors = 0;
    qint64 m_committed = 0;
    qint64 m_total = 0;
    qint64 m_position = 0;
    int m_seconds = 0;
    bool m_finished = false;

    QLabel* m_status;
    QLabel* m_processed;
    QLabel* m_insertedLabel;
    QLabel* m_updatedLabel;
    QLabel* m_deletedLabel;
    QLabel* m_errorsLabel;
    QLabel* m_committedLabel;
    QLabel* m_time;
    QLabel* m_percent;
    QProgressBar* m_bar;
    QLabel* m_reasonsCaption;
    QPlainTextEdit* m_reasons;
    QPushButton* m_button;
    QTimer* m_timer;
};

} // namespace calvenor::importer
