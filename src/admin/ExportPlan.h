#pragma once

#include "admin/DumpWriter.h"
#include "db/ConnectionParams.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace calvenor {
class Job;
}

namespace calvenor::admin {

// One run of the database export manager: what to dump of one database, and where to.
struct ExportPlan
{
    enum class Mode
    {
        Full,      // every part, one file (or the clipboard)
        OnlyFile,  // the checked parts, one file (or the clipboard)
        PerObject, // one file per checked table and per checked routine
    };
    Mode mode = Mode::OnlyFile;
    db::ConnectionParams params; // the account; its database is not used
    QString database;            // the database exported
    bool otherDatabase = false;  // not the session's current database: the script says USE
    TMyDumpObjects objects;      // the checked parts (Full: all)
    DumpOptions options;
    QStringList tables;       // checked tables (bare names)
    QStringList routines;     // checked routines (bare names)
    bool allTables = false;   // every table is checked
    bool allRoutines = false; // every routine is checked
    bool withRoutines = true; // the server has routines (major version 5 and later)
    QString folder;
    QString fileName; // Full and OnlyFile
    bool toClipboard = false;
};

// What a run did.
struct ExportOutcome
{
    QString script;              // the text for the clipboard
    QString savedFile;           // the file written (Full, OnlyFile)
    QList<int> exportedTables;   // indexes into plan.tables (PerObject)
    QList<int> exportedRoutines; // indexes into plan.routines (PerObject)
    QStringList failures;        // "object: message" of each object that failed (PerObject)
    QStringList writtenFiles;    // every file written, in the order to restore them (PerObject)
    bool cancelled = false;      // PerObject: the run stopped after the object it was at
};

// The file of one object in the per-object mode: folder + "/" + name + ".sql" ("/" in the name
// becomes "_").
QString exportObjectFile(const QString& folder, const QString& name);
// The file of the database section (and the user permissions) in the per-object mode, written
// before the objects': folder + "/" + database + " database .sql". No table has its name: a
// table name never ends with a blank.
QString exportDatabaseFile(const QString& folder, const QString& database);

// Runs the plan on a connection of its own (on the calling thread, the worker of `job`, which
// gets the progress and cancels). Full and OnlyFile throw on failure; PerObject goes on after a
// failing object and reports it in the outcome, and a cancel stops it after the current object
// (whose file is not written). With the database section ticked, PerObject writes it to a file
// of its own first, and every object's file uses that database.
ExportOutcome runExportPlan(const ExportPlan& plan, Job* job);

} // namespace calvenor::admin
