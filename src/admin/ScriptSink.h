#pragma once

#include "db/DbError.h"

#include <QByteArray>
#include <QIODevice>

#include <optional>

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

// A device that runs the dump script written into it on another connection, statement by
// statement, as the lines arrive, so a table of any size passes with bounded memory. It reads
// the script as the dump writer writes it: one statement ends with the line that ends in the
// delimiter; "DELIMITER x" lines change the delimiter; comment and empty lines between
// statements are skipped. Statements are pipelined: the next one is built while the server runs
// the one before.
//
// A statement the server rejects makes the write fail; error() then holds the server's error
// and nothing more is sent.
class ScriptSink : public QIODevice
{
public:
    explicit ScriptSink(db::Connection& target);
    ~ScriptSink() override;

    // Runs what is left and waits for the last statement. Throws its DbError.
    void finish();
    const std::optional<db::DbError>& error() const { return m_error; }
    qint64 statementCount() const { return m_statements; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    void takeLine(QByteArrayView line);
    void send();

    db::Connection& m_target;
    QByteArray m_pendingLine;
    QByteArray m_statement;
    QByteArray m_delimiter = ";";
    std::optional<db::DbError> m_error;
    qint64 m_statements = 0;
};

} // namespace calvenor::admin
