#pragma once

#include <QObject>

#include <atomic>

namespace calvenor::db {

// Sees every statement a connection sends, passwords already masked. Inactive monitors stay
// silent; the output pane connects to statementSent.
class SqlMonitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    void notify(const QString& maskedSql)
    {
        if (m_active)
            emit statementSent(maskedSql);
    }

signals:
    void statementSent(const QString& sql);

private:
    std::atomic<bool> m_active{false};
};

} // namespace calvenor::db
