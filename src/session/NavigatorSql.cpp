/*
 * Builds the SQL that lists a navigator folder or drops an object, and the text of the drop
 * question. Statements start from a template, to which names are added as quoted identifiers, the
 * filter as a string literal and a matched database as hexadecimal bytes. Nothing is sent from
 * here: the connection only quotes the filter and supplies its dialect's condition on user
 * accounts. Pieces are joined without added blanks in most places, so the templates must bring
 * their own.
 */
#include "session/NavigatorSql.h"

#include "session/MacroTemplate.h"
#include "db/Connection.h"
#include "db/SqlText.h"
#include "session/AppTexts.h"
#include "session/NavigatorTexts.h"
#include "session/ProjectStrings.h"
#include "session/SqlTemplates.h"

namespace calvenor::session {

namespace {

QString from(const QString& database)
{
    return appText(AppText::SqlFromPiece) + db::quoteIdentifier(database);
}

QString likeClause(const QString& filter, const db::Connection& connection)
{
    // The filter is a LIKE pattern, so % and _ in it work as wildcards. An empty one adds no
    // clause and the whole folder is listed.
    return filter.isEmpty()
               ? QString()
               : navigatorText(NavigatorText::LikePiece) + connection.quoteString(filter);
}

// The database name exactly, whatever the collation of the column it is compared with and
// whatever the session's character set and sql_mode: its UTF-8 bytes as a hexadecimal literal.
QString exactName(const QString& database)
{
    // The name shop becomes X'73686f70'. Hexadecimal digits can hold no quote, so the literal
    // needs no escaping.
    return QStringLiteral("X'") + QString::fromLatin1(database.toUtf8().toHex()) +
           QLatin1Char('\'');
}

} // namespace

QString folderStatement(NavigatorFolder folder, int majorVersion, const FolderPlace& place,
                        const db::Connection& connection)
{
    // There is no default case, so a compiler that checks enum switches can report a folder added
    // to the enum but not handled here.
    switch (folder) {
    case NavigatorFolder::Tables:
        return sqlTemplate(majorVersion < 5 ? SQLTemplate::ShowTables
                                            : SQLTemplate::ShowFullTables) +
               from(place.database) + likeClause(place.filter, connection);
    case NavigatorFolder::Views:
        return sqlTemplate(SQLTemplate::ShowFullTables) + from(place.database) +
               likeClause(place.filter, connection);
    case NavigatorFolder::Udfs:
        return sqlTemplate(SQLTemplate::SelectUdfs);
    case NavigatorFolder::Index:
        // The index folder is the one that needs place.table; the table comes first and its
        // database follows in the FROM piece.
        return sqlTemplate(SQLTemplate::ShowIndexFrom) + db::quoteIdentifier(place.table) +
               from(place.database);
    case NavigatorFolder::Users:
        // Reserved system accounts and roles are not users to manage.
        return sqlTemplate(SQLTemplate::SelectUserNames) + QStringLiteral(" AND ") +
               connection.dialect().userAccountsCondition();
    case NavigatorFolder::Procedures:
        // The name is compared as a value here, not used as an identifier, hence the literal
        // instead of back-quotes.
        return sqlTemplate(SQLTemplate::ShowProcedureStatusOfDb) + exactName(place.database);
    case NavigatorFolder::Functions:
        return sqlTemplate(SQLTemplate::ShowFunctionStatusOfDb) + exactName(place.database);
    case NavigatorFolder::Triggers:
        return sqlTemplate(SQLTemplate::ShowTriggersFrom) + db::quoteIdentifier(place.database);
    }
    return {};
}

DropStatement dropStatementFor(NavigatorObject object, const QString& database,
                               const QString& table, const QString& name)
{
    // Both forms are built up front, though a case uses at most one: objects with a name of their
    // own in the database take the first, indexes and the primary key the second.
    const QString qualifiedName = db::quoteQualified(database, name);
    const QString qualifiedTable = db::quoteQualified(database, table);
    switch (object) {
    // A user-defined function shares template and kind word with a stored function and differs
    // only in its name: `f` here, `db`.`f` there. Qualifying it would address a stored function of
    // that database instead.
    case NavigatorObject::Udf:
        return {sqlTemplate(SQLTemplate::DropFunction) + db::quoteIdentifier(name),
                projectString(ProjectString::KindFunction)};
    case NavigatorObject::Procedure:
        return {sqlTemplate(SQLTemplate::DropProcedure) + qualifiedName,
                projectString(ProjectString::KindProcedure)};
    case NavigatorObject::Function:
        return {sqlTemplate(SQLTemplate::DropFunction) + qualifiedName,
                projectString(ProjectString::KindFunction)};
    case NavigatorObject::Trigger:
        return {sqlTemplate(SQLTemplate::DropTrigger) + qualifiedName,
                projectString(ProjectString::KindTrigger)};
    case NavigatorObject::Table:
        return {sqlTemplate(SQLTemplate::DropTable) + qualifiedName,
                projectString(ProjectString::KindTable)};
    case NavigatorObject::View:
        return {sqlTemplate(SQLTemplate::DropView) + qualifiedName,
                projectString(ProjectString::KindView)};
    case NavigatorObject::Index:
        return {sqlTemplate(SQLTemplate::DropIndex) + db::quoteIdentifier(name) +
                    navigatorText(NavigatorText::OnPiece) + qualifiedTable,
                projectString(ProjectString::KindIndex)};
    // A table has at most one primary key, so name is not used. The question calls it by the same
    // kind word as an index.
    case NavigatorObject::PrimaryKey:
        return {navigatorText(NavigatorText::AlterTable) + qualifiedTable +
                    navigatorText(NavigatorText::DropPrimaryKey),
                projectString(ProjectString::KindIndex)};
    }
    return {};
}

QString DropQuestion(const QString& kind, const QString& name)
{
    return navigatorText(NavigatorText::DropQuestion) + kind + QLatin1Char(' ') + name +
           navigatorText(NavigatorText::QuestionEnd);
}

QString dropIndexActionStatement(const QString& database, const QString& table,
                                 const QString& index)
{
    MacroText statement(sqlTemplate(SQLTemplate::DropIndexOn));
    // The index is quoted before it goes in, and the table is added only after the replacement, so
    // a table name that happens to contain the macro stays as it is.
    replaceMacro(statement, QStringLiteral("index"), db::quoteIdentifier(index),
                 QStringLiteral("N"), statement);
    return statement.text() + db::quoteQualified(database, table);
}

} // namespace calvenor::session
