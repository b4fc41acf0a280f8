/*
 * Carries out an export plan over a connection of its own, with one DumpWriter used for every
 * script. The plan yields either one script, to a file or as text for the clipboard, or one file
 * per table and routine, preceded by a file for the database and user sections if those are asked
 * for. In the first mode an error leaves runExportPlan() as an exception; in the second an Error
 * is noted in the outcome and the next object follows. A job, if given, receives progress and can
 * cancel.
 */
#include "admin/ExportPlan.h"

#include "db/Connection.h"
#include "platform/Error.h"
#include "platform/Job.h"

#include <QBuffer>

namespace calvenor::admin {

// A slash in the name would point into a subfolder, so "a/b" in "/out" becomes "/out/a_b.sql".
QString exportObjectFile(const QString& folder, const QString& name)
{
    QString file = name;
    file.replace(QLatin1Char('/'), QLatin1Char('_'));
    return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + file +
           QStringLiteral(".sql");
}

// For "shop" the file is "shop database .sql". MySQL allows no table name that ends in a space, so
// no table's file gets this name.
QString exportDatabaseFile(const QString& folder, const QString& database)
{
    return exportObjectFile(folder, database + QStringLiteral(" database "));
}

namespace {

// Each name becomes a single part, so a dot or comma in it does not split it, and DumpWriter looks
// for it in its Database().
QList<QStringList> asNames(const QStringList& names)
{
    QList<QStringList> out;
    for (const QString& n : names)
        out.append(QStringList{n});
    return out;
}

} // namespace

ExportOutcome runExportPlan(const ExportPlan& plan, Job* job)
{
    ExportOutcome outcome;
    db::Connection connection;
    db::ConnectionParams params = plan.params;
    params.database = plan.database;
    connection.setParams(params);
    connection.open();

    DumpWriter dump(&connection);
    dump.setDatabase(plan.database);
    // A copy, because the per-object mode may switch UseDatabase on later and set the options
    // again.
    DumpOptions options = plan.options;
    options.UseDatabase = plan.otherDatabase;
    dump.setOptions(options);
    dump.setLineBreak("\r\n");
    if (job)
        job->setCancelHook([&dump] { dump.cancel(); });
    // Declared after `dump` and so destroyed before it: the hook, which holds a reference to
    // `dump`, is gone on every way out, exceptions included.
    struct Unhook
    {
        Job* job;
        ~Unhook()
        {
            if (job)
                job->setCancelHook({});
        }
    } unhook{job};

    int objectNum = 0;
    int objectCount = 0;
    // Every object counts for 100 steps: the third of five at 40 percent reports 240 of 500. The
    // writer's own number and count are ignored, since in the per-object mode they cover a single
    // file.
    dump.setOnBackupProgress([&](DumpWriter&, const QString& name, int, int, int percent) {
        if (job)
            job->reportProgress(qint64(objectNum) * 100 + percent, qint64(objectCount) * 100, name);
    });

    auto write = [&](const QString& file) {
        if (plan.toClipboard) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            dump.backup(buffer);
            outcome.script = QString::fromUtf8(buffer.data());
        } else {
            dump.backupToFile(file);
            // Reached only if the whole file was written, so the callers below can take savedFile
            // as the file just finished.
            outcome.savedFile = file;
        }
    };

    if (plan.mode != ExportPlan::Mode::PerObject) {
        TMyDumpObjects objects = plan.objects;
        if (!plan.withRoutines)
            objects &= ~TMyDumpObjects(DumpObject::StoredProcs);
        // Nothing checked means nothing of that kind, never "every one".
        if (!plan.allTables && plan.tables.isEmpty())
            objects &= ~TMyDumpObjects(DumpObject::Tables | DumpObject::Data);
        // DumpWriter reads an empty name list as every routine, so an empty selection has to
        // remove the section itself.
        if (!plan.allRoutines && plan.routines.isEmpty())
            objects &= ~TMyDumpObjects(DumpObject::StoredProcs);
        dump.setObjects(objects);
        dump.setTableNameList(plan.allTables ? QList<QStringList>() : asNames(plan.tables));
        dump.setStoredProcNameList(plan.allRoutines ? QList<QStringList>()
                                                    : asNames(plan.routines));
        // With objectNum still 0, the writer's percent is reported directly out of 100.
        objectCount = 1;
        const QString folder = plan.folder.endsWith(QLatin1Char('/')) || plan.folder.isEmpty()
                                   ? plan.folder
                                   : plan.folder + QLatin1Char('/');
        write(folder + plan.fileName);
        return outcome;
    }

    // The file with the database section is not counted, and objectNum stays 0 while it is
    // written.
    objectCount = int(plan.tables.size() + (plan.withRoutines ? plan.routines.size() : 0));
    const auto cancelled = [job] { return job && job->isCancelled(); };
    // The database section (and the accounts) in a file of its own, restored first: in each
    // object's file it would drop the database the files before it filled.
    const TMyDumpObjects databaseParts =
        plan.objects & (TMyDumpObjects(DumpObject::Database) | DumpObject::Users);
    if (databaseParts) {
        dump.setObjects(databaseParts);
        dump.setTableNameList({});
        dump.setStoredProcNameList({});
        try {
            write(exportDatabaseFile(plan.folder, plan.database));
            outcome.writtenFiles.append(outcome.savedFile);
        } catch (const Error& e) {
            if (cancelled()) {
                outcome.cancelled = true;
                return outcome;
            }
            // A failure here does not end the export; the tables and routines are still written.
            outcome.failures.append(plan.database + QStringLiteral(": ") + e.message());
        }
        if (plan.objects.testFlag(DumpObject::Database)) {
            // Each object's file is restored by itself, so it has to select the database that the
            // separate file creates. The writer holds its own copy of the options and must be
            // given the changed ones.
            options.UseDatabase = true;
            dump.setOptions(options);
        }
    }
    // Sets objects and both name lists anew for each call, since the one writer still holds those
    // of the object before. Returns true only for a finished file; a cancelled object is in
    // neither writtenFiles nor failures.
    auto one = [&](const QString& name, TMyDumpObjects objects, bool routine) {
        dump.setObjects(objects);
        dump.setTableNameList(routine ? QList<QStringList>() : asNames({name}));
        dump.setStoredProcNameList(routine ? asNames({name}) : QList<QStringList>());
        try {
            write(exportObjectFile(plan.folder, name));
            outcome.writtenFiles.append(outcome.savedFile);
            return true;
        } catch (const Error& e) {
            // The writer forgets a cancel once it has stopped: the job still knows it.
            if (!cancelled())
                outcome.failures.append(name + QStringLiteral(": ") + e.message());
            return false;
        }
    };
    const TMyDumpObjects tableParts =
        plan.objects & (TMyDumpObjects(DumpObject::Tables) | DumpObject::Data);
    // A failed table still advances objectNum, so progress keeps moving. The indexes kept are
    // those in plan.tables: if the second of three fails, exportedTables holds 0 and 2.
    for (int i = 0; tableParts && i < plan.tables.size() && !cancelled(); ++i, ++objectNum) {
        if (one(plan.tables[i], tableParts, false))
            outcome.exportedTables.append(i);
    }
    if (plan.withRoutines) {
        // objectNum runs on from the tables: after three tables, the second routine of two is
        // number 4 of 5.
        for (int i = 0; i < plan.routines.size() && !cancelled(); ++i, ++objectNum) {
            if (one(plan.routines[i], DumpObject::StoredProcs, true))
                outcome.exportedRoutines.append(i);
        }
    }
    outcome.cancelled = cancelled();
    // Holds just the last file at this point; in this mode writtenFiles names them all.
    outcome.savedFile.clear();
    return outcome;
}

} // namespace calvenor::admin
