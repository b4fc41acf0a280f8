#pragma once

#include "admin/DumpWriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

class DumpOutput;

// What a dump knows of one table or view it writes.
struct TableEntry
{
    QStringList parts; // the name as written into the script (one part, or database and name)
    QString database;
    QString name;
    bool view = false;
    QString engine;
    qint64 estimatedRows = 0;
    QString viewDefinition;
};

// One backup: the connection, the output and the settings of the dump it serves.
class DumpRun
{
public:
    DumpRun(DumpWriter& dump, db::Connection& connection, DumpOutput& out);

    void execute();

private:
    QList<QStringList> rows(const QString& sql);
    void checkCancel() const;
    QString literal(const QString& value) const;
    void progress(const QString& name, int num, int count, int percent);
    void commentBlock(const QString& title);

    void writeHeader();
    void writeDatabase();
    void writeUsers();
    // SHOW GRANTS of an account or role; none (and a comment saying why) when the server
    // refuses it.
    std::optional<QList<QStringList>> grantsOf(const QString& account);
    void writeGrants(const QList<QStringList>& grants);
    void writeRoutines();
    void writeTables();
    QList<TableEntry> tableEntries();
    void writeTable(const TableEntry& table, int num, int count);
    void writeView(const TableEntry& view, int num, int count);
    // Writes the rows as INSERT statements into `quoted`; `frame` adds the LOCK TABLES and
    // DISABLE KEYS statements the options ask for.
    void writeRows(const TableEntry& table, const QString& quoted, int num, int count,
                   bool frame = true);
    // The table's structure and rows under its staging name, then swapped in.
    void writeStagedTable(const TableEntry& table, const QString& quoted, int num, int count);
    void writeTriggers(const TableEntry& table, const QString& quoted);
    // A routine or trigger definition with its own sql_mode.
    void writeDefinition(const QString& definition, const QString& sqlMode);
    // A CREATE text as the target server takes it (its collations); notes what changed.
    QString forTarget(const QString& createText);
    // Makes `database` the connection's current one, so that the server's CREATE texts of views,
    // routines and triggers name no database of their own; finish() puts the first one back.
    void useDatabase(const QString& database);

    DumpWriter& m_dump;
    db::Connection& m_c;
    DumpOutput& m_out;
    const DumpOptions m_options;
    const TMyDumpObjects m_objects;
    QString m_database;
    QString m_savedDatabase; // the connection's current database before useDatabase
    bool m_switched = false;
};

} // namespace calvenor::admin
