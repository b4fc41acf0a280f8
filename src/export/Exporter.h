#pragma once

#include "export/ExportColumns.h"
#include "export/ExportFormats.h"
#include "export/ExportProgress.h"
#include "export/ExportRow.h"
#include "export/ExportSource.h"
#include "export/ExportTypes.h"
#include "text/NumberFormat.h"
#include "text/DateTimeFormat.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QIODevice;

namespace calvenor {
class IniFile;
}
namespace calvenor::db {
class Query;
struct RowCells;
} // namespace calvenor::db

namespace calvenor::exporter {

class DataSetSource;
class CallbackSource;
class ExportWriter;

// Base of every writer: the source, the columns, the formats, the events and the driving order
// of a run. A run is synchronous on the calling thread; abortExport() may come from any thread
// (or from a handler that pumps the event loop) and is seen before the next record.
//
// The writer contract: a writer overrides createWriter() for its own writer object and the
// steps startExport() (call the base first), exportCaptions(), beforeRows(), exportRow(),
// afterRows(), finishExport() (call the base last), and escapeText()/valueText()/captionText()
// for its text rules. runExport() checks the source before any file is touched; file writers
// write into temporary files that replace their targets only after a run that did not fail.
// An aborted run skips the records still to come but still ends the output (afterRows(),
// finishExport()), so that an aborted file is complete in form with the rows written so far.
class Exporter : public QObject
{
    Q_OBJECT
public:
    using NotifyEvent = std::function<void(Exporter& sender)>;
    using ExportedRecordEvent = std::function<void(Exporter& sender, int recNo)>;
    using StopEvent = std::function<void(Exporter& sender, bool& canContinue)>;
    using GetExportTextEvent = std::function<void(Exporter& sender, int colNo, QString& text)>;
    using BeforeExportRowEvent =
        std::function<void(Exporter& sender, ExportRow& row, bool& accept)>;
    using GetCellParamsEvent =
        std::function<void(Exporter& sender, int recNo, int colNo, const QString& value,
                           ColumnAlignment& align, ExportFont& font, ExportColor& background)>;
    using ProgressHandler = std::function<void(const ExportProgress& progress)>;

    explicit Exporter(QObject* parent = nullptr);
    ~Exporter() override;

    // --- source ---
    SourceKind exportSource() const { return m_exportSource; }
    void setExportSource(SourceKind kind) { m_exportSource = kind; }
    db::Query* dataSet() const;
    void setDataSet(db::Query* query);
    CallbackSource* customSource() const;
    void setCustomSource(CallbackSource* source);
    // List views, data grids and string grids are reached through their sources (export_ui).
    ExportSource* listView() const { return m_listView; }
    void setListView(ExportSource* source) { m_listView = source; }
    ExportSource* dbGrid() const { return m_dbGrid; }
    void setDBGrid(ExportSource* source) { m_dbGrid = source; }
    ExportSource* stringGrid() const { return m_stringGrid; }
    void setStringGrid(ExportSource* source) { m_stringGrid = source; }
    // The source of the chosen kind, or nullptr.
    ExportSource* source() const;

    // --- what is exported ---
    const QStringList& exportedFields() const { return m_exportedFields; }
    void setExportedFields(const QStringList& v) { m_exportedFields = v; }
    bool currentRecordOnly() const { return m_currentRecordOnly; }
    void setCurrentRecordOnly(bool v) { m_currentRecordOnly = v; }
    bool goToFirstRecord() const { return m_goToFirstRecord; }
    void setGoToFirstRecord(bool v) { m_goToFirstRecord = v; }
    int exportRecCount() const { return m_exportRecCount; }
    void setExportRecCount(int v) { m_exportRecCount = v; }
    int skipRecCount() const { return m_skipRecCount; }
    void setSkipRecCount(int v) { m_skipRecCount = v; }
    bool onlyVisibleFields() const { return m_onlyVisibleFields; }
    void setOnlyVisibleFields(bool v) { m_onlyVisibleFields = v; }
    bool autoCalcStrType() const { return m_autoCalcStrType; }
    void setAutoCalcStrType(bool v) { m_autoCalcStrType = v; }
    int captionRow() const { return m_captionRow; }
    void setCaptionRow(int v) { m_captionRow = v; }
    bool exportEmpty() const { return m_exportEmpty; }
    void setExportEmpty(bool v) { m_exportEmpty = v; }
    static QString version() { return QStringLiteral("3.34"); }

    // --- text settings (each writer uses those it publishes) ---
    const QString& title() const { return m_title; }
    void setTitle(const QString& v) { m_title = v; }
    const QStringList& header() const { return m_header; }
    void setHeader(const QStringList& v) { m_header = v; }
    const QStringList& footer() const { return m_footer; }
    void setFooter(const QStringList& v) { m_footer = v; }
    // name=value lines
    const QStringList& captions() const { return m_captions; }
    void setCaptions(const QStringList& v) { m_captions = v; }
    const QStringList& userFormats() const { return m_userFormats; }
    void setUserFormats(const QStringList& v) { m_userFormats = v; }
    const QStringList& columnsWidth() const { return m_columnsWidth; }
    void setColumnsWidth(const QStringList& v) { m_columnsWidth = v; }
    const QStringList& columnsAlign() const { return m_columnsAlign; }
    void setColumnsAlign(const QStringList& v) { m_columnsAlign = v; }
    const QStringList& columnsLength() const { return m_columnsLength; }
    void setColumnsLength(const QStringList& v) { m_columnsLength = v; }
    bool allowCaptions() const { return m_allowCaptions; }
    void setAllowCaptions(bool v) { m_allowCaptions = v; }
    ExportFormats& formats() { return m_formats; }
    const ExportFormats& formats() const { return m_formats; }
    void setFormats(const ExportFormats& v) { m_formats.assign(v); }
    bool autoCalcColWidth() const { return m_autoCalcColWidth; }
    virtual void setAutoCalcColWidth(bool v) { m_autoCalcColWidth = v; }
    // Separators, names and format defaults; the program's locale unless set.
    const QLocale& locale() const { return m_locale; }
    void setLocale(const QLocale& locale);

    // --- events ---
    void setOnBeginExport(NotifyEvent h) { m_onBeginExport = std::move(h); }
    void setOnEndExport(NotifyEvent h) { m_onEndExport = std::move(h); }
    void setOnSkippedRecord(ExportedRecordEvent h) { m_onSkippedRecord = std::move(h); }
    void setOnExportedRecord(ExportedRecordEvent h) { m_onExportedRecord = std::move(h); }
    void setOnFetchedRecord(ExportedRecordEvent h) { m_onFetchedRecord = std::move(h); }
    void setOnStopExport(StopEvent h) { m_onStopExport = std::move(h); }
    void setOnGetExportText(GetExportTextEvent h) { m_onGetExportText = std::move(h); }
    void setOnBeforeExportRow(BeforeExportRowEvent h) { m_onBeforeExportRow = std::move(h); }
    void setOnGetCellParams(GetCellParamsEvent h) { m_onGetCellParams = std::move(h); }
    // Called on every change of state, and at most every `intervalMs` while rows are counted
    // (and once more with the final counts). A GUI-thread run may pump events here.
    void setProgressHandler(ProgressHandler handler, int intervalMs = 100);

    // --- running ---
    // Runs one whole export.
    virtual void runExport();
    // Asks the running export to stop; OnStopExport confirms it before the next record.
    virtual void abortExport();
    // True after an abort that was confirmed.
    bool aborted() const { return m_aborted.load(); }
    // The driving order of one run on the current writer (database writers call it directly).
    void exportLoop();
    ExportWriter* writer() const { return m_writer.get(); }
    const ExportColumns& columns() const { return m_columns; }
    ExportRow& row() { return m_row; }
    int recordCounter() const { return m_recordCounter; }

    // The source checks: assigned, open, and not empty unless ExportEmpty.
    void checkSource() const;
    // The column list as this exporter's settings give it.
    void buildColumns(ExportColumns& columns, bool allowBlobs) const;

    virtual void saveSettings(IniFile& ini) const;
    virtual void loadSettings(const IniFile& ini);

    virtual QString escapeText(const QString& text) const;
    virtual QString captionText(int column) const;
    // The text of row value `entry`: NULL as the escaped NullString, else formatted by the
    // column's type and format or raw; stored as the value and handed through valueText().
    QString colValueText(int entry, bool formatted);
    // The formatted text of a raw value of `column` (the value pipeline's step 2).
    QString formatValue(const ExportColumn& column, const QString& raw, bool escape) const;
    QString formatValue(const ExportColumn& column, const QString& raw, bool escape,
                        const text::NumberSymbols& symbols) const;
    // Appends the formatted text of a number, date or time to `out` without escaping; false
    // (and `out` maybe half written) where only formatValue() can tell.
    bool appendFormatted(QString& out, const ExportColumn& column, const QString& raw,
                         const text::NumberSymbols& symbols) const;

protected:
    // WriterClass: the writer object of a run (device is null for writers without a file).
    virtual std::unique_ptr<ExportWriter> createWriter(QIODevice* device);
    virtual void startExport();
    virtual void beforeRows() {}
    virtual void afterRows() {}
    virtual void finishExport();
    virtual bool sourceAtEnd();
    virtual QString captionLine();
    virtual void exportCaptions() {}
    virtual void fetchRow();
    // True for writers that take the values in the server's own text (ExportSource::
    // readServerValue), such as SQL scripts.
    virtual bool serverValues() const { return false; }
    virtual QString dataLine(bool formatted);
    virtual void exportRow() {}
    // Writers that write a record straight from the server's cells (laid out as the source's
    // serverRow()) return true here for the run: a source that reads forward then hands its
    // records to exportCells() in place of fetchRow() and exportRow(), none kept or copied.
    // Only asked when no handler sees a record's values.
    virtual bool exportsCells() const { return false; }
    virtual void exportCells(const db::RowCells& cells) { Q_UNUSED(cells) }
    virtual void valueText(const ExportCell& entry, QString& text)
    {
        Q_UNUSED(entry)
        Q_UNUSED(text)
    }

    // Runs the export loop with a writer on `device`; the writer is freed afterwards.
    void runWithWriter(QIODevice* device);
    // The source moves to the next record and the record counter grows by 1.
    void sourceNext();
    // OnFetchedRecord and progress for one record of a pre-scan.
    void fetchedRecord(int recNo);
    // Asks OnStopExport when an abort was requested; true when the run is to stop.
    bool checkAbort();
    // False once the records asked for are written or the export was stopped.
    bool wantsNextRecord();
    // Counts a written record: OnExportedRecord and the progress.
    void recordExported();
    // The width pre-scan.
    void widthPreScan();
    // Runs `walk` and brings the source back to where it was, also when `walk` throws.
    void atSavedPosition(const std::function<void()>& walk);
    void skipRecords();
    const ExportFont* cellParams(int recNo, int colNo, const QString& value, ColumnAlignment& align,
                                 ExportFont& font, ExportColor& background);
    bool hasCellParamsHandler() const { return bool(m_onGetCellParams); }
    // True when a handler may see or change the row's values (OnGetExportText,
    // OnBeforeExportRow): the values must then be made as text for each row.
    bool hasValueHandlers() const { return m_onGetExportText || m_onBeforeExportRow; }
    void reportProgress(ExportProgress::State state, bool force);
    const text::NumberSymbols& numberSymbols() const { return m_numberSymbols; }
    const text::DateSymbols& dateSymbols() const { return m_dateSymbols; }
    // Locale of the source's raw values.
    const QLocale* sourceLocale() const;

    // For writers that drive their own rows over several sources (the XLS writer).
    void startProgress();
    void fireGetExportText(int colNo, QString& text);
    bool fireBeforeExportRow(ExportRow& row);
    // OnExportedRecord with `recNo` and the progress count of one exported record.
    void fireExportedRecord(int recNo);
    void fireSkippedRecord(int recNo);
    void finishProgress(bool failed);
    // Forgets an abort request (each sheet of a workbook starts afresh).
    void clearAbort() { m_aborted = false; }

    std::unique_ptr<ExportWriter> m_writer;
    ExportColumns m_columns;
    ExportRow m_row;
    int m_recordCounter = 0;

private:
    SourceKind m_exportSource = SourceKind::DataSet;
    std::unique_ptr<DataSetSource> m_dataSetSource;
    QPointer<CallbackSource> m_customSource;
    QPointer<ExportSource> m_listView;
    QPointer<ExportSource> m_dbGrid;
    QPointer<ExportSource> m_stringGrid;

    QStringList m_exportedFields;
    bool m_currentRecordOnly = false;
    bool m_goToFirstRecord = true;
    int m_exportRecCount = 0;
    int m_skipRecCount = 0;
    bool m_onlyVisibleFields = false;
    bool m_autoCalcStrType = false;
    int m_captionRow = -1;
    bool m_exportEmpty = true;

    QString m_title;
    QStringList m_header, m_footer, m_captions, m_userFormats, m_columnsWidth, m_columnsAlign,
        m_columnsLength;
    bool m_allowCaptions = true;
    ExportFormats m_formats;
    bool m_autoCalcColWidth = false;
    QLocale m_locale;
    text::NumberSymbols m_numberSymbols;
    text::DateSymbols m_dateSymbols;

    NotifyEvent m_onBeginExport, m_onEndExport;
    ExportedRecordEvent m_onSkippedRecord, m_onExportedRecord, m_onFetchedRecord;
    StopEvent m_onStopExport;
    GetExportTextEvent m_onGetExportText;
    BeforeExportRowEvent m_onBeforeExportRow;
    GetCellParamsEvent m_onGetCellParams;

    ProgressHandler m_progressHandler;
    int m_progressInterval = 100;
    ExportProgress m_progress;
    qint64 m_clockStart = -1; // the coarse clock's time at the start of the run
    qint64 m_lastReport = 0;

    std::atomic<bool> m_aborted{false};
};

} // namespace calvenor::exporter
