#pragma once

#include "db/SqlMonitor.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

namespace calvenor::test {

// The statements a session sends from now on (any of its connections), apart by whether the
// GUI thread sent them: turns the session's SQL monitor on.
class SentByThread
{
public:
    explicit SentByThread(db::SqlMonitor* monitor)
    {
        monitor->setActive(true);
        QObject::connect(monitor, &db::SqlMonitor::statementSentOnThread, monitor,
                         [this](const QString& sql, QThread* thread) {
                             (thread == qApp->thread() ? fromGui : fromWorkers).append(sql);
                         });
    }
    QStringList fromGui;
    QStringList fromWorkers;
};

} // namespace calvenor::test
