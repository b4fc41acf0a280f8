/*
 * Runs one import: execute() checks the settings, fixes the destination and the row layout for the
 * run, pulls rows from the reader's source and applies them by the import mode, or hands them to a
 * callback for a user-defined destination. A destination may queue a posted row, so m_pending
 * keeps rows in source order until their outcome is known, and counts and callbacks follow that
 * order. A refused row is recorded and the run goes on unless it is set to stop there, while a
 * DestinationFailure marks the destination broken and ends the run. The destination's run is then
 * closed, the log finished and any failure rethrown. m_runDestination is set by prepareImport()
 * and cleared by finishImport(), so the row operations reach a destination only between the two.
 */
#include "import/Importer.h"

#include "import/DataSetDestination.h"
#include "import/ImportConversions.h"
#include "import/ImportConstants.h"
#include "text/DateTimeFormat.h"

#include "platform/AppPaths.h"

#include "db/Connection.h"
#include "db/Query.h"

#include <QDir>
#include <QFileInfo>

namespace calvenor::importer {

// A user-defined destination passes even when null, because its rows go to a callback. For the
// other kinds a null pointer picks the message that names what has to be set.
void CheckDestination(DestinationKind kind, const Destination* destination)
{
    if (destination || kind == DestinationKind::UserDefined)
        return;
    switch (kind) {
    case DestinationKind::DataSet:
        throw ImportError(importText(ids::DataSetNotDefined));
    case DestinationKind::DBGrid:
        throw ImportError(importText(ids::DBGridNotDefined));
    case DestinationKind::ListView:
        throw ImportError(importText(ids::ListViewNotDefined));
    case DestinationKind::StringGrid:
        throw ImportError(importText(ids::StringGridNotDefined));
    case DestinationKind::UserDefined:
        break;
    }
}

Importer::Importer(QObject* parent) : QObject(parent) {}

Importer::~Importer() = default;

// --- destination --------------------------------------------------------------------------

db::Query* Importer::dataSet() const
{
    return m_dataSet;
}

// Drops the wrapper even when the same query is set again, so the next destination() call builds a
// new one.
void Importer::setDataSet(db::Query* query)
{
    m_dataSet = query;
    m_dataSetDestination.reset();
}

// Resolves the destination afresh at each call. The data set and the widget destinations are held
// in QPointers, so one that has been deleted shows up here as null instead of a dangling pointer.
Destination* Importer::destination()
{
    switch (m_importDestination) {
    case DestinationKind::DataSet:
        if (!m_dataSet)
            return nullptr;
        // The wrapper is built on first use and kept while it still stands for the current query.
        // Replacing it destroys the old one, so a pointer returned earlier must not be held across
        // a change of data set.
        if (!m_dataSetDestination || m_dataSetDestination->query() != m_dataSet)
            m_dataSetDestination = std::make_unique<DataSetDestination>(m_dataSet);
        return m_dataSetDestination.get();
    case DestinationKind::DBGrid:
        return m_dbGrid;
    case DestinationKind::ListView:
        return m_listView;
    case DestinationKind::StringGrid:
        if (m_stringGrid)
            m_stringGrid->setCaptionRow(m_gridCaptionRow);
        return m_stringGrid;
    case DestinationKind::UserDefined:
        break;
    }
    return nullptr;
}

// Gives -1 both for an unknown column and for a missing destination, so callers that need to tell
// them apart run checkDestination() first.
int Importer::destinationColumnIndex(const QString& name)
{
    Destination* d = destination();
    return d ? d->columnIndex(name) : -1;
}

int Importer::destinationColumnCount()
{
    Destination* d = destination();
    return d ? d->columnCount() : 0;
}

QString Importer::destinationColumnName(int index)
{
    Destination* d = destination();
    return d ? d->columnName(index) : QString();
}

void Importer::checkDestination()
{
    CheckDestination(m_importDestination, destination());
}

// --- settings -----------------------------------------------------------------------------

void Importer::setFileName(const QString& name)
{
    if (name == m_fileName)
        return;
    m_fileName = name;
    fileNameChanged();
}

// Splits at the first equals sign, so "Name=Col=1" gives "Name" here and "Col=1" from mapValue().
// A line without the sign gives an empty text in both. Spaces are kept, which is why the callers
// trim the name.
QString Importer::mapName(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

QString Importer::mapValue(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// A relative name is placed under the data folder: "logs\run.log" becomes "logs/run.log" below
// appDataDir(). The slashes are turned before the absolute test so that both spellings are judged
// alike.
QString Importer::errorLogPath() const
{
    // Names written on Windows use back-slashes between folders.
    const QString name = QString(m_errorLogFileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(name).isAbsolute())
        return QDir::cleanPath(name);
    return QDir::cleanPath(appDataDir() + QLatin1Char('/') + name);
}

QString Importer::resultText() const
{
    const int written = m_insertedCount + m_updatedCount + m_deletedCount;
    return importText(ids::ImportResult,
                      {QString::number(written), QString::number(m_insertedCount),
                       QString::number(m_updatedCount), QString::number(m_deletedCount)});
}

// --- checks and run set-up ----------------------------------------------------------------

bool Importer::checkProperties()
{
    checkDestination();
    if (const Destination* d = destination(); d && !d->isActive())
        throw ImportError(importText(ids::DataSetNotOpen));
    if (m_fileName.isEmpty())
        throw ImportError(importText(ids::FileNameNotSpecified));
    if (!QFileInfo::exists(m_fileName))
        throw ImportError(importText(ids::FileDoesNotExist, {m_fileName}));
    if (m_map.isEmpty())
        throw ImportError(importText(ids::MapIsEmpty));
    if (m_importDestination != DestinationKind::UserDefined) {
        for (const QString& line : m_map) {
            const QString name = mapName(line).trimmed();
            if (destinationColumnIndex(name) < 0)
                throw ImportError(importText(ids::MapColumnNotFound, {name}));
        }
    }
    // Every mode except InsertAll looks rows up by key, so it needs at least one key column and
    // each of them must exist in the destination.
    if (m_importMode != ImportMode::InsertAll) {
        if (m_keyColumns.isEmpty())
            throw ImportError(importText(ids::KeyColumnsNotDefined));
        for (const QString& key : m_keyColumns) {
            if (destinationColumnIndex(key) < 0)
                throw ImportError(importText(ids::KeyColumnNotFound, {key}));
        }
    }
    return true;
}

// Resets the state of the previous run, then opens the destination's run and the log. An override
// that counts its rows has to call setTotalRows() before this base version, which caps the total
// at the record limit: 200 rows with a limit of 50 give 50, and a limit of 0 leaves 200.
void Importer::prepareImport()
{
    if (m_importRecCount > 0 && m_importRecCount < m_totalRows)
        m_totalRows = m_importRecCount;
    m_lastAction = 0;
    m_processedCount = 0;
    m_errorLines.clear();
    m_firstErrors.clear();
    // Clears the cancel of an earlier run. A cancel() called before this point is forgotten, so
    // whoever may ask that early must keep the request and repeat it.
    m_canceled = false;
    m_rowsPosted = 0;
    m_pending.clear();
    m_rowError.clear();
    m_lastErrorText.clear();
    m_sourceRecord = 0;
    m_rowPlace = {};
    m_insertedCount = m_updatedCount = m_deletedCount = m_committedCount = 0;
    m_destinationBroken = false;
    m_rowRefused = false;
    m_lastCommitAt = 0;

    // The pointer is taken once and used for the whole run, so every row goes to the same object.
    // The row layout must be built before the settings are filled, since they list its column
    // indexes.
    m_runDestination = destination();
    disableDestination();
    buildImportRow();
    if (m_runDestination) {
        Destination::RunSettings settings;
        settings.formats = &m_formats;
        settings.mode = m_importMode;
        settings.addType = m_addType;
        settings.gridStartRow = m_gridStartRow;
        for (int i = 0; i < m_importRow.count(); ++i)
            settings.columns.append(m_importRow[i].columnIndex);
        // Set before the call so that releaseRun() also ends a run whose beginRun() threw halfway.
        m_runBegun = true;
        m_runDestination->beginRun(settings);
    }
    openLog();
}

// Lays out the row for the whole run: mapped columns first, then columns that only have field
// settings, such as a constant or a generated number. Those extra columns are not added to
// m_nonKeyColumns, so findDuplicate() does not compare them.
void Importer::buildImportRow()
{
    m_importRow.clear();
    m_nonKeyColumns.clear();
    m_generators.clear();
    const bool userDefined = m_importDestination == DestinationKind::UserDefined;
    for (const QString& line : m_map) {
        const QString name = mapName(line).trimmed();
        int index = -1;
        if (!userDefined) {
            index = destinationColumnIndex(name);
            if (index < 0)
                continue;
        }
        m_importRow.addName(name, m_importRow.count());
        m_importRow.addColumn(name).columnIndex = index;
        if (!m_keyColumns.contains(name))
            m_nonKeyColumns.append(name);
    }
    // A column missing from the map is added only if the destination has it; for a user-defined
    // destination nothing is added. A generator is made only for a step other than 0, so with step
    // 0 the column goes through the ordinary format.
    for (const FieldFormat& f : m_fieldFormats.items()) {
        const QString name = f.fieldName.trimmed();
        if (!m_importRow.columnByName(name)) {
            const int index = userDefined ? -1 : destinationColumnIndex(name);
            if (index >= 0)
                m_importRow.addColumn(name).columnIndex = index;
        }
        if (m_importRow.columnByName(name) && f.generatorStep != 0)
            m_generators.add(name, f.generatorValue, f.generatorStep);
    }
    // Done last because both loops above may add columns.
    for (int i = 0; i < m_importRow.count(); ++i)
        m_importRow[i].formatIndex = m_fieldFormats.indexByName(m_importRow[i].name);
}

QString Importer::nowText() const
{
    const QDateTime now = QDateTime::currentDateTime();
    const text::DateTimeValue value{now.date(), now.time()};
    const text::DateSymbols symbols = m_formats.dateSymbols();
    return text::DateTimeFormat(m_formats.shortDateFormat).format(value, symbols) +
           QLatin1Char(' ') +
           text::DateTimeFormat(m_formats.shortTimeFormat).format(value, symbols);
}

// Does nothing when logging is off or no name is set. Missing folders are created first, and a
// file that cannot be opened stops the import before any row is read.
void Importer::openLog()
{
    if (!m_errorLog || m_errorLogFileName.isEmpty())
        return;
    const QString path = errorLogPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_logFile.setFileName(path);
    // Without "rewrite" the log grows at its end; a missing log is created.
    const QIODevice::OpenMode mode = m_rewriteErrorLogFile
                                         ? QIODevice::WriteOnly | QIODevice::Truncate
                                         : QIODevice::WriteOnly | QIODevice::Append;
    if (!m_logFile.open(mode)) {
        throw ImportError(importText(ids::ErrorLogOpenError, {path, m_logFile.errorString()}));
    }
    writeLog(importText(ids::LogStarted, {nowText()}) + QStringLiteral("\r\n\r\n"));
}

// Without an open log this is a no-op, so callers need not test for one. Each text is flushed at
// once, which keeps the file up to date while a long import is still running.
void Importer::writeLog(const QString& text)
{
    if (m_logFile.isOpen()) {
        m_logFile.write(text.toUtf8());
        m_logFile.flush();
    }
}

// --- the run ------------------------------------------------------------------------------

bool Importer::execute()
{
    const bool result = checkProperties();
    m_runBegun = false;
    try {
        prepareImport();
    } catch (...) {
        releaseRun();
        throw;
    }
    std::exception_ptr failure;
    QString stopped;
    try {
        doBeforeImport();
        importRows();
    } catch (const DestinationFailure& e) {
        m_destinationBroken = true;
        stopped = e.message();
    } catch (...) {
        failure = std::current_exception();
    }
    // What was imported stays, also after a cancel or a failure; a broken session keeps only
    // what its commits kept.
    if (m_runDestination) {
        try {
            // Undoing applies only to a destination with transactions. With a commit every 100
            // rows and a cancel after 250 inserted rows, undo leaves 200 rows and m_committedCount
            // at 200; without undo the remaining 50 are kept and the count becomes 250.
            const bool undo = ((m_canceled && m_undoOnCancel) || stoppedByError()) &&
                              m_runDestination->hasTransactions();
            m_runDestination->endRun(!m_destinationBroken && !undo);
            if (!m_destinationBroken && !undo)
                m_committedCount = m_insertedCount + m_updatedCount + m_deletedCount;
        } catch (const DestinationFailure& e) {
            m_destinationBroken = true;
            if (stopped.isEmpty() && !failure)
                stopped = e.message();
        } catch (...) {
            if (stopped.isEmpty() && !failure)
                failure = std::current_exception();
        }
        m_runBegun = false;
    }
    // The plain failure text is replaced by one that also gives the number of rows kept. That
    // number is right here because the block above raises m_committedCount only when endRun() has
    // succeeded.
    if (!stopped.isEmpty()) {
        // A table without transactions keeps every row it was given, committed or not.
        const bool undone = !m_runDestination || m_runDestination->hasTransactions();
        failure = std::make_exception_ptr(
            ImportError(importText(undone ? ids::ImportStopped : ids::ImportStoppedRowsKept,
                                   {stopped, QString::number(m_committedCount)})));
    }
    // The closing callback is called after failed and cancelled runs too, so a handler must not
    // take its call as a sign of success.
    try {
        doAfterImport();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    finishImport();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

// Cleans up after a failed prepareImport(). No row has been applied yet, so ending the run with
// true discards nothing, and errors from endRun() are swallowed because the caller is about to
// rethrow the original one.
void Importer::releaseRun()
{
    if (m_runDestination && m_runBegun) {
        try {
            m_runDestination->endRun(true);
        } catch (...) {
        }
    }
    m_runBegun = false;
    finishImport();
}

// Drives the reader from openSource() to closeSource(). If openSource() itself throws,
// closeSource() is not called, so a reader must tidy up its own half-opened source.
void Importer::importRows()
{
    openSource();
    try {
        const bool userDefined = m_importDestination == DestinationKind::UserDefined;
        while (hasMoreRows()) {
            m_lastAction = 0;
            // Counted before the skip test, so the number in a record error matches the position
            // in the source: with two rows skipped, the first imported row is record 3.
            ++m_sourceRecord;
            if (skipCurrentRow()) {
                nextRow();
                continue;
            }
            // Cleared before fillRow(), which is where a reader reports a broken line through
            // setRowError(). The place is taken after it because sourceLine() speaks of the row
            // just filled.
            m_rowError.clear();
            fillRow();
            m_rowPlace = RowPlace{sourceLine(), m_sourceRecord};
            // The callback does the whole work for such a row: nothing is posted, and the row
            // counters used for commits and limits do not move.
            if (userDefined) {
                if (onUserDefinedImport)
                    onUserDefinedImport(*this, m_importRow);
                nextRow();
                continue;
            }
            if (onImportRowComplete)
                onImportRowComplete(*this, m_importRow);
            if (postRow() == 2)
                break;
            nextRow();
        }
        // Waits for the rows still queued, so that their counts and errors are delivered even when
        // a cancel makes closeSource() skip its commit.
        flushPending();
    } catch (const DestinationFailure&) {
        m_destinationBroken = true;
        try {
            closeSource();
        } catch (...) {
        }
        throw;
    } catch (...) {
        // Rows written before the failure are still reported.
        try {
            flushPending();
        } catch (const DestinationFailure&) {
            m_destinationBroken = true;
        } catch (...) {
        }
        try {
            closeSource();
        } catch (...) {
        }
        throw;
    }
    closeSource();
}

// Only 2 ends the loop; a failed row returns 1 and the import goes on. A row met by a stop or an
// upheld cancel is neither written nor counted.
int Importer::postRow()
{
    int result = 0;
    // A refusal is noticed when its outcome is delivered, which for a queued row can be several
    // rows later. The rows posted in between have already gone to the destination by then.
    if (stoppedByError() || (m_canceled && !canContinue())) {
        result = 2;
    } else {
        ++m_rowsPosted;
        if (!m_rowError.isEmpty()) {
            reportFailure(m_rowError);
            result = 1;
        } else {
            // DestinationFailure is caught ahead of the general handlers so that it ends the run
            // instead of being logged as one bad row. For the other errors the half-written row is
            // cancelled before it is reported, leaving the destination ready for the next one.
            try {
                applyRow();
            } catch (const DestinationFailure&) {
                m_destinationBroken = true;
                throw;
            } catch (const Error& e) {
                destinationCancel();
                reportFailure(placedText(m_rowPlace, e.message()));
                result = 1;
            } catch (const std::exception& e) {
                destinationCancel();
                reportFailure(placedText(m_rowPlace, QString::fromUtf8(e.what())));
                result = 1;
            }
        }
        // Outcomes are collected after every row, so callbacks keep pace with the import rather
        // than arriving together at the end.
        resolveCompleted();
        deliverResolved();
    }
    afterRowTests(result);
    return result;
}

void Importer::afterRowTests(int& result)
{
    // Every row that reached the destination counts once, written or failed.
    const int sum = m_rowsPosted;
    // Periodic commits happen only when the single commit at the end is off. The last commit
    // position is remembered because a stop leaves the sum unchanged: after a commit at row 100, a
    // cancel met at the next row would otherwise commit at 100 again.
    if (m_commitRecCount > 0 && !m_commitAfterDone && sum > 0 && sum % m_commitRecCount == 0 &&
        sum != m_lastCommitAt) {
        m_lastCommitAt = sum;
        doNeedCommit();
    }
    // The limit counts failed rows as well as written ones, but not skipped ones. With a limit of
    // 50 the 50th posted row is still processed and the loop then ends.
    if (m_importRecCount > 0 && sum > 0 && sum % m_importRecCount == 0)
        result = 2;
}

// Commits the remainder that the periodic commits left: with 100 rows per commit, 250 rows need
// one more commit here and 200 rows need none. A cancelled or error-stopped run skips it, leaving
// the choice between keeping and undoing to execute().
void Importer::commitOnClose()
{
    if (m_canceled || stoppedByError())
        return;
    if (m_commitAfterDone)
        doNeedCommit();
    else if (m_commitRecCount > 0 && m_rowsPosted % m_commitRecCount != 0)
        doNeedCommit();
}

// Readers that override this need to call it, or commitOnClose() themselves, while their source is
// closing; otherwise the closing commit notification is lost.
void Importer::closeSource()
{
    commitOnClose();
}

// Ends the row state but keeps the counts and error lists, which stay readable after the run. The
// destination is enabled before its pointer is cleared, since enableDestination() works through
// that pointer.
void Importer::finishImport()
{
    m_importRow.clear();
    m_generators.clear();
    enableDestination();
    m_runDestination = nullptr;
    if (m_logFile.isOpen()) {
        QString tail;
        if (errorCount() > 0)
            tail += QStringLiteral("\r\n");
        tail += importText(ids::LogFinished, {nowText()}) + QStringLiteral("\r\n");
        tail += errorCount() > 0 ? importText(ids::LogErrorsFound, {QString::number(errorCount())})
                                 : importText(ids::LogNoErrorFound);
        tail += QStringLiteral("\r\n\r\n");
        writeLog(tail);
        m_logFile.close();
        // The log is closed before the callback so that the viewer gets a complete file.
        if (m_showErrorLog && errorCount() > 0) {
            if (openErrorLog)
                openErrorLog(m_logFile.fileName());
        }
    }
}

// --- one row ------------------------------------------------------------------------------

void Importer::applyRow()
{
    // Placed last in each condition so that the callback is asked only about rows that would
    // really be written. It may change the row's values, which then reach the write but no longer
    // the lookup.
    auto b = [this] { return doBeforePost(); };
    switch (m_importMode) {
    case ImportMode::InsertAll:
        if (b())
            destinationInsert();
        break;
    case ImportMode::InsertNew:
        if (!locateRow() && !findDuplicate() && b())
            destinationInsert();
        break;
    case ImportMode::Update:
        if (locateRow() && b())
            destinationEdit();
        break;
    case ImportMode::UpdateOrInsert:
        if (locateRow()) {
            if (b())
                destinationEdit();
        } else if (!findDuplicate() && b()) {
            destinationInsert();
        }
        break;
    case ImportMode::Delete:
        if (locateRow() && b())
            destinationDelete();
        break;
    case ImportMode::DeleteOrInsert:
        if (locateRow()) {
            if (b())
                destinationDelete();
        } else if (!findDuplicate() && b()) {
            destinationInsert();
        }
        break;
    }
    // Only inserts and edits have values to write and post; a delete was complete in
    // destinationDelete().
    if (m_lastAction == 1 || m_lastAction == 2) {
        destinationWriteRow();
        if (destinationPost() == Destination::PostResult::Queued) {
            m_pending.push_back(PendingRow{rowSnapshot(), m_lastAction, PendingRow::State::Waiting,
                                           QString(), m_rowPlace});
            return;
        }
    }
    // Reporting this row at once would overtake the queued ones. For example, a delete after two
    // waiting inserts joins the queue as already written and is delivered once both inserts are
    // settled.
    if (!m_pending.empty()) {
        // Rows before this one are still being written: report this one after them.
        m_pending.push_back(PendingRow{rowSnapshot(), m_lastAction, PendingRow::State::Written,
                                       QString(), m_rowPlace});
        return;
    }
    countWritten(m_lastAction);
    doAfterPost();
    doImportRecord();
}

QStringList Importer::rowSnapshot() const
{
    // Only callbacks look at a reported row's values.
    return m_callbacksReadRowValues && (onAfterPost || onImportRecord || onImportError)
               ? m_importRow.values()
               : QStringList();
}

QString Importer::placedText(const RowPlace& place, const QString& message) const
{
    return place.line > 0 ? importText(ids::LineError, {QString::number(place.line), message})
                          : importText(ids::RecordError, {QString::number(place.record), message});
}

// A failure also takes its turn behind queued rows, so the log lists errors in source order.
void Importer::reportFailure(const QString& message)
{
    if (!m_pending.empty()) {
        m_pending.push_back(PendingRow{rowSnapshot(), m_lastAction, PendingRow::State::Failed,
                                       message, m_rowPlace});
        return;
    }
    doImportError(message);
}

void Importer::countWritten(int action)
{
    switch (action) {
    case 1:
        ++m_insertedCount;
        break;
    case 2:
        ++m_updatedCount;
        break;
    case 3:
        ++m_deletedCount;
        break;
    default:
        break;
    }
    // Without transactions a row is kept as soon as it is written, so the committed count follows
    // every row instead of waiting for a commit.
    if (!m_runDestination || !m_runDestination->hasTransactions())
        m_committedCount = m_insertedCount + m_updatedCount + m_deletedCount;
}

// Outcomes carry no row number and are matched by order: each belongs to the next entry still
// waiting. With the queue waiting, written, waiting and the outcomes ok and failed, the first
// entry becomes written and the third failed. The destination must therefore report in posting
// order.
void Importer::resolveCompleted()
{
    if (!m_runDestination || m_destinationBroken)
        return;
    const QList<Destination::Outcome> outcomes = m_runDestination->takeCompleted();
    auto it = m_pending.begin();
    for (const Destination::Outcome& o : outcomes) {
        while (it != m_pending.end() && it->state != PendingRow::State::Waiting)
            ++it;
        if (it == m_pending.end())
            break;
        it->state = o.ok ? PendingRow::State::Written : PendingRow::State::Failed;
        if (!o.ok)
            it->error = placedText(it->place, o.error);
    }
}

// Delivers from the front and stops at the first waiting row, so a settled row behind it stays
// queued until its turn.
void Importer::deliverResolved()
{
    if (m_pending.empty() || m_pending.front().state == PendingRow::State::Waiting)
        return;
    // The callbacks see each delivered row's own values; the current row comes back after.
    const QStringList current = rowSnapshot();
    const int currentAction = m_lastAction;
    while (!m_pending.empty() && m_pending.front().state != PendingRow::State::Waiting) {
        PendingRow row = std::move(m_pending.front());
        m_pending.pop_front();
        deliver(row);
    }
    // An empty snapshot means that no values were saved for callbacks, so the row needs no
    // restoring. The action is put back in either case because deliver() overwrites it.
    if (!current.isEmpty())
        m_importRow.setValues(current);
    m_lastAction = currentAction;
}

// The caller has already taken the row off the queue, so an exception from a callback does not
// cause it to be delivered twice.
void Importer::deliver(PendingRow& row)
{
    if (!row.values.isEmpty())
        m_importRow.setValues(row.values);
    m_lastAction = row.lastAction;
    if (row.state == PendingRow::State::Written) {
        try {
            countWritten(row.lastAction);
            doAfterPost();
            doImportRecord();
        } catch (const DestinationFailure&) {
            throw;
        } catch (const Error& e) {
            doImportError(placedText(row.place, e.message()));
        }
    } else {
        doImportError(row.error);
    }
}

// On a broken destination only the outcomes already known are delivered. Rows still waiting stay
// in the queue, uncounted, until the next prepareImport() clears it.
void Importer::flushPending()
{
    if (m_runDestination && !m_destinationBroken) {
        try {
            m_runDestination->flush();
        } catch (const DestinationFailure&) {
            m_destinationBroken = true;
            throw;
        }
        resolveCompleted();
    }
    deliverResolved();
}

// False means that no row was found or that no lookup was possible, for instance because a named
// column is not part of the import row. The insert modes take both as a reason to go on towards
// inserting.
bool Importer::locateBy(const QStringList& names, bool withEvent, bool caseSensitive)
{
    if (!m_runDestination || names.isEmpty())
        return false;
    QList<int> columns;
    QList<ImportColumn> values; // as the row holds them: kinds and NULLs as the writes see them
    for (const QString& name : names) {
        const ImportColumn* col = m_importRow.columnByName(name);
        if (!col || col->columnIndex < 0)
            return false;
        columns.append(col->columnIndex);
        values.append(*col);
    }
    if (withEvent && onDestinationLocate && m_importDestination == DestinationKind::DataSet) {
        const QString fields = names.join(QLatin1Char(';'));
        QString keyFields = fields;
        QVariant keyValues;
        if (values.size() == 1) {
            keyValues = values.first().value;
        } else {
            QVariantList list;
            for (const ImportColumn& v : values)
                list.append(v.value);
            keyValues = list;
        }
        const QVariant given = keyValues;
        // The handler may name other fields or values. If either differs from what it was given,
        // both lists are rebuilt from its answer: "id" with "7" becomes one column index and one
        // text value. An unknown field ends the lookup as not found.
        onDestinationLocate(*this, m_keyColumns, m_importRow, keyFields, keyValues);
        // Keys the handler changed are its texts.
        if (keyFields != fields || keyValues != given) {
            columns.clear();
            values.clear();
            for (const QString& field : keyFields.split(QLatin1Char(';'))) {
                const int index = m_runDestination->columnIndex(field.trimmed());
                if (index < 0)
                    return false;
                columns.append(index);
            }
            const QVariantList texts = keyValues.typeId() == QMetaType::QVariantList
                                           ? keyValues.toList()
                                           : QVariantList{keyValues};
            for (const QVariant& v : texts) {
                ImportColumn text;
                text.value = v.toString();
                values.append(text);
            }
        }
    }
    // A key the destination cannot read, or a lookup the server refused, is the row's error:
    // never a row not found.
    try {
        return m_runDestination->locate(columns, values, caseSensitive);
    } catch (const DestinationFailure&) {
        m_destinationBroken = true;
        throw;
    }
}

// Key lookups ignore case and may be changed by onDestinationLocate. The duplicate search compares
// with case and does not call the handler.
bool Importer::locateRow()
{
    return locateBy(m_keyColumns, true, false);
}

bool Importer::findDuplicate()
{
    // With only key columns mapped there is nothing left to compare, so the row counts as no
    // duplicate.
    if (m_nonKeyColumns.isEmpty())
        return false;
    return locateBy(m_nonKeyColumns, false, true);
}

void Importer::destinationInsert()
{
    m_lastAction = 1;
    if (m_runDestination)
        m_runDestination->insertRow();
}

void Importer::destinationEdit()
{
    m_lastAction = 2;
    if (m_runDestination)
        m_runDestination->editRow();
}

void Importer::destinationDelete()
{
    m_lastAction = 3;
    if (m_runDestination)
        m_runDestination->deleteRow();
}

void Importer::destinationWriteRow()
{
    if (!m_runDestination)
        return;
    for (int i = 0; i < m_importRow.count(); ++i) {
        const ImportColumn& col = m_importRow[i];
        if (col.columnIndex < 0)
            continue;
        // NULL is tested first because it overrides whatever value and kind the column holds. Text
        // goes through writeValue(), and other kinds are passed along with their kind.
        if (col.isNull)
            m_runDestination->writeNull(col.columnIndex);
        else if (col.kind == ValueKind::Text)
            m_runDestination->writeValue(col.columnIndex, col.value);
        else
            m_runDestination->writeTypedValue(col.columnIndex, col.value, col.kind);
    }
}

Destination::PostResult Importer::destinationPost()
{
    return m_runDestination ? m_runDestination->postRow() : Destination::PostResult::Done;
}

void Importer::destinationCancel()
{
    if (m_runDestination)
        m_runDestination->cancelRow();
}

void Importer::disableDestination()
{
    if (m_runDestination)
        m_runDestination->disableUpdates();
}

void Importer::enableDestination()
{
    if (m_runDestination)
        m_runDestination->enableUpdates();
}

void Importer::applyFieldFormat(ImportColumn& column)
{
    // The index is found once per run (buildImportRow); -1 there means no settings.
    const int index = column.formatIndex;
    if (index < 0 || index >= m_fieldFormats.count())
        return;
    // A generator replaces the source value altogether, NULL included, and the column's other
    // format settings are not applied. Every call uses up one number.
    if (ValueGenerator* g = m_generators.findByName(column.name)) {
        column.value = QString::number(g->nextValue());
        column.isNull = false;
        column.kind = ValueKind::Text;
        return;
    }
    QString formatted = importer::applyFieldFormat(column.value, m_fieldFormats[index]);
    // A value the settings changed is the user's text now.
    if (formatted != column.value)
        column.kind = ValueKind::Text;
    column.value = std::move(formatted);
    // A NULL that the format gave a value (a default, a constant) is that value.
    if (!column.value.isEmpty())
        column.isNull = false;
}

// --- dispatchers --------------------------------------------------------------------------

bool Importer::canContinue()
{
    bool cont = false;
    if (onImportCancel)
        onImportCancel(*this, cont);
    m_canceled = !cont;
    return cont;
}

void Importer::doBeforeImport()
{
    if (onBeforeImport)
        onBeforeImport(*this);
}

bool Importer::doBeforePost()
{
    bool accept = true;
    if (onBeforePost)
        onBeforePost(*this, m_importRow, accept);
    return accept;
}

void Importer::doAfterPost()
{
    if (onAfterPost)
        onAfterPost(*this, m_importRow);
}

void Importer::doImportRecord()
{
    ++m_processedCount;
    if (onImportRecord)
        onImportRecord(*this);
}

// Records the refusal even when logging is off: m_rowRefused drives the stop on errors and
// m_firstErrors feeds the user's summary. Only errorLines(), and with it errorCount(), depends on
// the log setting. The row is counted as processed before onImportError is called, so the handler
// sees the updated count.
void Importer::doImportError(const QString& message)
{
    m_lastErrorText = message;
    m_rowRefused = true;
    if (m_firstErrors.size() < maxFirstErrors)
        m_firstErrors.append(message);
    if (m_errorLog) {
        const QString line = nowText() + QStringLiteral(" - ") + message;
        m_errorLines.append(line);
        writeLog(line + QStringLiteral("\r\n"));
    }
    doImportRecord();
    if (onImportError)
        onImportError(*this);
}

// Queued rows are settled before the commit so that it covers them and the committed count
// includes them. With a user-defined destination there is nothing to commit here and only the
// callback is called.
void Importer::doNeedCommit()
{
    if (m_runDestination && !m_destinationBroken) {
        flushPending();
        // A refused row found by the flush stops the run before anything more is kept.
        if (stoppedByError())
            return;
        try {
            m_runDestination->commit();
        } catch (const DestinationFailure&) {
            m_destinationBroken = true;
            throw;
        }
        m_committedCount = m_insertedCount + m_updatedCount + m_deletedCount;
    }
    if (onNeedCommit)
        onNeedCommit(*this);
}

void Importer::doAfterImport()
{
    if (onAfterImport)
        onAfterImport(*this);
}

} // namespace calvenor::importer
