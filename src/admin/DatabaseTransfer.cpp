#include "admin/DatabaseTransfer.h"

#include "admin/AdminTexts.h"
#include "admin/DumpWriter.h"
#include "admin/ScriptSink.h"
#include "db/Connection.h"
#include "platform/Job.h"

namespace calvenor::admin {

void prepareTransferDump(DumpWriter& dump, bool structure, bool data)
{
    TMyDumpObjects objects;
    if (structure)
        objects |= DumpObject::Tables;
    if (data)
        objects |= DumpObject::Data;
    dump.setObjects(objects);
    DumpOptions options;
    options.AddDrop = true;
    options.AddLock = true;
    options.DisableKeys = true;
    options.UseExtSyntax = true;
    options.UseDelayedIns = false;
    options.GenerateHeader = false;
    options.ClientScript = true;
    dump.setOptions(options);
    dump.setLineBreak("\n");
}

TableTransferResult transferTable(DumpWriter& dump, db::Connection& target, const QString& table)
{
    dump.setTableNameList({QStringList{table}});
    ScriptSink sink(target);
    try {
        dump.backup(sink);
        sink.finish();
    } catch (const Error& e) {
        if (!sink.error())
            throw; // the source failed, or the run was cancelled
    }
    if (!sink.error())
        return {};
    TableTransferResult result{false, sink.error()->message()};
    if (!target.isConnected() || sink.error()->isConnectionLost())
        return result;
    try {
        // A table stopped half way holds its lock and the script's session settings.
        target.execute(QStringLiteral("UNLOCK TABLES"));
        target.execute(QStringLiteral("SET FOREIGN_KEY_CHECKS = 1, UNIQUE_CHECKS = 1"));
    } catch (const db::DbError&) {
        // the session is gone; the next table reports that
    }
    return result;
}

DatabaseTransfer::DatabaseTransfer(TransferSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_dump(std::make_unique<DumpWriter>())
{
}

DatabaseTransfer::~DatabaseTransfer()
{
    m_job.reset(); // cancels a running transfer and waits for it
}

void DatabaseTransfer::start()
{
    if (m_job)
        return;
    m_job = std::make_unique<Job>([this](Job& job) { run(job); });
    connect(m_job.get(), &Job::finished, this, &DatabaseTransfer::finished);
    m_job->start();
}

void DatabaseTransfer::cancel()
{
    if (m_job)
        m_job->cancel();
}

bool DatabaseTransfer::isRunning() const
{
    return m_job && m_job->isRunning();
}

void DatabaseTransfer::run(Job& job)
{
    const QString dots = QStringLiteral(" ....... ");
    db::Connection source;
    source.setParams(m_settings.source);
    source.open();
    db::ConnectionParams targetParams = m_settings.target;
    targetParams.charset = m_settings.source.charset; // the script's bytes, as they are
    db::Connection target;
    target.setParams(targetParams);
    target.open();
    emit logLine(adminText("transfer.logConnected") + dots + m_settings.target.database);
    job.setCancelHook([&] {
        m_dump->cancel();
        target.cancelRunningStatement();
    });
    struct Unhook
    {
        Job& job;
        ~Unhook() { job.setCancelHook({}); }
    } unhook{job};

    emit logLine(adminText("transfer.logStart") + dots + source.database());
    prepareTransferDump(*m_dump, m_settings.structure, m_settings.data);
    m_dump->setConnection(&source);
    const int total = int(m_settings.tables.size());
    int done = 0;
    try {
        for (const QString& table : m_settings.tables) {
            if (job.isCancelled())
                throw Error(adminText("transfer.cancelled"));
            const TableTransferResult result = transferTable(*m_dump, target, table);
            emit logLine(adminText("transfer.logExport") + dots + table);
            if (result.ok) {
                ++done;
                emit logLine(adminText("transfer.logTransferred") + dots + table);
            } else {
                emit logLine(adminText("transfer.logFailed") + dots + table + QStringLiteral(": ") +
                             result.error);
            }
            emit tableDone(table, result.ok, done, total);
        }
    } catch (const Error&) {
        m_dump->setConnection(nullptr);
        target.close();
        emit logLine(adminText("transfer.logDisconnected") + dots + m_settings.target.database);
        throw;
    }
    m_dump->setConnection(nullptr);
    emit logLine(adminText("transfer.logFinish") + dots + source.database());
    target.close();
    emit logLine(adminText("transfer.logDisconnected") + dots + m_settings.target.database);
}

} // namespace calvenor::admin
