#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace calvenor {
class Job;
}

namespace calvenor::widgets {

// A slim bar that a window shows while one of its jobs runs: what is being done, the job's
// progress (a busy bar while the total is unknown) and a Cancel button ("btnCancelJob") that
// cancels the job. Hidden while no job runs; it hides itself when the job finishes or goes away.
// GUI thread only.
class JobProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit JobProgressBar(QWidget* parent = nullptr);

    // Shows the bar for `job` with `text` until the job finishes. Progress texts of the job, when
    // not empty, replace the text.
    void follow(Job* job, const QString& text);
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void showProgress(qint64 done, qint64 total, const QString& text);
    void stopFollowing();

    QPointer<Job> m_job;
    QList<QMetaObject::Connection> m_connections;
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

} // namespace calvenor::widgets
