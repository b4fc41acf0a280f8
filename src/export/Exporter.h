#pragma once

#include "export/ExportSource.h"
#include "text/ValueFormat.h"
#include "export/ExportTypes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringEncoder>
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
}

namespace calvenor::exporter {

class ExportSource;
class DataSetSource;
class CallbackSource;
class Exporter;

// --- texts --------------------------------------------------------------------------------

// Ids of the family's texts (see src/resources/export/strings.json).
enum ExportText : int {
    SourceNotAssigned = 34014,
    SheetDefineError = 34015,
    SourceClosed = 34016,
    SourceEmpty = 34017,
    AllowedEmpty = 34018,
    AbortCaption = 34019,
    AbortQuestion = 34020,
    ResultFileNameMissing = 34023,
    DirectoryNotCreated = 34025,
    CannotCreateFile = 35001,
    CannotWriteFile = 35002,
    NotAFloat = 35003,
    NotADateTime = 35004,
    MemoNotStorable = 35005,
    NoClipboard = 35006,
};

// The export texts by id. A hook may give other texts (translations); an empty answer of the
// hook falls back to the compiled-in table.
class ExportTexts
{
public:
    using Hook = std::function<QString(int id)>;
    static ExportTexts& instance();
    QString text(int id) const;
    void setHook(Hook hook) { m_hook = std::move(hook); }

private:
    ExportTexts();
    QHash<int, QString> m_texts;
    Hook m_hook;
};

QString LoadExportString(int id);
// The text of `id` with its %s / %d placeholders filled in order.
QString exportText(int id, const QStringList& args = {});

// --- formats ------------------------------------------------------------------------------

// The value formats of an export. Setting a format (not NullString) to the empty text gives
// its default; the defaults come from the locale.
class ExportFormats
{
public:
    explicit ExportFormats(const QLocale& locale = QLocale());

    const QString& integerFormat() const { return m_integerFormat; }
    const QString& floatFormat() const { return m_floatFormat; }
    const QString& dateFormat() const { return m_dateFormat; }
    const QString& timeFormat() const { return m_timeFormat; }
    const QString& dateTimeFormat() const { return m_dateTimeFormat; }
    const QString& currencyFormat() const { return m_currencyFormat; }
    const QString& booleanTrue() const { return m_booleanTrue; }
    const QString& booleanFalse() const { return m_booleanFalse; }
    const QString& nullString() const { return m_nullString; }
    void setIntegerFormat(const QString& v);
    void setFloatFormat(const QString& v);
    void setDateFormat(const QString& v);
    void setTimeFormat(const QString& v);
    void setDateTimeFormat(const QString& v);
    void setCurrencyFormat(const QString& v);
    void setBooleanTrue(const QString& v);
    void setBooleanFalse(const QString& v);
    // Trimmed at both ends.
    void setNullString(const QString& v);

    // The defaults of `locale`; values equal to the old defaults follow the new ones.
    void setLocale(const QLocale& locale);
    void assign(const ExportFormats& other);
    bool operator==(const ExportFormats& other) const;

private:
    QString m_integerFormat, m_floatFormat, m_dateFormat, m_timeFormat, m_dateTimeFormat,
        m_currencyFormat, m_booleanTrue, m_booleanFalse, m_nullString;
    QString m_defDate, m_defTime, m_defDateTime, m_defCurrency;
};

// --- columns and the row ------------------------------------------------------------------

struct ExportColumn
{
    int columnIndex = -1;
    ColumnType colType = ColumnType::ectString;
    QString name;
    QString caption;
    int width = 0;
    ColumnAlignment align = ColumnAlignment::ecaLeft;
    QString format;
    QString sqlType;
    int length = 255;
    int writerSlot = 0; // free for a writer (the XLS writer keeps its aggregate number here)
    bool isBlob = false;
    bool isMemo = false;
    bool isBinary = false; // bytes as Latin-1 text: never trimmed
    bool isVisible = true;

    bool isFormatted() const { return isFormattedType(colType); }
    bool isNumeric() const { return isNumericType(colType); }
    bool isString() const { return colType == ColumnType::ectString; }

    // The format compiled once for the values of a run.
    const text::NumberFormat& numberFormat() const;
    const text::DateTimeFormat& dateTimeFormat() const;

private:
    mutable std::shared_ptr<text::NumberFormat> m_number;
    mutable std::shared_ptr<text::DateTimeFormat> m_dateTime;
};

// What a column list is built from: the settings of an exporter (or of the export dialog)
// and the source of the chosen kind.
struct ColumnSettings
{
    ExportSource* source = nullptr;
    QStringList exportedFields;
    bool onlyVisibleFields = false;
    bool autoCalcStrType = false;
    int captionRow = -1;
    const ExportFormats* formats = nullptr;
    QLocale locale;
    QStringList userFormats;
    QStringList columnsWidth;
    QStringList captions;
    QStringList columnsAlign;
    QStringList columnsLength;
};

class ExportColumns
{
public:
    // Clears and refills the list; BLOB columns only when named or `allowBlobs`.
    void build(const ColumnSettings& settings, bool allowBlobs);
    void clear() { m_items.clear(); }
    int count() const { return int(m_items.size()); }
    ExportColumn& operator[](int i) { return m_items[i]; }
    const ExportColumn& operator[](int i) const { return m_items[i]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    // Position of the column named `name` (any case), or -1.
    int indexOf(const QString& name) const;
    bool hasBlob() const;
    void resetWriterSlots();

private:
    QList<ExportColumn> m_items;
};

// One value of the current row.
struct ExportCell
{
    QString name;
    QString value;
    int columnIndex = -1;
    bool isNull = false;
};

// The current row: one value per column, found by position or by name.
class ExportRow
{
public:
    int count() const { return int(m_cols.size()); }
    ExportCell& operator[](int i) { return m_cols[i]; }
    const ExportCell& operator[](int i) const { return m_cols[i]; }
    // Position of the value named `name` (any case), or -1.
    int indexOf(const QString& name) const;
    QString value(const QString& name) const;
    // Sets the value of `name`, trimmed; a name not in the row is ignored.
    void setValue(const QString& name, const QString& value);
    void add(const QString& name, int columnIndex);
    void remove(int i);
    void clear();

private:
    QList<ExportCell> m_cols;
    QHash<QString, int> m_index; // lower-case name -> first position
};

// --- writer -------------------------------------------------------------------------------

// Puts the text of a run into its output: UTF-8, buffered; lines end with CR LF.
class ExportWriter
{
public:
    ExportWriter(Exporter& exporter, QIODevice* device);
    virtual ~ExportWriter();
    ExportWriter(const ExportWriter&) = delete;
    ExportWriter& operator=(const ExportWriter&) = delete;

    Exporter& exporter() const { return m_exporter; }
    QIODevice* device() const { return m_device; }
    // Flushes what is pending into the old device first.
    void setDevice(QIODevice* device);

    void write(QStringView text);
    void writeLn(QStringView text);
    void emptyLine();
    void charLine(QChar c, int count);
    void writeBytes(QByteArrayView bytes);
    // Everything pending into the device; throws calvenor::Error when it fails.
    void flush();
    // Bytes written to the current device so far, pending ones included.
    qint64 position() const;

    static QString padLeft(const QString& text, QChar c, int width);
    static QString padRight(const QString& text, QChar c, int width);
    static QString padCenter(const QString& text, QChar c, int width);
    virtual QString alignmentText(ColumnAlignment align) const;

private:
    Exporter& m_exporter;
    QIODevice* m_device;
    QByteArray m_buffer;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
    qint64 m_flushed = 0;
};

// --- progress -----------------------------------------------------------------------------

// What a progress window shows: the state of the run, the counts, and the time it has taken
// (a monotonic clock, so it is real time).
struct ExportProgress
{
    enum class State { Preparing, Fetching, Skipping, Exporting, Paused, Resumed, Aborted, Finished, Failed };
    State state = State::Preparing;
    int fetched = 0;
    int skipped = 0;
    int exported = 0;
    qint64 elapsedMs = 0;

    // Rows counted over fetched, skipped and exported per whole second; 0 in the first second.
    int rowsPerSecond() const;
};

// --- the exporter -------------------------------------------------------------------------

// Base of every writer: the source, the columns, the formats, the events and the driving order
// of a run. A run is synchronous on the calling thread; abortExport() may come from any thread
// (or from a handler that pumps the event loop) and is seen before the next record.
//
// The writer contract: a writer overrides createWriter() for its own writer object and the
// steps startExport() (call the base first), exportCaptions(), beforeRows(), exportRow(),
// afterRows(), finishExport() (call the base last), and escapeText()/valueText()/captionText()
// for its text rules. runExport() checks the source before any file is touched; file writers
// write into temporary files that replace their targets only after a run that neither failed
// nor was aborted.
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
    virtual QString dataLine(bool formatted);
    virtual void exportRow() {}
    virtual void valueText(const ExportCell& entry, QString& text) { Q_UNUSED(entry) Q_UNUSED(text) }

    // Runs the export loop with a writer on `device`; the writer is freed afterwards.
    void runWithWriter(QIODevice* device);
    // The source moves to the next record and the record counter grows by 1.
    void sourceNext();
    // OnFetchedRecord and progress for one record of a pre-scan.
    void fetchedRecord(int recNo);
    // Asks OnStopExport when an abort was requested; true when the run is to stop.
    bool checkAbort();
    // The width pre-scan.
    void widthPreScan();
    // Runs `walk` and brings the source back to where it was, also when `walk` throws.
    void atSavedPosition(const std::function<void()>& walk);
    void skipRecords();
    const ExportFont* cellParams(int recNo, int colNo, const QString& value,
                                 ColumnAlignment& align, ExportFont& font,
                                 ExportColor& background);
    bool hasCellParamsHandler() const { return bool(m_onGetCellParams); }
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
    SourceKind m_exportSource = SourceKind::esDataSet;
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
    QElapsedTimer m_clock;
    qint64 m_lastReport = 0;

    std::atomic<bool> m_aborted{false};
};

// Writers into a file: FileName, ShowFile, PrintFile.
class FileExporter : public Exporter
{
    Q_OBJECT
public:
    // How a file is opened or printed after the run; the desktop's handler and "lp" by default.
    using ShellLauncher = std::function<void(const QString& verb, const QString& path)>;

    using Exporter::Exporter;

    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& v) { m_fileName = v; }
    bool showFile() const { return m_showFile; }
    void setShowFile(bool v) { m_showFile = v; }
    bool printFile() const { return m_printFile; }
    void setPrintFile(bool v) { m_printFile = v; }

    void runExport() override;
    void saveSettings(IniFile& ini) const override;
    void loadSettings(const IniFile& ini) override;

    static void setShellLauncher(ShellLauncher launcher);

protected:
    // Opens or prints the file unless the run was aborted.
    virtual void afterExport();
    virtual QString showFileName() const { return m_fileName; }
    virtual QString printFileName() const { return m_fileName; }

private:
    QString m_fileName;
    bool m_showFile = false;
    bool m_printFile = false;
};

// Adds the Header and Footer lines to the settings.
class HeaderFooterExporter : public FileExporter
{
    Q_OBJECT
public:
    using FileExporter::FileExporter;
    void saveSettings(IniFile& ini) const override;
    void loadSettings(const IniFile& ini) override;
};

// Formatted file writers: captions, formats and user formats in the settings.
class FormattedExporter : public HeaderFooterExporter
{
    Q_OBJECT
public:
    using HeaderFooterExporter::HeaderFooterExporter;
    void saveSettings(IniFile& ini) const override;
    void loadSettings(const IniFile& ini) override;
};

// Formatted writers without captions (the SQL script writer).
class SqlScriptExporterBase : public HeaderFooterExporter
{
    Q_OBJECT
public:
    using HeaderFooterExporter::HeaderFooterExporter;
    void saveSettings(IniFile& ini) const override;
    void loadSettings(const IniFile& ini) override;
};

// Writers into memory whose result goes onto the clipboard as text.
class MemoryExporter : public Exporter
{
    Q_OBJECT
public:
    using Exporter::Exporter;
    void runExport() override;
    // The text of the last run.
    const QByteArray& result() const { return m_result; }

protected:
    // Puts the text on the clipboard; throws when there is no GUI application.
    virtual void putOnClipboard(const QString& text);

private:
    QByteArray m_result;
};

// name=value helpers for the settings lists (names compared ignoring case).
QString listValue(const QStringList& lines, const QString& name);
bool listHasName(const QStringList& lines, const QString& name);
// Sets name=value; an empty value removes the name.
void setListValue(QStringList& lines, const QString& name, const QString& value);

} // namespace calvenor::exporter
