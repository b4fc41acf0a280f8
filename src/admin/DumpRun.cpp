#include "admin/DumpRun.h"

#include "admin/AdminTexts.h"
#include "admin/DumpCatalog.h"
#include "admin/DumpLiterals.h"
#include "admin/DumpNames.h"
#include "admin/DumpOutput.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/ServerDialect.h"
#include "db/SqlText.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <optional>

#include <string>

namespace calvenor::admin {

namespace {

// From about this many rows (the server's estimate) a table's rows are read in the binary
// protocol.
constexpr qint64 BinaryReadRows = 1000;

using Rows = QList<QStringList>;

// Statement texts the script writes around its content, in the form the standard dump tools
// use, so that any MySQL or MariaDB client and server take them.
const char* const ScriptStart[] = {
    "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;",
    "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;",
    "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;",
    "/*!40101 SET NAMES %1 */;",
    "/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;",
    "/*!40103 SET TIME_ZONE='%2' */;",
    "/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;",
    "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;",
    "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='%3' */;",
    "/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;",
};
const char* const ScriptEnd[] = {
    "/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;",
    "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;",
    "/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;",
    "/*!40014 SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS */;",
    "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;",
    "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;",
    "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;",
    "/*!40111 SET SQL_NOTES=@OLD_SQL_NOTES */;",
};

// Engines that take INSERT DELAYED.
bool takesDelayedInserts(const QString& engine)
{
    static const QStringList engines = {QStringLiteral("MyISAM"), QStringLiteral("MEMORY"),
                                        QStringLiteral("ARCHIVE"), QStringLiteral("BLACKHOLE")};
    return engines.contains(engine, Qt::CaseInsensitive);
}

// A name or server text in a comment line: a line break in it would end the comment.
QString commentSafe(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 0x20)
            c = QLatin1Char('?');
    }
    return text;
}

// The statement end after a definition: on its own line when the definition's last line may
// end in a comment that would swallow it.
QString terminated(const QString& definition, const char* terminator)
{
    const QString lastLine = definition.mid(definition.lastIndexOf(QLatin1Char('\n')) + 1);
    const bool comment =
        lastLine.contains(QLatin1String("--")) || lastLine.contains(QLatin1Char('#'));
    return definition + (comment ? QStringLiteral("\n") : QString()) + QLatin1String(terminator);
}

// The end (exclusive) of the back-quoted name that starts at `start`, -1 when there is none.
qsizetype quotedNameEnd(const QString& text, qsizetype start)
{
    if (start >= text.size() || text[start] != QLatin1Char('`'))
        return -1;
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('`'))
            continue;
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('`')) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

// Takes the foreign-key clauses out of a SHOW CREATE TABLE text (each on a line of its own,
// "  CONSTRAINT `name` FOREIGN KEY ...") into `clauses`, keeping the commas between the rest;
// with `checks`, the CHECK clauses ("  CONSTRAINT `name` CHECK ...") too, before them.
QString withoutConstraints(const QString& create, QStringList& clauses, bool checks)
{
    const QString prefix = QStringLiteral("  CONSTRAINT ");
    QStringList kept;
    QStringList checkClauses;
    for (const QString& line : create.split(QLatin1Char('\n'))) {
        const qsizetype end =
            line.startsWith(prefix) ? quotedNameEnd(line, prefix.size()) : qsizetype(-1);
        const bool foreignKey =
            end >= 0 && QStringView(line).sliced(end).startsWith(u" FOREIGN KEY ");
        const bool check =
            checks && end >= 0 && QStringView(line).sliced(end).startsWith(u" CHECK ");
        if (!foreignKey && !check) {
            kept.append(line);
            continue;
        }
        QString clause = line.trimmed();
        if (clause.endsWith(QLatin1Char(',')))
            clause.chop(1);
        else if (!kept.isEmpty() && kept.last().endsWith(QLatin1Char(',')))
            kept.last().chop(1); // it was the last item of the list
        (check ? checkClauses : clauses).append(clause);
    }
    clauses = checkClauses + clauses;
    return kept.join(QLatin1Char('\n'));
}

} // namespace

DumpRun::DumpRun(DumpWriter& dump, db::Connection& connection, DumpOutput& out)
    : m_dump(dump), m_c(connection), m_out(out), m_options(dump.m_options),
      m_objects(dump.m_objects)
{
    m_database = dump.m_database.isEmpty() ? connection.database() : dump.m_database;
}

void DumpRun::checkCancel() const
{
    if (m_dump.isCancelled())
        throw Error(adminText("dump.cancelled"));
}

QString DumpRun::literal(const QString& value) const
{
    return m_c.quoteString(value);
}

void DumpRun::progress(const QString& name, int num, int count, int percent)
{
    if (m_dump.m_onProgress)
        m_dump.m_onProgress(m_dump, name, num, count, percent);
}

Rows DumpRun::rows(const QString& sql)
{
    checkCancel();
    db::Query q(&m_c);
    q.setMacroCheck(false);
    q.setReadOnly(true);
    q.setFetchAll(true);
    q.setSql(sql);
    q.open();
    Rows out;
    for (int r = 0; r < q.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < q.fieldCount(); ++c)
            row.append(q.text(r, c));
        out.append(row);
    }
    return out;
}

void DumpRun::commentBlock(const QString& title)
{
    if (!m_options.GenerateHeader)
        return;
    m_out.line("-- ");
    m_out.line(commentSafe(title));
    m_out.line("-- ");
    m_out.line("");
}

void DumpRun::execute()
{
    using namespace catalog;
    const Rows session = rows(QLatin1String(SessionSettings));
    const QString savedMode = session.value(0).value(0);
    const QString savedZone = session.value(0).value(1);
    // The script is written in utf8mb4 whatever the session's character set: its values are
    // converted on the way out (appendValue).
    const QString charset = QStringLiteral("utf8mb4");
    const bool client = m_options.ClientScript;
    // TIMESTAMP values are read in the zone the script sets; a bare definition keeps the
    // session's own zone.
    if (client)
        m_c.execute(
            QString::fromLatin1(SetSessionModeAndZone)
                .arg(literal(QLatin1String(DumpSqlMode)), literal(QLatin1String(DumpTimeZone))));
    else
        m_c.execute(QString::fromLatin1(SetSessionMode).arg(literal(QLatin1String(DumpSqlMode))));

    bool snapshot = false;
    auto restore = [&] {
        if (snapshot)
            m_c.rollback();
        // There is no way back to "no database": a session that had none keeps the dump's.
        if (m_switched && !m_savedDatabase.isEmpty() && m_c.database() != m_savedDatabase)
            m_c.setDatabase(m_savedDatabase);
        if (client)
            m_c.execute(QString::fromLatin1(SetSessionModeAndZone)
                            .arg(literal(savedMode), literal(savedZone)));
        else
            m_c.execute(QString::fromLatin1(SetSessionMode).arg(literal(savedMode)));
    };

    try {
        if (m_options.GenerateHeader)
            writeHeader();
        if (client) {
            for (const char* line : ScriptStart) {
                QString text = QString::fromLatin1(line);
                text.replace(QLatin1String("%1"), charset)
                    .replace(QLatin1String("%2"), QLatin1String(DumpTimeZone))
                    .replace(QLatin1String("%3"), QLatin1String(DumpSqlMode));
                m_out.line(text);
            }
            m_out.line("");
        }
        if (m_objects.testFlag(DumpObject::Data) && !m_c.inTransaction()) {
            m_c.execute(QLatin1String(RepeatableRead));
            m_c.startTransaction(true);
            snapshot = true;
        }
        if (m_objects.testFlag(DumpObject::Database))
            writeDatabase();
        if (m_objects.testFlag(DumpObject::Users))
            writeUsers();
        const bool usedByDatabaseSection =
            m_objects.testFlag(DumpObject::Database) && m_options.AddDrop;
        if (m_options.UseDatabase && !usedByDatabaseSection &&
            (m_objects & (DumpObject::StoredProcs | DumpObject::Tables | DumpObject::Data))) {
            m_out.line(QStringLiteral("USE %1;").arg(db::quoteIdentifier(m_database)));
            m_out.line("");
        }
        if (m_objects.testFlag(DumpObject::StoredProcs))
            writeRoutines();
        if (m_objects & (DumpObject::Tables | DumpObject::Data))
            writeTables();
        if (client) {
            for (const char* line : ScriptEnd)
                m_out.line(line);
            m_out.line("");
        }
    } catch (...) {
        try {
            restore();
        } catch (...) {
            // The first failure is the one to report (often the session itself is gone).
        }
        throw;
    }
    restore();
}

void DumpRun::writeHeader()
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    m_out.line(
        QStringLiteral("-- MySQL Calvenor version: %1").arg(QLatin1String(CALVENOR_VERSION)));
    m_out.line(QStringLiteral("-- MySQL server version: %1").arg(commentSafe(m_c.serverVersion())));
    m_out.line(QStringLiteral("-- MySQL client version: %1")
                   .arg(commentSafe(db::Connection::clientVersion())));
    m_out.line(QStringLiteral("-- Script date %1 %2")
                   .arg(locale.toString(now.date(), QLocale::ShortFormat),
                        locale.toString(now.time(), QLocale::LongFormat)));
    m_out.line(QStringLiteral("-- ") + QString(70, QLatin1Char('-')) + QLatin1Char(' '));
    m_out.line(QStringLiteral("-- Server: %1").arg(commentSafe(m_c.params().server)));
    m_out.line(QStringLiteral("-- Database: %1").arg(commentSafe(m_database)));
    m_out.line("");
}

void DumpRun::writeDatabase()
{
    const QString db = db::quoteIdentifier(m_database);
    commentBlock(QStringLiteral("-- Database %1 structure").arg(db));
    if (m_options.AddDrop) {
        m_out.line("USE mysql;");
        m_out.line(QStringLiteral("DROP DATABASE IF EXISTS %1;").arg(db));
    }
    // The server's own statement keeps the database's character set and collation.
    const Rows create = rows(QString::fromLatin1(catalog::ShowCreateDatabase).arg(db));
    m_out.line(create.value(0).value(1) + QLatin1Char(';'));
    if (m_options.AddDrop)
        m_out.line(QStringLiteral("USE %1;").arg(db));
    m_out.line("");
}

namespace {

// The roles that `holders` hold, directly or through other roles, in name order; `edges` are
// the server's role grants (grantee user, grantee host, role name, role host).
QList<QStringList> heldRoles(const QList<QStringList>& holders, const Rows& edges)
{
    QList<QStringList> found;
    QList<QStringList> pending = holders;
    while (!pending.isEmpty()) {
        const QStringList holder = pending.takeFirst();
        for (const QStringList& edge : edges) {
            const QStringList role{edge.value(2), edge.value(3)};
            if (edge.value(0) != holder.value(0) || edge.value(1) != holder.value(1) ||
                found.contains(role))
                continue;
            found.append(role);
            pending.append(role);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

std::optional<Rows> DumpRun::grantsOf(const QString& account)
{
    try {
        return rows(QString::fromLatin1(catalog::ShowGrants).arg(account));
    } catch (const db::DbError& e) {
        if (e.isConnectionLost() || m_dump.isCancelled())
            throw;
        // An account the server shows no grants for is left out, not the whole dump.
        m_out.line(QStringLiteral("-- ") +
                   commentSafe(adminText("dump.grantsSkipped").arg(account, e.message())));
        return std::nullopt;
    }
}

void DumpRun::writeGrants(const Rows& grants)
{
    for (const QStringList& grant : grants)
        m_out.line(grant.value(0) + QLatin1Char(';'));
}

void DumpRun::writeUsers()
{
    commentBlock(QStringLiteral("-- User permissions"));
    const db::ServerDialect dialect = m_c.dialect();
    db::Query users(&m_c);
    users.setMacroCheck(false);
    users.setFetchAll(true);
    // The server's reserved accounts and roles are not accounts a restore should make.
    users.setSql(QLatin1String(catalog::Users) + QStringLiteral(" WHERE ") +
                 dialect.userAccountsCondition());
    users.open();
    const int userCol = users.fieldIndexOf(u"User");
    const int hostCol = users.fieldIndexOf(u"Host");
    QList<QStringList> holders;
    for (int r = 0; r < users.rowCount(); ++r)
        holders.append({users.text(r, userCol), users.text(r, hostCol)});
    users.close();

    // The roles the accounts hold come first, each with its grants: a GRANT of a role or a SET
    // DEFAULT ROLE of an account fails where the role is missing.
    QStringList roles;
    // Default roles SHOW GRANTS does not write (MySQL), by account.
    QHash<QString, QStringList> defaultRoles;
    if (dialect.hasRoles()) {
        try {
            for (const QStringList& role : heldRoles(holders, rows(dialect.roleGrantsQuery())))
                roles.append(dialect.roleName(role.value(0), role.value(1)));
            if (const QString query = dialect.defaultRolesQuery(); !query.isEmpty()) {
                for (const QStringList& row : rows(query))
                    defaultRoles[db::scriptFileAccount(row.value(0), row.value(1),
                                                       db::AccountQuotes::BackQuotes)]
                        .append(dialect.roleName(row.value(2), row.value(3)));
            }
        } catch (const db::DbError& e) {
            if (e.isConnectionLost() || m_dump.isCancelled())
                throw;
            roles.clear();
            defaultRoles.clear();
            m_out.line(QStringLiteral("-- ") +
                       commentSafe(adminText("dump.rolesSkipped").arg(e.message())));
        }
    }
    // Every role exists before any is granted to another.
    for (const QString& role : roles)
        m_out.line(dialect.createRoleStatement(role) + QLatin1Char(';'));
    for (const QString& role : roles) {
        if (const std::optional<Rows> grants = grantsOf(role))
            writeGrants(*grants);
    }

    // The grants alone make no account on MySQL 8 and carry no password on either server: the
    // account is created first, as the server shows it, unless the restoring server has it.
    const bool createUsers = dialect.showsCreateUser();
    const QString createUser = QStringLiteral("CREATE USER ");
    for (const QStringList& holder : holders) {
        const QString account =
            db::scriptFileAccount(holder.value(0), holder.value(1), db::AccountQuotes::BackQuotes);
        QString create;
        if (createUsers) {
            // An account the server does not show this way keeps its grants in the dump.
            try {
                create = rows(QString::fromLatin1(catalog::ShowCreateUser).arg(account))
                             .value(0)
                             .value(0);
                if (create.startsWith(createUser))
                    create.insert(createUser.size(), QStringLiteral("IF NOT EXISTS "));
            } catch (const db::DbError& e) {
                if (e.isConnectionLost() || m_dump.isCancelled())
                    throw;
                m_out.line(
                    QStringLiteral("-- ") +
                    commentSafe(adminText("dump.createUserSkipped").arg(account, e.message())));
            }
        }
        const std::optional<Rows> grants = grantsOf(account);
        if (!grants)
            continue;
        if (!create.isEmpty())
            m_out.line(create + QLatin1Char(';'));
        writeGrants(*grants);
        if (defaultRoles.contains(account))
            m_out.line(dialect.setDefaultRolesStatement(defaultRoles.value(account), account) +
                       QLatin1Char(';'));
    }
    m_out.line("");
}

void DumpRun::writeDefinition(const QString& definition, const QString& sqlMode)
{
    if (!m_options.ClientScript) {
        m_out.line(terminated(definition, ";"));
        return;
    }
    m_out.line("/*!50003 SET @saved_sql_mode = @@sql_mode */;");
    if (m_dump.m_target) {
        m_out.line(QStringLiteral("/*!50003 SET sql_mode = %1 */;")
                       .arg(db::scriptFileLiteral(m_dump.m_target->sqlModeFor(sqlMode))));
    } else {
        // MySQL 8 refuses the modes it removed (NO_AUTO_CREATE_USER, ...), which MariaDB and
        // MySQL 5.7 keep with their routines: MySQL reads the first assignment alone, MariaDB
        // both.
        const QString portable =
            db::ServerDialect(db::ServerKind::MySql, 80000).sqlModeFor(sqlMode);
        if (portable == sqlMode)
            m_out.line(QStringLiteral("/*!50003 SET sql_mode = %1 */;")
                           .arg(db::scriptFileLiteral(sqlMode)));
        else
            m_out.line(QStringLiteral("/*!50003 SET sql_mode = %1 */ /*M!50003 , sql_mode = %2 */;")
                           .arg(db::scriptFileLiteral(portable), db::scriptFileLiteral(sqlMode)));
    }
    m_out.line("DELIMITER ;;");
    m_out.line(terminated(definition, ";;"));
    m_out.line("DELIMITER ;");
    m_out.line("/*!50003 SET sql_mode = @saved_sql_mode */;");
}

QString DumpRun::forTarget(const QString& createText)
{
    if (!m_dump.m_target)
        return createText;
    QStringList mapped;
    const QString text = m_dump.m_target->withCollationsFor(createText, &mapped);
    if (m_dump.m_onNote) {
        for (const QString& note : mapped)
            m_dump.m_onNote(note);
    }
    return text;
}

void DumpRun::useDatabase(const QString& database)
{
    if (database.isEmpty() || m_c.database() == database)
        return;
    if (!m_switched) {
        m_savedDatabase = m_c.database();
        m_switched = true;
    }
    m_c.setDatabase(database);
}

void DumpRun::writeRoutines()
{
    struct Routine
    {
        QStringList parts; // as written into the script
        QString database;
        QString type;
    };
    QList<Routine> routines;
    if (m_dump.m_procNames.isEmpty()) {
        for (const QStringList& row :
             rows(QString::fromLatin1(catalog::RoutinesOf).arg(literal(m_database))))
            routines.append({{row.value(0)}, m_database, row.value(1)});
    } else {
        for (const QStringList& parts : m_dump.m_procNames) {
            const QString database = parts.size() > 1 ? parts.first() : m_database;
            const Rows types = rows(QString::fromLatin1(catalog::RoutineTypes)
                                        .arg(literal(database), literal(parts.last())));
            // A routine that is not there: SHOW CREATE below gives the server's own error.
            if (types.isEmpty())
                routines.append({parts, database, QStringLiteral("PROCEDURE")});
            for (const QStringList& row : types)
                routines.append({parts, database, row.value(1)});
        }
    }
    const int count = int(routines.size());
    for (int i = 0; i < count; ++i) {
        const Routine& routine = routines[i];
        const QString name = db::quoteQualified(routine.parts);
        progress(name, i, count, 0);
        commentBlock(QStringLiteral("-- StoredProc  %1").arg(name));
        if (m_options.AddDrop)
            m_out.line(QStringLiteral("DROP %1 IF EXISTS %2;").arg(routine.type, name));
        useDatabase(routine.database);
        db::Query q(&m_c);
        q.setMacroCheck(false);
        q.setFetchAll(true);
        q.setSql(
            QString::fromLatin1(catalog::ShowCreateRoutine)
                .arg(routine.type, db::quoteQualified(routine.database, routine.parts.last())));
        q.open();
        if (q.rowCount() == 0 || q.isNull(0, 2))
            throw Error(adminText("dump.noDefinition").arg(name));
        writeDefinition(q.text(0, 2), q.text(0, 1));
        m_out.line("");
        m_out.line("");
    }
}

QList<TableEntry> DumpRun::tableEntries()
{
    auto entryOf = [](const QStringList& row) {
        TableEntry e;
        e.name = row.value(0);
        e.view = row.value(1) == QLatin1String("VIEW");
        e.engine = row.value(2);
        e.estimatedRows = row.value(3).toLongLong();
        return e;
    };
    QList<TableEntry> entries;
    if (m_dump.m_tableNames.isEmpty()) {
        for (const QStringList& row :
             rows(QString::fromLatin1(catalog::TablesOf).arg(literal(m_database)))) {
            TableEntry e = entryOf(row);
            e.database = m_database;
            e.parts = {e.name};
            entries.append(e);
        }
        return entries;
    }
    // What the server knows of the named tables, one query per database.
    QHash<QString, QHash<QString, QStringList>> known;
    QHash<QString, int> namesPerDatabase;
    for (const QStringList& parts : m_dump.m_tableNames)
        ++namesPerDatabase[parts.size() > 1 ? parts.first() : m_database];
    for (const QStringList& parts : m_dump.m_tableNames) {
        const QString database = parts.size() > 1 ? parts.first() : m_database;
        if (!known.contains(database) || namesPerDatabase[database] == 1) {
            const QString sql = namesPerDatabase[database] == 1
                                    ? QString::fromLatin1(catalog::TableOf)
                                          .arg(literal(database), literal(parts.last()))
                                    : QString::fromLatin1(catalog::TablesOf).arg(literal(database));
            QHash<QString, QStringList>& tables = known[database];
            for (const QStringList& row : rows(sql))
                tables.insert(row.value(0), row);
        }
        const QHash<QString, QStringList>& tables = known[database];
        QStringList row = tables.value(parts.last());
        if (row.isEmpty()) {
            for (auto it = tables.begin(); it != tables.end(); ++it) {
                if (it.key().compare(parts.last(), Qt::CaseInsensitive) == 0)
                    row = it.value();
            }
        }
        // A table the server does not list: SHOW CREATE TABLE gives the server's own error.
        TableEntry e = row.isEmpty() ? TableEntry() : entryOf(row);
        e.name = parts.last();
        e.database = database;
        e.parts = parts;
        entries.append(e);
    }
    return entries;
}

void DumpRun::writeTables()
{
    QList<TableEntry> entries = tableEntries();
    QList<TableEntry> tables;
    QList<TableEntry> views;
    for (TableEntry& e : entries)
        (e.view ? views : tables).append(e);
    const bool structure = m_objects.testFlag(DumpObject::Tables);
    if (!structure)
        views.clear(); // a view holds no data of its own

    // Views come after the tables, each after the views it reads from.
    for (TableEntry& v : views) {
        useDatabase(v.database);
        const Rows create = rows(QString::fromLatin1(catalog::ShowCreateView)
                                     .arg(db::quoteQualified(v.database, v.name)));
        v.viewDefinition = create.value(0).value(1);
    }
    QList<TableEntry> ordered;
    QList<bool> placed(views.size(), false);
    while (ordered.size() < views.size()) {
        bool progressMade = false;
        for (qsizetype i = 0; i < views.size(); ++i) {
            if (placed[i])
                continue;
            bool ready = true;
            for (qsizetype j = 0; j < views.size() && ready; ++j) {
                if (j != i && !placed[j] &&
                    views[i].viewDefinition.contains(db::quoteIdentifier(views[j].name)))
                    ready = false;
            }
            if (ready) {
                ordered.append(views[i]);
                placed[i] = true;
                progressMade = true;
            }
        }
        if (!progressMade) { // names that only look like references: keep the listed order
            for (qsizetype i = 0; i < views.size(); ++i) {
                if (!placed[i]) {
                    ordered.append(views[i]);
                    placed[i] = true;
                }
            }
        }
    }

    const int count = int(tables.size() + ordered.size());
    int num = 0;
    for (const TableEntry& t : tables)
        writeTable(t, num++, count);
    for (const TableEntry& v : ordered)
        writeView(v, num++, count);
}

void DumpRun::writeTable(const TableEntry& table, int num, int count)
{
    const QString t = db::quoteQualified(table.parts);
    progress(t, num, count, 0);
    const bool structure = m_objects.testFlag(DumpObject::Tables);
    if (structure && m_dump.m_replaceWhenComplete) {
        writeStagedTable(table, t, num, count);
        return;
    }
    if (structure) {
        commentBlock(QStringLiteral("-- Table structure for table  %1").arg(t));
        if (m_options.AddDrop)
            m_out.line(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(t));
        const Rows create = rows(QString::fromLatin1(catalog::ShowCreateTable)
                                     .arg(db::quoteQualified(table.database, table.name)));
        m_out.line(forTarget(create.value(0).value(1)) + QLatin1Char(';'));
        m_out.line("");
        progress(t, num, count, 0);
    }
    if (m_objects.testFlag(DumpObject::Data)) {
        commentBlock(QStringLiteral("-- Dumping data for table %1").arg(t));
        if (m_dump.m_replaceWhenComplete) {
            // One transaction, so a run that stops half way leaves the old rows.
            m_out.line("SET autocommit = 0;");
            if (m_options.AddLock)
                m_out.line(QStringLiteral("LOCK TABLES %1 WRITE;").arg(t));
            m_out.line(QStringLiteral("DELETE FROM %1;").arg(t));
            writeRows(table, t, num, count, false);
            m_out.line("COMMIT;");
            if (m_options.AddLock)
                m_out.line("UNLOCK TABLES;");
            m_out.line("SET autocommit = 1;");
        } else {
            if (m_options.AddDrop && !structure)
                m_out.line(QStringLiteral("TRUNCATE TABLE %1;").arg(t));
            writeRows(table, t, num, count);
        }
    }
    if (structure)
        writeTriggers(table, t);
    m_out.line("");
}

void DumpRun::writeStagedTable(const TableEntry& table, const QString& t, int num, int count)
{
    QStringList stagingParts = table.parts;
    stagingParts.last() = m_dump.stagingName(table.name);
    const QString staging = db::quoteQualified(stagingParts);
    commentBlock(QStringLiteral("-- Table structure for table  %1").arg(t));
    const Rows create = rows(QString::fromLatin1(catalog::ShowCreateTable)
                                 .arg(db::quoteQualified(table.database, table.name)));
    const QString text = forTarget(create.value(0).value(1));
    const QString head = QStringLiteral("CREATE TABLE ");
    const qsizetype nameEnd = text.startsWith(head) ? quotedNameEnd(text, head.size()) : -1;
    if (nameEnd < 0)
        throw Error(adminText("dump.noDefinition").arg(t));
    // Foreign key names are unique in a database, and so are CHECK names on some servers: the
    // copy gets them once it has the table's name.
    QStringList foreignKeys;
    const bool moveChecks = m_dump.m_target && m_dump.m_target->checkNamesPerDatabase();
    m_out.line(head + db::quoteIdentifier(stagingParts.last()) +
               withoutConstraints(text.mid(nameEnd), foreignKeys, moveChecks) + QLatin1Char(';'));
    m_out.line("");
    if (m_objects.testFlag(DumpObject::Data)) {
        commentBlock(QStringLiteral("-- Dumping data for table %1").arg(t));
        writeRows(table, staging, num, count);
    }
    // The copy is complete: it takes the table's place.
    m_out.line(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(t));
    m_out.line(QStringLiteral("RENAME TABLE %1 TO %2;").arg(staging, t));
    if (!foreignKeys.isEmpty())
        m_out.line(QStringLiteral("ALTER TABLE %1 ADD %2;")
                       .arg(t, foreignKeys.join(QLatin1String(", ADD "))));
    writeTriggers(table, t);
    m_out.line("");
}

void DumpRun::writeView(const TableEntry& view, int num, int count)
{
    const QString v = db::quoteQualified(view.parts);
    progress(v, num, count, 0);
    commentBlock(QStringLiteral("-- View structure for view  %1").arg(v));
    if (m_options.AddDrop)
        m_out.line(QStringLiteral("DROP VIEW IF EXISTS %1;").arg(v));
    m_out.line(view.viewDefinition + QLatin1Char(';'));
    m_out.line("");
    m_out.line("");
}

void DumpRun::writeRows(const TableEntry& table, const QString& t, int num, int count, bool frame)
{
    // The columns to read and write: generated columns are left to the server; a FLOAT
    // without a scale is read as a DOUBLE, because its own text keeps only six digits.
    QStringList selectList;
    QStringList insertList;
    QList<bool> floatAsDouble;
    bool plain = true;
    // Read from the table in its own database, whatever the session's current one.
    const QString source = db::quoteQualified(table.database, table.name);
    for (const QStringList& col : rows(QString::fromLatin1(catalog::ShowColumns).arg(source))) {
        const QString name = db::quoteIdentifier(col.value(0));
        const QString type = col.value(1).trimmed().toLower();
        const QString extra = col.value(5).toUpper();
        if (extra.contains(QLatin1String("VIRTUAL")) || extra.contains(QLatin1String("STORED")) ||
            extra.contains(QLatin1String("PERSISTENT"))) {
            plain = false;
            continue;
        }
        if (extra.contains(QLatin1String("INVISIBLE")))
            plain = false;
        const bool isFloat = type.startsWith(QLatin1String("float")) && !type.contains('(');
        selectList.append(isFloat ? name + QLatin1String(" + 0e0") : name);
        insertList.append(name);
        floatAsDouble.append(isFloat);
    }
    const bool anyFloat = floatAsDouble.contains(true);
    const QString select =
        QString::fromLatin1(catalog::SelectRows)
            .arg(plain && !anyFloat ? QStringLiteral("*") : selectList.join(QLatin1String(", ")),
                 source);

    // MySQL 5.7 and later turn INSERT DELAYED into INSERT with a warning.
    const bool delayed = m_options.UseDelayedIns && !m_options.AddLock &&
                         takesDelayedInserts(table.engine) &&
                         (m_dump.m_target ? *m_dump.m_target : m_c.dialect()).takesDelayedInserts();
    QString headText =
        delayed ? QStringLiteral("INSERT DELAYED INTO ") : QStringLiteral("INSERT INTO ");
    headText += t;
    if (!plain)
        headText += QStringLiteral(" (") + insertList.join(QLatin1String(", ")) + QLatin1Char(')');
    headText += QLatin1String(" VALUES");
    const QByteArray head = headText.toUtf8();

    db::Query q(&m_c);
    q.setMacroCheck(false);
    q.setReadOnly(true);
    q.setUnidirectional(true);
    // The server sends numbers and dates as they are stored; the rows read as the same texts.
    // The statement is prepared first, one more round trip: worth it for a table of many rows.
    q.setBinaryRows(table.estimatedRows >= BinaryReadRows);
    q.setFetchRows(1);
    q.setSql(select);
    q.open();
    QList<ValueForm> forms;
    // The session's character set stays as it is while the rows stream; each column's text is
    // in it, but a JSON value of MySQL comes in UTF-8 whatever the session's set (no codec).
    QList<const db::TextCodec*> codecs;
    for (int c = 0; c < q.fieldCount(); ++c) {
        forms.append(valueFormFor(q.field(c), c < floatAsDouble.size() && floatAsDouble[c]));
        codecs.append(q.field(c).codec);
    }
    const int columns = q.fieldCount();

    const bool extended = m_options.UseExtSyntax;
    const qint64 statementLength = m_dump.m_statementLength;
    qint64 running = 0;
    bool start = true;
    // With extended inserts a row's line ends in "," only when another row follows; until the
    // next row (or the end) is known its line stays open.
    bool open = false;
    int lastPercent = -1;
    qint64 rowNumber = 0;
    const qint64 written = q.readForward([&](const db::RowCells& row) {
        checkCancel();
        if (rowNumber == 0) {
            if (frame && m_options.AddLock)
                m_out.line(QStringLiteral("LOCK TABLES %1 WRITE;").arg(t));
            if (frame && m_options.DisableKeys)
                m_out.line(QStringLiteral("/*!40000 ALTER TABLE %1 DISABLE KEYS */;").arg(t));
        }
        ++rowNumber;
        const qint64 estimate = table.estimatedRows;
        const int percent = estimate > 0 ? int(qMin<qint64>(100, rowNumber * 100 / estimate)) : 0;
        if (percent != lastPercent) {
            progress(t, num, count, percent);
            lastPercent = percent;
        }
        std::string& out = m_out.buffer();
        if (open) {
            out.push_back(',');
            m_out.endLine();
            open = false;
        }
        if (extended) {
            if (start) {
                m_out.line(QByteArrayView(head));
                running = head.size() + 2;
                start = false;
            }
            out.append("  (", 3);
        } else {
            out.append(head.constData(), size_t(head.size()));
            out.append(" (", 2);
        }
        for (int c = 0; c < columns; ++c) {
            if (c)
                out.append(", ", 2);
            if (row.isNull(c))
                out.append("NULL", 4);
            else
                appendValue(out, forms[c], row.cell(c), codecs[c]);
        }
        out.push_back(')');
        if (extended) {
            const qint64 length = m_out.lineLength();
            running += length + 2;
            if (running > statementLength - 2 * length) {
                out.push_back(';');
                m_out.endLine();
                start = true;
            } else {
                open = true;
            }
        } else {
            out.push_back(';');
            m_out.endLine();
        }
        return true;
    });
    if (open) {
        m_out.buffer().push_back(';');
        m_out.endLine();
    }
    if (written == 0 || !frame)
        return;

    if (m_options.DisableKeys)
        m_out.line(QStringLiteral("/*!40000 ALTER TABLE %1 ENABLE KEYS */;").arg(t));
    if (m_options.AddLock)
        m_out.line("UNLOCK TABLES;");
}

void DumpRun::writeTriggers(const TableEntry& table, const QString& t)
{
    const Rows triggers = rows(
        QString::fromLatin1(catalog::TriggersOf).arg(literal(table.database), literal(table.name)));
    if (triggers.isEmpty())
        return;
    commentBlock(QStringLiteral("-- Triggers of table  %1").arg(t));
    useDatabase(table.database);
    for (const QStringList& trigger : triggers) {
        const QString name = db::quoteQualified(table.database, trigger.value(0));
        db::Query q(&m_c);
        q.setMacroCheck(false);
        q.setFetchAll(true);
        q.setSql(QString::fromLatin1(catalog::ShowCreateTrigger).arg(name));
        q.open();
        if (q.rowCount() == 0 || q.isNull(0, 2))
            throw Error(adminText("dump.noDefinition").arg(name));
        writeDefinition(q.text(0, 2), q.text(0, 1));
    }
    m_out.line("");
}

} // namespace calvenor::admin
