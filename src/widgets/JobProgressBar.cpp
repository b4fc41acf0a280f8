/*
 * Shows the progress of one job at a time. follow links the bar to the job's signals and keeps the
 * connections; the job's end or destruction leads to stopFollowing, which cuts them and hides the
 * bar.
 */
#include "widgets/JobProgressBar.h"

#include "platform/Job.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <limits>

namespace calvenor::widgets {

JobProgressBar::JobProgressBar(QWidget* parent)
    : QWidget(parent), m_text(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("pnlJobProgress"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    m_text->setTextFormat(Qt::PlainText);
    m_bar->setObjectName(QStringLiteral("pbJob"));
    m_bar->setTextVisible(false);
    m_bar->setMaximumHeight(m_cancel->sizeHint().height());
    m_cancel->setObjectName(QStringLiteral("btnCancelJob"));
    layout->addWidget(m_text);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The pointer turns null when the job is deleted, so a late click does nothing to it.
        if (m_job)
            m_job->cancel();
        // One request is enough; follow enables the button again for the next job.
        m_cancel->setEnabled(false);
    });
    hide();
}

void JobProgressBar::follow(Job* job, const QString& text)
{
    // Must come first, or signals of the previous job would still move or hide the bar. A null job
    // therefore just hides it.
    stopFollowing();
    m_job = job;
    if (!job)
        return;
    m_text->setText(text);
    m_bar->setRange(0, 0);
    m_cancel->setEnabled(true);
    m_connections = {
        connect(job, &Job::progress, this, &JobProgressBar::showProgress),
        connect(job, &Job::finished, this, &JobProgressBar::stopFollowing),
        connect(job, &QObject::destroyed, this, &JobProgressBar::stopFollowing),
    };
    show();
}

void JobProgressBar::showProgress(qint64 done, qint64 total, const QString& text)
{
    if (!text.isEmpty())
        m_text->setText(text);
    if (total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    // A bar counts in int: large totals are shown in proportion.
    const qint64 scale = total > std::numeric_limits<int>::max() ? total / 1000000 + 1 : 1;
    m_bar->setRange(0, int(total / scale));
    m_bar->setValue(int(qMin(done, total) / scale));
}

void JobProgressBar::stopFollowing()
{
    // Uses the kept handles and not m_job, which may already be null when the job is being
    // destroyed.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_job = nullptr;
    hide();
}

} // namespace calvenor::widgets
