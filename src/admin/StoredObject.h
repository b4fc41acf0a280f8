#pragma once

#include <QString>

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

// A procedure, function or trigger as SHOW CREATE reports it: its text and the session settings
// it was created under, which the text was written in (a name in double quotes is a name under
// ANSI_QUOTES, a back-slash in a literal is a character under NO_BACKSLASH_ESCAPES).
struct StoredObject
{
    QString text;
    QString sqlMode;
    QString clientCharset;
    QString connectionCollation;

    bool ansiQuotes() const;
};

// The object of `kind` ("Procedures", "Functions", "Triggers" or a keyword) `database`.`name`;
// empty when it does not exist. Other errors pass to the caller (db::DbError).
StoredObject loadStoredObject(db::Connection& connection, const QString& kind,
                              const QString& database, const QString& name);

// While it lives, the session runs under the sql_mode and character sets an object was created
// under (those the object names), so that a text of it means what it meant; the session's own
// come back afterwards, whatever happened. One statement each way. Throws db::DbError when they
// cannot be set (the session then stays as it was).
class CreatedUnder
{
public:
    CreatedUnder(db::Connection& connection, const StoredObject& object);
    ~CreatedUnder();
    CreatedUnder(const CreatedUnder&) = delete;
    CreatedUnder& operator=(const CreatedUnder&) = delete;

private:
    // The user variable that keeps the session's own value of `variable` meanwhile.
    QString kept(const char* variable) const;
    void restore();

    db::Connection& m_connection;
    QString m_keptPrefix;
    bool m_restored = false;
};

} // namespace calvenor::admin
