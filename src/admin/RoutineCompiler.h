#pragma once

#include "admin/StoredObject.h"

#include <QString>

#include <optional>

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

struct RoutineGrants;

// The statement that reads an object's CREATE text, and the column that holds it: SHOW CREATE
// PROCEDURE / FUNCTION / TRIGGER with `database`.`name` (database empty: the name alone).
QString showCreateStatement(const QString& kind, const QString& database, const QString& name);
// DROP PROCEDURE / FUNCTION / TRIGGER IF EXISTS `database`.`name`; empty for any other kind.
QString dropStatement(const QString& kind, const QString& database, const QString& name);

// The CREATE text of a procedure, function or trigger as the server keeps it (SHOW CREATE);
// empty when the object does not exist. Other errors pass to the caller (db::DbError).
QString loadRoutineSource(db::Connection& connection, const QString& kind, const QString& database,
                          const QString& name);

// True when the server replaces routines and triggers with CREATE OR REPLACE (MariaDB 10.1.4
// and later), from its version text.
bool serverHasCreateOrReplace(const QString& serverVersion);

// Gives a procedure, function or trigger another name in its database: its text as the server
// keeps it is created under the new name, under the sql_mode and character sets it was created
// under; a routine's grants are given on the new name too, a trigger fires where the old one
// did; the old object is dropped once all that worked (a refused grant drops the new object
// again, unless skipRefusedGrants: the user was told the account may not give them). A view
// ("Views") is renamed with RENAME TABLE. Server errors pass to the caller as db::DbError, an
// object that does not exist as calvenor::Error. `grantsRead`: the routine's grants as the
// caller read them (readRoutineGrants), else they are read here. In RoutineRename.cpp.
void renameObject(db::Connection& connection, const QString& kind, const QString& database,
                  const QString& name, const QString& newName, bool skipRefusedGrants = false,
                  const RoutineGrants* grantsRead = nullptr);

// Compiles the source of a procedure, function or trigger without ever losing the object it
// replaces: on a server with CREATE OR REPLACE the statement gets OR REPLACE; elsewhere the text
// is first created under a temporary name, and only when that worked the old object is dropped
// and the text created (should that still fail, the old text is created again). Only the object
// set with setObject is replaced: a text for a new object, or one that names another object
// (renamed), is created with a plain CREATE, and a renamed one's old object is dropped once the
// new one exists. The object's name is qualified with its database and back-quoted. A text that
// creates something else is sent as it is. Server errors pass to the caller as db::DbError; the
// connection's error handler has shown them.
class RoutineCompiler
{
public:
    explicit RoutineCompiler(db::Connection& connection);

    // The object the text replaces: its kind ("Procedures", "Functions", "Triggers" or a
    // keyword), database (empty: the connection's current one) and name (empty: a new one).
    void setObject(const QString& kind, const QString& database, const QString& name);
    // Replace the object (the option "Drop Object"); off: the text is created as it is, and a
    // CREATE of an existing object fails.
    void setReplace(bool on) { m_replace = on; }
    // Whether CREATE OR REPLACE may be used; by default from the server's version.
    void setUseOrReplace(bool on) { m_useOrReplace = on; }
    // The text was written for an object created under these settings (its text as the server
    // keeps it, edited): it is compiled under them, and the session's come back afterwards.
    // Without, it is compiled in the session as it is.
    void setCreatedUnder(const StoredObject& object) { m_createdUnder = object; }

    // Sends the text. After a success, name(), keyword() and database() tell what was created.
    void compile(const QString& text);

    // The statement compile() sent last (the final CREATE).
    const QString& lastStatement() const { return m_lastStatement; }
    QString name() const { return m_createdName; }
    QString keyword() const { return m_createdKeyword; }
    QString database() const { return m_createdDatabase; }

private:
    bool exists(const QString& keyword, const QString& database, const QString& name);
    void send(const QString& sql);

    db::Connection& m_connection;
    QString m_kind;
    QString m_database;
    QString m_name;
    bool m_replace = true;
    bool m_useOrReplace;
    std::optional<StoredObject> m_createdUnder;
    QString m_lastStatement;
    QString m_createdName;
    QString m_createdKeyword;
    QString m_createdDatabase;
};

} // namespace calvenor::admin
