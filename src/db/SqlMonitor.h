#pragma once

#include <QObject>
#include <QThread>

#include <atomic>

namespace calvenor::db {

// Sees every statement a connection and its readers send, passwords already masked, with the
// thread that sent it. Inactive monitors stay silent; the output pane connects to
// statementSent. Signals come from the sending thread.
class SqlMonitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    void notify(const QString& maskedSql)
    {
        if (m_active) {
            emit statementSent(maskedSql);
            emit statementSentOnThread(maskedSql, QThread::currentThread());
        }
    }

signals:
    void statementSent(const QString& sql);
    void statementSentOnThread(const QString& sql, QThread* thread);

private:
    std::atomic<bool> m_active{false};
};

} // namespace calvenor::db
