#pragma once

#include "export/ExportFormatTable.h"
#include "export/ExportFormats.h"
#include "export/ExportTypes.h"
#include "export/writers/PdfOptions.h"
#include "export/writers/RtfExporter.h"
#include "export/xls/XlsChart.h"
#include "export/xls/XlsFormat.h"
#include "export/xls/XlsSheetItems.h"

#include <QPointer>
#include <QStringList>

#include <functional>

namespace calvenor::db {
class Query;
}

namespace calvenor::exporter {

class CallbackSource;
class ExportSource;
class Exporter;
class ExportRow;

// A text of the export dialog that has no number in the export texts ("dialog.fieldName").
QString dialogText(const char* key);

// The option groups of the export dialog: plain holders of each format's settings with their
// defaults. Copying a group copies its values (the Access password excepted, see
// AccessGroup::assign).

struct RtfGroup
{
    RtfOptions options; // styles, strip styles, orientation, strip type, caption aligns
};

struct XmlGroup
{
    bool standalone = true;
    QString encoding;
};

struct SqlGroup
{
    QString tableName;
    bool createTable = false;
    int commitRecCount = 0;
    bool commitAfterScript = false;
    QString commitStatement = QStringLiteral("COMMIT WORK;");
    QChar statementTerm = QLatin1Char(';');
};

struct HtmlTableGroup
{
    int borderWidth = 1;
    int cellPadding = 4;
    int cellSpacing = 1;
    QStringList advancedAttributes;
    ExportColor headersRowBgColor = exportColor(0xff, 0, 0);
    ExportColor headersRowFontColor = clWhite;
    ExportColor tableBgColor = exportColor(0x00, 0x7a, 0xec);
    ExportColor tableFontColor = clWhite;
    ExportColor oddRowBgColor = exportColor(0x00, 0x6b, 0xce);
    ExportColor borderColor = clWhite;
    QString backgroundFileName;
};

struct HtmlPageGroup
{
    QString title;
    ExportColor backgroundColor = exportColor(0x33, 0x33, 0x99);
    QString fontName = QStringLiteral("Arial");
    ExportColor fontColor = clWhite;
    ExportColor linkColor = exportColor(0x69, 0xef, 0x7d);
    ExportColor vLinkColor = exportColor(0xff, 0x00, 0xff);
    ExportColor aLinkColor = exportColor(0x00, 0xff, 0x00);
    QString backgroundFileName;
    QStringList advancedAttributes;
    bool externalCss = false; // UsingCSS: internal (0) or external (1)
    QString cssFileName;
    bool overwriteCssFile = true;
    bool boolAsCheckBox = false;
};

struct HtmlMultiFileGroup
{
    int fileRecCount = 0;
    bool generateIndex = false;
    QString indexLinkTemplate;
    bool navigationOnTop = true;
    bool navigationOnBottom = true;
    QString indexLinkTitle = QStringLiteral("Index");
    QString firstLinkTitle = QStringLiteral("First");
    QString priorLinkTitle = QStringLiteral("Prior");
    QString nextLinkTitle = QStringLiteral("Next");
    QString lastLinkTitle = QStringLiteral("Last");
};

struct TxtGroup
{
    bool autoCalcColWidth = true;
    int colSpacing = 1;
};

struct CsvGroup
{
    CsvGroup();
    QChar comma; // the locale's list separator
    QChar quote = QLatin1Char('"');
    bool quoteStrings = true;
};

struct AccessGroup
{
    QString password;
    QString tableName = QStringLiteral("EXPORT_TABLE");
    bool createTable = true;
    // Copies everything but the password.
    void assign(const AccessGroup& other);
};

struct XlsGroup
{
    bool autoCalcColWidth = false;
    XlsOptions options; // page header and footer, sheet title, the five formats
    QString pageBackground;
    XlsStripType stripType = XlsStripType::None;
    // The cell-format editor's field formats and strip styles, and the items of the
    // extensions tree.
    TxlsFieldFormats fieldFormats;
    TxlsFormats stripStyles;
    XlsHyperlinks hyperlinks;
    XlsNotes notes;
    XlsCells cells;
    XlsMergedCellList mergedCells;
    XlsCharts charts;
};

// What a run reports back to the dialog's owner (all optional).
struct ExportDialogEvents
{
    std::function<void(QStringList& lines)> onGetHeader;
    std::function<void(QStringList& lines)> onGetFooter;
    std::function<void(Exporter& writer)> onBeginExport;
    std::function<void(Exporter& writer)> onEndExport;
    std::function<void(Exporter& writer, int recNo)> onExportedRecord;
    std::function<void(Exporter& writer, int colNo, QString& text)> onGetExportText;
    std::function<void(Exporter& writer, ExportRow& row, bool& accept)> onBeforeExportRow;
};

// The cells of a string grid source, from which the captions page reads a caption row: the
// grid's row count and the text of a cell. Empty for other sources.
struct StringGridCells
{
    int rowCount = 0;
    std::function<QString(int column, int row)> cell;
};

// Every setting of an export through the dialog: the source, which formats and pages are
// offered, the values the dialog starts with, and the option groups. The dialog copies them
// when it opens and never writes them back.
struct ExportDialogSettings
{
    SourceKind exportSource = SourceKind::DataSet;
    int allowedExports = kAllExportFormats;
    int commonOptions = kAllCommonOptions;
    bool autoChangeFileExt = true;
    bool confirmAbort = true;
    bool onlyVisibleFields = false;
    bool autoCalcStrType = false;
    QString optionsFileName;
    bool autoSaveOptions = false;
    bool autoLoadOptions = false;
    bool saveLoadButtons = false;
    QString fileName;
    bool showFile = true;
    bool printFile = false;
    QStringList exportedFields;
    QStringList header;
    bool allowCaptions = true;
    int captionRow = -1;
    QStringList captions;
    QStringList footer;
    ExportFormats formats;
    QStringList userFormats;
    QStringList columnsWidth;
    QStringList columnsAlign;
    bool currentRecordOnly = false;
    bool exportEmpty = true;
    bool goToFirstRecord = true;
    int exportRecCount = 0;
    int skipRecCount = 0;

    RtfGroup rtf;
    XmlGroup xml;
    SqlGroup sql;
    HtmlPageGroup htmlPage;
    HtmlTableGroup htmlTable;
    HtmlMultiFileGroup htmlMultiFile;
    TxtGroup txt;
    CsvGroup csv;
    AccessGroup access;
    XlsGroup xls;
    // The PDF page edits the writer's page, grid and fonts directly.
    PdfOptions pdf;

    ExportDialogEvents events;
    StringGridCells stringGrid;

    // The values the data grid frame gives its export: no file opened afterwards, "," as the
    // CSV comma, the Access table EXPORT_TABLE, the Excel footer "Page &P of &N" and sheet
    // "Sheet 1", Excel captions bold and hyperlinks blue and underlined.
    static ExportDialogSettings forDataGrid();
    // The checks before the dialog opens: the source must be there ("Export source (%s) is not
    // assigned") and some format allowed ("Property Allowed cannot be empty"); throws
    // calvenor::Error.
    void check(bool sourceAssigned) const;
};

} // namespace calvenor::exporter
