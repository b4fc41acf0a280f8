/*
 * Runs an SQL script on a connection while its bytes are still arriving. Writes are split into
 * lines, lines are gathered until one ends with the current delimiter, and the statement is then
 * started without waiting for its result. An error may therefore surface only at a later write or
 * in finish, which must be called last to run what is left. The first error is kept and stops
 * further writing.
 */
#include "admin/ScriptSink.h"

#include "db/Connection.h"

#include <cstring>

namespace calvenor::admin {

ScriptSink::ScriptSink(db::Connection& target) : m_target(target)
{
    open(QIODevice::WriteOnly);
}

// Only ends a running statement; buffered text that finish has not sent is dropped.
ScriptSink::~ScriptSink()
{
    if (m_target.hasPendingExecute()) {
        try {
            m_target.endExecute();
        } catch (const db::DbError&) {
            // the transfer has failed already, or is being abandoned
        }
    }
}

qint64 ScriptSink::writeData(const char* data, qint64 length)
{
    if (m_error)
        return -1;
    qint64 start = 0;
    try {
        for (;;) {
            const void* found = std::memchr(data + start, '\n', size_t(length - start));
            if (!found)
                break;
            const qint64 i = static_cast<const char*>(found) - data;
            if (m_pendingLine.isEmpty()) {
                takeLine(QByteArrayView(data + start, i - start));
            } else {
                // Joins a line split between writes: "SELECT 1", then ";" and a newline, give
                // "SELECT 1;".
                m_pendingLine.append(data + start, i - start);
                takeLine(m_pendingLine);
                m_pendingLine.clear();
            }
            start = i + 1;
        }
    } catch (const db::DbError& e) {
        m_error = e;
        return -1;
    }
    m_pendingLine.append(data + start, length - start);
    return length;
}

void ScriptSink::takeLine(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (m_statement.isEmpty()) {
        const QByteArrayView trimmed = line.trimmed();
        // Tested only between statements, so blank and comment lines inside a routine's body are
        // kept.
        if (trimmed.isEmpty() || trimmed.startsWith("-- ") || trimmed == "--")
            return;
        if (trimmed.startsWith("DELIMITER ")) {
            m_delimiter = trimmed.sliced(10).trimmed().toByteArray();
            return;
        }
    } else {
        m_statement += '\n';
    }
    m_statement.append(line.data(), line.size());
    QByteArrayView end(m_statement);
    while (end.endsWith(' ') || end.endsWith('\t'))
        end.chop(1);
    if (end.endsWith(m_delimiter)) {
        m_statement.truncate(end.size() - m_delimiter.size());
        send();
    }
}

void ScriptSink::send()
{
    // The previous statement must end before the next begins; its error is thrown here, with the
    // new one unsent.
    if (m_target.hasPendingExecute())
        m_target.endExecute();
    m_target.beginExecute(m_statement);
    ++m_statements;
    m_statement.truncate(0); // keeps its room for the next statement
}

void ScriptSink::finish()
{
    if (m_error)
        throw *m_error;
    try {
        // The script's last line may lack a newline.
        if (!m_pendingLine.isEmpty()) {
            const QByteArray last = m_pendingLine;
            m_pendingLine.clear();
            takeLine(last);
        }
        if (!m_statement.trimmed().isEmpty())
            send();
        if (m_target.hasPendingExecute())
            m_target.endExecute();
    } catch (const db::DbError& e) {
        m_error = e;
        throw;
    }
}

} // namespace calvenor::admin
