/*
 * Answers the server's LOAD DATA LOCAL requests through four client library hooks that share one
 * LocalRead per request. executeLocalLoad() records the permitted file in the connection for the
 * length of one statement. gateInit() checks the requested name against it, gateRead() streams the
 * content, and gateError() hands back the stored reason when either fails.
 */
#include "db/LocalInfile.h"

#include "db/Connection.h"

#include <QFile>

#include <mysql.h>

#include <cstring>

namespace calvenor::db {

namespace {

// What one request of the server reads, or why it was refused.
struct LocalRead
{
    QFile file;
    QByteArray error;
    int code = 0;
};

int gateInit(void** state, const char* fileName, void* userData)
{
    // Handed over before any check can fail, because gateError() reads the reason from it and
    // gateEnd() frees it.
    auto* read = new LocalRead;
    *state = read;
    const auto* connection = static_cast<const Connection*>(userData);
    const QByteArray& allowed = connection->allowedLocalFile();
    // The names must match byte for byte in UTF-8; while no file is allowed, every request is
    // refused.
    if (allowed.isEmpty() || allowed != QByteArray(fileName)) {
        read->code = 2068; // CR_LOAD_DATA_LOCAL_INFILE_REJECTED
        read->error = "LOAD DATA LOCAL of '" + QByteArray(fileName) +
                      "' refused: the program did not choose that file";
        return 1;
    }
    read->file.setFileName(QString::fromUtf8(allowed));
    if (!read->file.open(QIODevice::ReadOnly)) {
        read->code = 29; // EE_FILENOTFOUND
        read->error = "Cannot read '" + allowed + "': " + read->file.errorString().toUtf8();
        return 1;
    }
    return 0;
}

int gateRead(void* state, char* buffer, unsigned length)
{
    auto* read = static_cast<LocalRead*>(state);
    const qint64 n = read->file.read(buffer, length);
    if (n < 0) {
        read->code = 2;
        read->error = "Cannot read '" + read->file.fileName().toUtf8() +
                      "': " + read->file.errorString().toUtf8();
        return -1;
    }
    return int(n);
}

void gateEnd(void* state)
{
    delete static_cast<LocalRead*>(state);
}

int gateError(void* state, char* message, unsigned length)
{
    const auto* read = static_cast<LocalRead*>(state);
    if (!read || length == 0)
        return 2068;
    // One byte is kept for the terminator: a 512-byte buffer takes at most 511 bytes of text.
    const QByteArray text = read->error.left(int(length) - 1);
    std::memcpy(message, text.constData(), size_t(text.size()));
    message[text.size()] = '\0';
    return read->code ? read->code : 2068;
}

} // namespace

void installLocalInfileGate(st_mysql* handle, Connection* connection)
{
    mysql_set_local_infile_handler(handle, gateInit, gateRead, gateEnd, gateError, connection);
}

quint64 Connection::executeLocalLoad(const QString& sql, const QString& path)
{
    // Its destructor withdraws the permission whether execute() returns or throws.
    struct Allow
    {
        QByteArray& slot;
        ~Allow() { slot.clear(); }
    } allow{m_allowedLocalFile};
    m_allowedLocalFile = path.toUtf8();
    return execute(sql);
}

} // namespace calvenor::db
