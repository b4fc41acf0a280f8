#pragma once

#include "import/ImportDestination.h"
#include "import/ImportFormats.h"
#include "import/readers/xls/RangeMap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace calvenor::importer {

class Importer;
class TextImporter;
class DbfImporter;
class XlsImporter;
class XmlPacketImporter;
class AccessImporter;

// The three lists of a source page that maps by field name: the destination columns not yet
// mapped, the fields of the source file and the map (destination column, source field). A source
// field may be mapped to several columns.
class SourceFieldMap
{
public:
    struct Pair
    {
        QString column;
        QString field;
    };
    QStringList unmapped;
    QStringList fields;
    QList<Pair> map;

    // Empties the map; every destination column is unmapped again, in destination order.
    void clear(const QStringList& columns);
    // Maps unmapped column `columnRow` to field `fieldRow` (appended to the map); false when
    // either row is out of range.
    bool add(int columnRow, int fieldRow);
    // Clears, then pairs the columns and the fields by position.
    void autoFill(const QStringList& columns);
    // Unmaps map row `row`: its column goes to the end of the unmapped list.
    bool remove(int row);
    // A template's map row: the column leaves the unmapped list (first entry of that name).
    void addFromTemplate(const QString& column, const QString& field);
};

// The sources of the wizard, in the order of the first page and of template files.
enum class SourceType
{
    Excel,
    Dbf,
    Xml,
    Text,
    Csv,
    Access
};
constexpr int SourceTypeCount = 6;

// One source of the first page: its button, caption, file extension and dialog filter, and
// whether its reader exists (a source without one is shown disabled).
struct SourceInfo
{
    SourceType type;
    const char* buttonName; // object name of its radio button
    const char* captionId;  // string-table id of its caption
    const char* extension;  // ".csv"
    const char* filterId;   // string-table id of the open dialog's filter
    bool readerReady;
};
const QList<SourceInfo>& sourceTable();
const SourceInfo& sourceInfo(SourceType type);

// A set of sources.
class AllowedImports
{
public:
    AllowedImports() = default;
    static AllowedImports all() { return AllowedImports((1u << SourceTypeCount) - 1); }
    bool contains(SourceType t) const { return m_bits & (1u << int(t)); }
    void insert(SourceType t) { m_bits |= 1u << int(t); }
    void remove(SourceType t) { m_bits &= ~(1u << int(t)); }
    bool isEmpty() const { return m_bits == 0; }
    bool operator==(const AllowedImports&) const = default;

private:
    explicit AllowedImports(unsigned bits) : m_bits(bits) {}
    unsigned m_bits = 0;
};

// The settings the wizard starts from (the properties of the wizard component).
struct ImportWizardSettings
{
    ImportWizardSettings();

    AllowedImports allowedImports = AllowedImports::all();
    QString fileName;
    ImportFormats formats;
    FieldFormats fieldFormats;
    int importRecCount = 0;
    int commitRecCount = 100;
    bool commitAfterDone = true;
    bool errorLog = false;
    QString errorLogFileName = QStringLiteral("error.log");
    bool rewriteErrorLogFile = true;
    bool showErrorLog = false;
    bool showProgress = true;
    bool autoChangeExtension = true;
    bool showHelpButton = true;
    bool closeAfterImport = false;
    int textViewerRows = 20;
    int csvViewerRows = 20;
    int excelViewerRows = 256;
    int excelMaxColWidth = 130;
    bool showSaveLoadButtons = false;
    QString templateFileName;
    bool autoLoadTemplate = false;
    bool autoSaveTemplate = false;
    bool goToLastPage = false;
    DestinationKind importDestination = DestinationKind::DataSet;
    ImportMode importMode = ImportMode::InsertAll;
    AddType addType = AddType::Insert;
    QStringList keyColumns;
    int gridCaptionRow = -1;
    int gridStartRow = -1;
    bool confirmOnCancel = true;
};

// A text of the wizard from the import string table ("wizard.caption"); %s/%d filled in order.
QString wizardText(const char* id, const QStringList& args = {});

// Everything the user sets in the import wizard, from its first page to its last, with the rules
// that tie the values together; no widgets. The dialog shows these values and calls the setters;
// the run copies them onto an importer; templates save and load them.
class ImportWizardModel
{
public:
    // `settings` must outlive the model; it receives the two template options of the first page.
    ImportWizardModel(ImportWizardSettings& settings, const QStringList& destinationColumns);

    ImportWizardSettings& settings() const { return m_settings; }
    const QStringList& destinationColumns() const { return m_columns; }
    // False makes the first Next refuse with "Cannot perform this operation on a closed Import
    // Destination".
    void setDestinationActive(bool on) { m_destinationActive = on; }

    // --- first page ---
    SourceType importType() const { return m_importType; }
    bool isSourceEnabled(SourceType type) const;
    // Throws ImportError "Unknown import source" for a source the settings exclude or whose
    // reader does not exist yet. A new source changes the file name's extension (when the
    // settings ask for it).
    void setImportType(SourceType type);
    // The first enabled source, as the wizard opens.
    void selectFirstSource();
    QString sourceFileName() const { return m_sourceFileName; }
    // Trimmed; an equal name ignoring case changes nothing. False when nothing changed.
    bool setSourceFileName(const QString& name);
    QChar comma() const { return m_comma; }
    QChar quote() const { return m_quote; }
    // A new delimiter or quote empties every CSV column number.
    void setComma(QChar c);
    void setQuote(QChar c);
    // "TAB", "SPACE" or the separator's display form, and back (fallback: the current value).
    static QString commaDisplay(QChar c);
    static QChar commaFromDisplay(const QString& text, QChar fallback);
    // The text encoding of both text sources: "UTF-8" or a Windows code page ("windows-1252").
    QString encoding() const { return m_encoding; }
    void setEncoding(const QString& name);
    static QStringList encodings();
    bool goToLastPage() const { return m_goToLastPage; }
    void setGoToLastPage(bool on);
    bool autoSaveTemplate() const { return m_autoSaveTemplate; }
    void setAutoSaveTemplate(bool on);
    QString password;
    // "Import data wizard", with " - Import from <file>" when a file is chosen.
    QString caption() const;

    // --- the step machine ---
    int step() const { return m_step; }
    int lastStep() const { return m_importType == SourceType::Access ? 4 : 3; }
    // The checks of going to step 1 (file, extension, destination); throws ImportError.
    void checkSourceStep() const;
    // Moves to `n` after the checks that step needs (the page's own set-up is the caller's).
    void setStep(int n);
    bool sourceChanged() const { return m_sourceChanged; }
    void setSourceChanged(bool on) { m_sourceChanged = on; }
    bool mapReady() const;
    bool nextEnabled() const;
    bool backEnabled() const { return m_step >= 1; }
    bool okEnabled() const;
    // "Step 1 of 3" for the page of a step.
    QString stepLabel(int step) const;

    // --- fixed-width text page ---
    struct TextField
    {
        QString name;
        QString position;
        QString length;
    };
    QList<TextField> textFields;
    int textSkipLines = 0;
    // Row `row` takes the selected column (position and size; below 0: none).
    void setTextSelection(int row, int position, int size);
    void textBreakRemoved(int column);
    void textBreakMoved(int from, int to);
    void clearTextFields();
    // A template's TXT_MAP and ASCII_OPTIONS, kept until the page reads its file.
    QString textTemplatePath;
    // Applies the remembered template's map; returns the column breaks it needs (positions and
    // ends). Clears the remembered path.
    QList<int> applyTextTemplate();

    // --- CSV page ---
    struct CsvField
    {
        QString name;
        QString column;
    };
    QList<CsvField> csvFields;
    int csvSkipLines = 0;
    // A click on grid column `column` (from 0) for row `row`: maps it, or unmaps a second click.
    void csvColumnClicked(int row, int column);
    void csvAutoFill(int gridColumns);
    void clearCsvFields();

    // --- DBF page ---
    SourceFieldMap dbf;
    bool dbfSkipDeleted = true;

    // --- Excel page ---
    // The range map of each destination column, in destination order.
    struct ExcelField
    {
        QString name;
        std::vector<xls::MapRange> ranges;
    };
    QList<ExcelField> excelFields;
    int excelSkipRows = 0;
    int excelSkipCols = 0;
    bool excelHasRanges() const;
    void clearExcelRanges();
    // --- XML page ---
    SourceFieldMap xml;
    bool xmlWriteOnFly = false;

    // --- Access pages: a table or a query (step 1), then the field map (step 2) ---
    enum class AccessSource
    {
        Table,
        Query
    };
    AccessSource accessSource() const { return m_accessSource; }
    // A new mode marks the fields to be read again.
    void setAccessSource(AccessSource source);
    // The database's tables and saved queries as listed, and the selected one (empty: none).
    QStringList accessTables;
    QString accessTable() const { return m_accessTable; }
    void setAccessTable(const QString& name);
    QStringList accessSql() const { return m_accessSql; }
    void setAccessSql(const QStringList& lines);
    // True when the table, the query or the mode changed since the fields were read.
    bool accessChanged() const { return m_accessChanged; }
    void setAccessChanged(bool on) { m_accessChanged = on; }
    // Step 1 is done: a table chosen, or a query typed.
    bool accessSourceReady() const;
    // Lists the tables of the source file (step 1); throws the reader's errors.
    void readAccessTables();
    // Lists the fields of the table or query and empties the map, when they changed (step 2);
    // returns the caption of the field list (the table's name or "Custom query").
    QString readAccessFields();
    // The two reads apart from the model, for a worker thread (`stop` ends a wait for the
    // reader), and what takes their results in.
    struct AccessRead
    {
        QString fileName;
        QString password;
        AccessSource source = AccessSource::Table;
        QString table;
        QStringList sql;
        QStringList listTables(const std::function<bool()>& stop) const;
        QStringList listFields(const std::function<bool()>& stop) const;
    };
    AccessRead accessRead() const;
    void setAccessTables(const QStringList& tables);
    void setAccessFields(const QStringList& fields);
    QString accessFieldsCaption() const;
    SourceFieldMap access;

    // --- formats page ---
    ImportFormats baseFormats;
    // One per destination column, named after it.
    QList<FieldFormat> dataFormats;
    struct TuningEnables
    {
        bool generator = true;
        bool constant = true;
        bool nullAndDefault = true;
        bool quotesAndCase = true;
    };
    static TuningEnables tuningEnables(const FieldFormat& format);

    // --- last page ---
    int importRecCount = 0;
    bool importAllRecords = true;
    void setImportRecCount(int n);
    bool commitAfterDone = true;
    int commitRecCount = 100;
    bool closeAfterImport = false;
    bool errorLog = false;
    QString errorLogFileName;
    bool rewriteErrorLogFile = true;
    bool showErrorLog() const { return m_showErrorLog; }
    // Refuses true while the error log is off.
    void setShowErrorLog(bool on);
    // Stops the run at the first refused row, undoing what was not committed.
    bool stopOnError = false;
    ImportMode importMode = ImportMode::InsertAll;
    AddType addType = AddType::Insert;
    QStringList keyColumns;       // in the order handed to the importer
    QStringList availableColumns; // destination columns that are not keys
    // Splits the destination columns into keys (the names the destination has, in the given
    // order) and the rest (destination order).
    void fillKeyColumns(const QStringList& names);

    // --- the run ---
    // The importer's map from the source page of the current source.
    QStringList buildMap() const;
    // Copies the Data formats onto an importer's field formats (existing items are replaced,
    // others added when they set anything).
    void copyFieldFormats(FieldFormats& target) const;
    // Every setting of the wizard onto the text importer (file, delimiter, skip lines, map, keys,
    // formats, field formats, last page).
    void configure(TextImporter& importer) const;
    void configure(DbfImporter& importer) const;
    void configure(XlsImporter& importer) const;
    void configure(XmlPacketImporter& importer) const;
    void configure(AccessImporter& importer) const;
    // A configured importer for the current source.
    std::unique_ptr<Importer> createImporter() const;

    // --- template files ---
    void saveTemplate(const QString& path) const;
    // What loading a template of an Access source reads from the database: its tables and the
    // fields of the table or query the template chooses.
    struct TemplateLists
    {
        QStringList tables;
        QStringList fields;
    };
    // Whether loading this template reads an Access database (an Access source with a file).
    static bool templateReadsAccess(const QString& path);
    // Reads those lists on any thread, for a wizard with these settings, columns and password
    // (`stop` true ends the reader helper's work with an error). Throws as loadTemplate does.
    static TemplateLists readTemplateLists(const QString& path, ImportWizardSettings settings,
                                           const QStringList& columns, const QString& password,
                                           const std::function<bool()>& stop);
    // Reads a template; true when the wizard should then go to its last step. With `lists`,
    // an Access source takes its tables and fields from them instead of reading the database.
    bool loadTemplate(const QString& path, const TemplateLists* lists = nullptr);

private:
    void configureCommon(Importer& importer) const;
    void changeExtension();
    void resetSourcePages();

    ImportWizardSettings& m_settings;
    QStringList m_columns;
    std::function<bool()> m_readStop; // asked by the reads of an Access database
    bool m_destinationActive = true;
    SourceType m_importType = SourceType::Excel;
    QString m_sourceFileName;
    QChar m_comma;
    QChar m_quote = QLatin1Char('"');
    QString m_encoding = QStringLiteral("UTF-8");
    bool m_goToLastPage = false;
    bool m_autoSaveTemplate = false;
    int m_step = 0;
    bool m_sourceChanged = true;
    bool m_showErrorLog = false;
    AccessSource m_accessSource = AccessSource::Table;
    QString m_accessTable;
    QStringList m_accessSql;
    bool m_accessChanged = true;
    QString m_accessFile; // the database the tables were read from
};

// Checks that a text file reads in `encoding` (a UTF-8 or UTF-16 byte-order mark decides over
// it); throws ImportError naming the first line that does not.
void checkTextEncoding(const QString& path, const QString& encoding);

} // namespace calvenor::importer
