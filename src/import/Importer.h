#pragma once

#include "import/ImportDestination.h"
#include "import/ImportFormats.h"
#include "import/ImportRow.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace calvenor {
class IniFile;
}
namespace calvenor::db {
class Query;
}

namespace calvenor::importer {

class DataSetDestination;

// The base of every import reader: the destination, the field map, the import mode with its key
// columns, the value formats, the commit points, the record limit and the error log. A reader
// supplies the source through the protected operations; execute() runs one import from the first
// row to the last on the calling thread, reporting through the callbacks below.
//
// Rows written to a server table are committed at the commit points and at the end of a run
// (also a cancelled or failed one, unless setUndoOnCancel or setStopOnError say otherwise); a lost
// session or a transaction the server undid stops the run with an error that says how many rows
// were kept (for a table without transactions, every row written before). Each row error names the
// row's place in the source: its line in a text file, else its record number.
class Importer : public QObject
{
    Q_OBJECT
public:
    explicit Importer(QObject* parent = nullptr);
    ~Importer() override;

    // --- destination ---
    // The data set (an open query over one table) that DestinationKind::DataSet writes.
    db::Query* dataSet() const;
    void setDataSet(db::Query* query);
    // Destinations of the other kinds (their widgets live in the ui target).
    Destination* dbGrid() const { return m_dbGrid; }
    void setDBGrid(Destination* d) { m_dbGrid = d; }
    Destination* listView() const { return m_listView; }
    void setListView(Destination* d) { m_listView = d; }
    Destination* stringGrid() const { return m_stringGrid; }
    void setStringGrid(Destination* d) { m_stringGrid = d; }
    DestinationKind importDestination() const { return m_importDestination; }
    void setImportDestination(DestinationKind d) { m_importDestination = d; }
    int gridCaptionRow() const { return m_gridCaptionRow; }
    void setGridCaptionRow(int row) { m_gridCaptionRow = row; }
    int gridStartRow() const { return m_gridStartRow; }
    void setGridStartRow(int row) { m_gridStartRow = row; }

    // The destination of importDestination(), null when not set (or for
    // DestinationKind::UserDefined).
    Destination* destination();
    int destinationColumnIndex(const QString& name);
    int destinationColumnCount();
    QString destinationColumnName(int index);
    void checkDestination();

    // --- settings ---
    ImportMode importMode() const { return m_importMode; }
    void setImportMode(ImportMode mode) { m_importMode = mode; }
    // One "destination column=source" line per mapped column.
    const QStringList& map() const { return m_map; }
    void setMap(const QStringList& map) { m_map = map; }
    static QString mapName(const QString& line);
    static QString mapValue(const QString& line);
    const ImportFormats& formats() const { return m_formats; }
    ImportFormats& formats() { return m_formats; }
    void setFormats(const ImportFormats& formats) { m_formats = formats; }
    const FieldFormats& fieldFormats() const { return m_fieldFormats; }
    FieldFormats& fieldFormats() { return m_fieldFormats; }
    void setFieldFormats(const FieldFormats& f) { m_fieldFormats = f; }
    bool errorLog() const { return m_errorLog; }
    void setErrorLog(bool on) { m_errorLog = on; }
    // A name without a folder lies in the program's data folder (appDataDir()).
    QString errorLogFileName() const { return m_errorLogFileName; }
    void setErrorLogFileName(const QString& name) { m_errorLogFileName = name; }
    bool rewriteErrorLogFile() const { return m_rewriteErrorLogFile; }
    void setRewriteErrorLogFile(bool on) { m_rewriteErrorLogFile = on; }
    bool showErrorLog() const { return m_showErrorLog; }
    void setShowErrorLog(bool on) { m_showErrorLog = on; }
    int importRecCount() const { return m_importRecCount; }
    void setImportRecCount(int n) { m_importRecCount = n; }
    int commitRecCount() const { return m_commitRecCount; }
    void setCommitRecCount(int n) { m_commitRecCount = n; }
    bool commitAfterDone() const { return m_commitAfterDone; }
    void setCommitAfterDone(bool on) { m_commitAfterDone = on; }
    AddType addType() const { return m_addType; }
    void setAddType(AddType t) { m_addType = t; }
    const QStringList& keyColumns() const { return m_keyColumns; }
    void setKeyColumns(const QStringList& keys) { m_keyColumns = keys; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name);
    int skipFirstRows() const { return m_skipFirstRows; }
    void setSkipFirstRows(int n) { m_skipFirstRows = n; }
    QString about;
    QString version;

    // The log file path that a run writes: errorLogFileName() resolved.
    QString errorLogPath() const;

    // --- events (each called when set; the importer passes itself) ---
    std::function<void(Importer&)> onBeforeImport;
    std::function<void(Importer&)> onAfterImport;
    std::function<void(Importer&)> onImportRecord;
    std::function<void(Importer&)> onImportError;
    std::function<void(Importer&)> onNeedCommit;
    std::function<void(Importer&, bool& cont)> onImportCancel;
    std::function<void(Importer&, ImportRow& row, bool& accept)> onBeforePost;
    std::function<void(Importer&, ImportRow& row)> onAfterPost;
    std::function<void(Importer&, ImportRow& row)> onUserDefinedImport;
    std::function<void(Importer&, ImportRow& row)> onImportRowComplete;
    // keyFields: names joined by ";"; keyValues: one text, or a list for several key columns.
    std::function<void(Importer&, const QStringList& keyColumns, ImportRow& row, QString& keyFields,
                       QVariant& keyValues)>
        onDestinationLocate;
    // Off when the callbacks above never look at the row's values (only at counts and actions):
    // rows still being written then keep no copy of their values for the callbacks.
    void setCallbacksReadRowValues(bool on) { m_callbacksReadRowValues = on; }
    // Opens the log after a run that logged errors (showErrorLog). The wizard's window shows it
    // (in the desktop's viewer, for names ending in .log or .txt only); without a window nothing
    // is opened.
    std::function<void(const QString& path)> openErrorLog;

    // --- running ---
    // Runs one import; every failed check throws ImportError (returns true otherwise).
    bool execute();
    // Asks the run to stop before its next row (the cancel callback may take it back). Safe from
    // any thread.
    void cancel() { m_canceled = true; }
    bool canceled() const { return m_canceled; }
    bool canContinue();
    // On: a cancelled run undoes the rows written after its last commit point instead of keeping
    // them (destinations with transactions).
    void setUndoOnCancel(bool on) { m_undoOnCancel = on; }
    bool undoOnCancel() const { return m_undoOnCancel; }
    // On: the first refused row stops the run, which then undoes the rows written after its
    // last commit point (destinations with transactions) and skips its closing commit.
    void setStopOnError(bool on) { m_stopOnError = on; }
    bool stopOnError() const { return m_stopOnError; }
    // True once a row was refused in a run that stops on errors.
    bool stoppedByError() const { return m_stopOnError && m_rowRefused; }

    // Run state, valid during and after a run.
    int processedCount() const { return m_processedCount; }
    const QStringList& errorLines() const { return m_errorLines; }
    int errorCount() const { return int(m_errorLines.size()); }
    // The messages of the first refused rows (at most maxFirstErrors), whether or not the error
    // log is on, so the user sees why rows were refused.
    static constexpr int maxFirstErrors = 5;
    const QStringList& firstErrors() const { return m_firstErrors; }
    // The text of the last row error with the row's place ("Line 7: ..."), for onImportError.
    const QString& lastErrorText() const { return m_lastErrorText; }
    int totalRows() const { return m_totalRows; }
    int lastAction() const { return m_lastAction; }
    ImportRow& importRow() { return m_importRow; }
    const QStringList& nonKeyColumns() const { return m_nonKeyColumns; }
    ValueGenerators& generators() { return m_generators; }
    int insertedCount() const { return m_insertedCount; }
    int updatedCount() const { return m_updatedCount; }
    int deletedCount() const { return m_deletedCount; }
    // Rows kept by the commits of the run (written rows for destinations without commits).
    int committedCount() const { return m_committedCount; }
    // "n row(s) imported: i inserted, u updated, d deleted".
    QString resultText() const;

    // --- the destination step of one filled row, and its parts ---
    void applyRow();
    bool locateRow();
    bool findDuplicate();
    void destinationInsert();
    void destinationEdit();
    void destinationDelete();
    void destinationWriteRow();
    Destination::PostResult destinationPost();
    void destinationCancel();
    void disableDestination();
    void enableDestination();
    void applyFieldFormat(ImportColumn& column);

    bool doBeforePost();
    void doBeforeImport();
    void doAfterPost();
    void doImportRecord();
    void doImportError(const QString& message);
    void doNeedCommit();
    void doAfterImport();

    // --- templates: BASE, MAP, BASE_FORMATS, the Boolean and null lists, DATA_FORMATS_<column>
    // and KeyColumns; readers add their own section ---
    virtual void readTemplate(IniFile& ini);
    virtual void writeTemplate(IniFile& ini);

protected:
    // The reader contract, in the order a run calls it.
    virtual void prepareImport();
    virtual void openSource() = 0;
    virtual bool hasMoreRows() = 0;
    virtual bool skipCurrentRow() = 0;
    virtual void fillRow() = 0;
    // 0: go on, 1: the row failed or was skipped, 2: stop.
    virtual int postRow();
    virtual void nextRow() = 0;
    virtual void closeSource();
    virtual void finishImport();
    virtual void fileNameChanged() {}
    virtual bool checkProperties();

    // For readers: the row just filled cannot be imported (a broken line); postRow reports it as
    // that row's error instead of writing it. The message names the row's place itself.
    void setRowError(const QString& message) { m_rowError = message; }
    // The line where the row just filled begins in a text source (from 1); 0 for sources of
    // records, whose row errors then name the record (counted from 1 over every row taken from
    // the source, skipped ones included).
    virtual int sourceLine() const { return 0; }
    // The commit notification at the close of a source (skipped when cancelled).
    void commitOnClose();
    void setTotalRows(int n) { m_totalRows = n; }

private:
    // Where a row came from in the source.
    struct RowPlace
    {
        int line = 0;
        int record = 0;
    };
    struct PendingRow
    {
        QStringList values;
        int lastAction = 0;
        enum class State
        {
            Waiting,
            Written,
            Failed
        } state = State::Waiting;
        QString error; // with the row's place
        RowPlace place;
    };

    void buildImportRow();
    void importRows();
    void openLog();
    void writeLog(const QString& text);
    QString nowText() const;
    bool locateBy(const QStringList& names, bool withEvent, bool caseSensitive);
    void countWritten(int action);
    // The message of a row error with the row's place in front.
    QString placedText(const RowPlace& place, const QString& message) const;
    // `message` names the row's place already.
    void reportFailure(const QString& message);
    QStringList rowSnapshot() const;
    void afterRowTests(int& result);
    void resolveCompleted();
    void deliverResolved();
    void flushPending();
    void deliver(PendingRow& row);
    [[noreturn]] void raiseStopped(const DestinationFailure& failure);
    void releaseRun();

    QPointer<db::Query> m_dataSet;
    std::unique_ptr<DataSetDestination> m_dataSetDestination;
    QPointer<Destination> m_dbGrid;
    QPointer<Destination> m_listView;
    QPointer<Destination> m_stringGrid;
    DestinationKind m_importDestination = DestinationKind::DataSet;
    int m_gridCaptionRow = -1;
    int m_gridStartRow = -1;

    ImportMode m_importMode = ImportMode::InsertAll;
    QStringList m_map;
    ImportFormats m_formats;
    FieldFormats m_fieldFormats;
    bool m_errorLog = false;
    QString m_errorLogFileName = QStringLiteral("error.log");
    bool m_rewriteErrorLogFile = true;
    bool m_showErrorLog = false;
    int m_importRecCount = 0;
    int m_commitRecCount = 100;
    bool m_commitAfterDone = true;
    AddType m_addType = AddType::Insert;
    QStringList m_keyColumns;
    QString m_fileName;
    int m_skipFirstRows = 0;

    // run state
    std::atomic<bool> m_canceled{false};
    bool m_undoOnCancel = false;
    bool m_stopOnError = false;
    bool m_rowRefused = false;
    int m_processedCount = 0;
    QStringList m_errorLines;
    QStringList m_firstErrors;
    int m_totalRows = 0;
    int m_lastAction = 0;
    ImportRow m_importRow;
    QStringList m_nonKeyColumns;
    ValueGenerators m_generators;
    QFile m_logFile;
    QString m_rowError;
    QString m_lastErrorText;
    int m_sourceRecord = 0;
    RowPlace m_rowPlace;
    Destination* m_runDestination = nullptr;
    bool m_destinationBroken = false;
    bool m_runBegun = false;
    bool m_callbacksReadRowValues = true;
    int m_lastCommitAt = 0;
    int m_rowsPosted = 0; // rows that reached the destination step, each counted once
    std::deque<PendingRow> m_pending;
    int m_insertedCount = 0;
    int m_updatedCount = 0;
    int m_deletedCount = 0;
    int m_committedCount = 0;
};

} // namespace calvenor::importer
