/*
 * Turns the exporter's settings into a workbook file. runExport resolves the path and hands over
 * to one XlsRun, whose execute checks the sheets' sources and pictures and then writes the sheets
 * one after another into a temporary file. Meanwhile texts, fonts and cell formats gather in
 * shared registries, and each sheet's start is noted in m_bound. The globals come first in the
 * workbook stream but need these results, so writeGlobals runs last and writeWorkbookFile puts the
 * sheets behind them. Column widths and used ranges are patched once a sheet's rows are known.
 */
#include "export/xls/XlsExporter.h"

#include "export/xls/XlsDrawing.h"

#include "export/ExportFiles.h"
#include "export/xls/XlsCompoundFile.h"
#include "export/xls/XlsFormatCodes.h"
#include "export/xls/XlsRecords.h"
#include "export/xls/XlsSharedStrings.h"
#include "export/xls/XlsStyles.h"
#include "export/ExportUtil.h"
#include "export/NumberText.h"
#include "text/DaySerial.h"
#include "export/ExportTexts.h"
#include "export/ColumnSettings.h"
#include "platform/Error.h"
#include "platform/TextTable.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryFile>
#include <QVarLengthArray>

#include <algorithm>
#include <map>
#include <optional>
#include <charconv>
#include <cmath>

namespace calvenor::exporter {

using namespace xls;

namespace {

// Gives the font in the form that textWidthOnScreen measures with. The kinds of underline shrink
// to a yes or no.
ExportFont exportFontOf(const XlsFont& f)
{
    ExportFont e;
    e.name = f.name;
    e.size = f.size;
    e.bold = f.bold;
    e.italic = f.italic;
    e.strikeOut = f.strikeOut;
    e.underline = f.underline != XlsFontUnderline::None;
    return e;
}

// A number in the C form as the nearest double, read without allocating for the usual
// lengths; false for other text and for a number beyond the range of a double.
bool parseCNumber(QStringView text, double& out)
{
    const qsizetype n = text.size();
    if (n == 0)
        return false;
    QVarLengthArray<char, 64> buf(n);
    qsizetype j = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // Refused before the narrowing to char, which would otherwise turn a foreign digit or sign
        // into some other byte.
        if (c > 0x7f)
            return false;
        // std::from_chars accepts no leading plus sign, so "+12.5" is passed on as "12.5".
        if (i == 0 && c == u'+')
            continue;
        buf[j++] = char(c);
    }
    const auto r = std::from_chars(buf.data(), buf.data() + j, out);
    // The whole text has to be used up, so "12 kg" fails. The finite test turns away "inf" and
    // "nan", which from_chars itself would read.
    return r.ec == std::errc() && r.ptr == buf.data() + j && std::isfinite(out);
}

// The display of date and time cells that have no format of their own: every part shown.
QString defaultDateTimeFormat(ColumnType type)
{
    switch (type) {
    case ColumnType::Date:
        return QStringLiteral("yyyy-mm-dd");
    case ColumnType::Time:
        return QStringLiteral("hh:mm:ss");
    default:
        return QStringLiteral("yyyy-mm-dd hh:mm:ss");
    }
}

// An empty text gives an empty body, and the record is still written. Otherwise the text is cut to
// 255 characters and stored as a count, a flag byte and UTF-16, so "Page" takes 3 + 8 = 11 bytes.
QByteArray headerFooterBody(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QString t = text.left(255);
    return Body(3 + 2 * t.size()).u16(int(t.size())).u8(1).utf16(t).data();
}

// writeAggregates asks this for columns that have an aggregate; None falls to Sum so that the
// function returns a number for each value.
quint16 aggregateFunction(XlsAggregate a)
{
    switch (a) {
    case XlsAggregate::Sum:
        return quint16(XlsFunction::Sum);
    case XlsAggregate::Avg:
        return quint16(XlsFunction::Average);
    case XlsAggregate::Min:
        return quint16(XlsFunction::Min);
    case XlsAggregate::Max:
        return quint16(XlsFunction::Max);
    case XlsAggregate::None:
        break;
    }
    return quint16(XlsFunction::Sum);
}

const QString kGeneral = QStringLiteral("General");

} // namespace

// One run: the workbook's registries, the sheets' stream and the state of the current sheet.
class XlsRun
{
public:
    XlsRun(XlsExporter& exporter, QString path) : x(exporter), m_path(std::move(path)) {}
    void execute();

private:
    struct BoundSheet
    {
        QString title;
        // Counted from the start of the sheets' temporary file; writeGlobals adds the size of the
        // globals to get the position in the finished stream.
        qint64 bofPos = 0;
        qint64 dimensionsPos = 0;
        // The used range, counted from 0 with both ends included; -1 means that no cell was noted
        // yet.
        int firstRow = -1, lastRow = -1, firstCol = -1, lastCol = -1;
    };

    void writeWorkbookHeader(RecordStream& out) const;
    void writeGlobals(QIODevice& device);
    void checkSheetSource(const XlsSheet& sheet) const;
    // false when the run is to stop; a stopped run writes the sheet without rows.
    bool exportSheet(XlsSheet& sheet, int index, bool stopped);
    void prepareSheet();
    void beginSheet(const QString& title);
    void endSheet();
    void writeLines(const QStringList& lines, int rows, XlsFormat& format,
                    const XlsExporter::CellParamsEvent& event);
    void writeBeforeData();
    void writeCaptions();
    void readRow(ExportSource* src, int recNo);
    void writeDataRow();
    // `null`: the value is NULL, which leaves the cell out (or, styled, a blank cell), where
    // an empty text is a text cell.
    void writeValue(int a, int row, int col, int xf, const QString& text, bool null);
    quint16 dataXF(int a);
    void writeAggregates();
    bool hasAggregateRow() const;
    void patchWidths();
    void label(int row, int col, int xf, const QString& text);
    // A text longer than a cell holds is refused, never cut (row and column from 0).
    static void checkCellText(int row, int col, const QString& text);
    void noteCell(int row, int col);
    void measure(int a, const QString& text, quint16 xf);
    // Ends the sheet when its rows are full and goes on in a further sheet.
    void continueOnNewSheet();
    // Extra cells, merged ranges and hyperlink cells, written when the sheet ends.
    void writeItemCells();
    // The drawing of the sheet's notes, images and charts, with its NOTE records.
    void writeDrawing();
    // Reads the pictures of the store and checks images and charts, before anything is
    // written.
    void preparePictures(const std::vector<XlsSheet*>& sheets);
    // The cells of a series or of category labels; nullopt where none are set or found.
    std::optional<CellRange> chartRange(XlsRangeType type, const XlsDataRange& range,
                                        const QString& column) const;

    XlsExporter& x;
    QString m_path;
    // Takes the records of the sheets until the globals can be written, so that rows need not stay
    // in memory. writeWorkbookFile copies it behind the globals.
    QTemporaryFile m_sheetsFile;
    std::unique_ptr<RecordStream> m_out;
    XlsSharedStrings m_sst;
    StyleRegistry m_styles;
    // One entry for each sheet written, so a source sheet that runs over into further sheets has
    // several. Its last entry is the sheet being written.
    std::vector<BoundSheet> m_bound;
    std::vector<DrawingShapes> m_drawings;
    std::map<const XlsSheet*, QImage> m_backgrounds;
    // The picture store: the entries, and each stored picture's number (from 1) and size.
    QList<QByteArray> m_pictureStore;
    std::map<QString, std::pair<int, QSize>> m_storedPictures; // by the name in lower case
    bool m_hasCharts = false;
    // Set by endSheet before the aggregate row, so that chart ranges end with the data.
    int m_lastDataRow = -1;
    QStringList m_usedTitles;
    // Records passed in the whole run, over all sheets, where m_counter starts again with each
    // source sheet.
    int m_total = 0;

    // current sheet
    XlsSheet* m_sheet = nullptr;
    // The place in the exporter's collection, handed to the events and used as the key for strip
    // and field formats. It stays the same when a sheet goes on in a further one.
    int m_sheetIndex = 0;
    QString m_baseTitle;
    // The part of the current source sheet, from 1. The sheet's own items, such as notes and
    // charts, go with part 1.
    int m_piece = 1;
    ExportColumns m_columns;
    ExportRow m_row;
    std::vector<QString> m_colFormat;
    std::vector<XlsAggregate> m_aggregate;
    // Column widths in characters: first the configured width, then the widest text that measure
    // has seen. It is not reset between the parts of a sheet, so a further part begins with the
    // widths found so far.
    std::vector<int> m_autoWidth;
    // The next row to write, counted from 0.
    int m_rowNo = 0;
    int m_firstDataRow = 0;
    // The record number within the sheet. Records that an event refuses count too, so it can run
    // ahead of the rows written.
    int m_counter = 0;
    int m_recNo = 0; // the source's record of the row being written
    // Where the first COLINFO record starts; patchWidths reckons the others from it.
    qint64 m_colInfoPos = 0;
    bool m_invariant = true;
};

void XlsRun::writeWorkbookHeader(RecordStream& out) const
{
    out.record(ridBof, bofBody(kBofGlobals));
    {
        const QByteArray name =
            QStringLiteral("MySQL Calvenor %1").arg(Exporter::version()).toLatin1().left(109);
        // The body has a fixed size of 112 bytes: a two-byte length, a flag byte and up to 109
        // characters, filled up with blanks. The name is cut to 109 for that reason.
        QByteArray b(112, ' ');
        Body::put16(b, 0, quint16(name.size()));
        b[2] = 0;
        b.replace(3, name.size(), name);
        out.record(ridWriteAccess, b);
    }
    out.wordRecord(ridCodePage, 1252);
    out.wordRecord(ridDsf, 0);
    out.wordRecord(ridFnGroupCount, 14);
    out.wordRecord(ridWindowProtect, 0);
    out.wordRecord(ridProtect, 0);
    out.wordRecord(ridPassword, 0);
    out.wordRecord(ridProt4Rev, 0);
    out.wordRecord(ridProt4RevPass, 0);
    out.record(
        ridWindow1,
        Body(18).u16(120).u16(120).u16(23820).u16(15720).u16(0x0038).u16(0).u16(0).u16(1).u16(600));
    out.wordRecord(ridBackup, 0);
    out.wordRecord(ridHideObj, 0);
    out.wordRecord(ridDateMode, 0);
    out.wordRecord(ridPrecision, 1);
    out.wordRecord(ridRefreshAll, 0);
    out.wordRecord(ridBookBool, 0);
}

void XlsRun::writeGlobals(QIODevice& device)
{
    // Everything before the string table is small and built in memory; the string table is
    // streamed. Sheet positions count from the stream's start, so the size comes first.
    RecordStream body;
    writeWorkbookHeader(body);
    m_styles.writeFonts(body);
    m_styles.writeFormats(body);
    m_styles.writeXFs(body);
    // Only the Normal style: the other built-in styles would need style XFs of their own.
    body.record(ridStyle, Body(4).u16(0x8000).u8(0).u8(0xFF));
    {
        // Two bytes of count and 56 entries of four bytes make 226. The entries follow the colour
        // index from 8 to 63, not the order of XlsColor, hence the search for each index.
        Body p(226);
        p.u16(56);
        for (int index = 8; index <= 63; ++index) {
            quint32 rgb = 0;
            for (int c = 0; c < kXlsColorCount; ++c)
                if (xlsColorIndex(XlsColor(c)) == index)
                    rgb = xlsColorRgb(XlsColor(c));
            p.u8(int(rgb >> 16)).u8(int(rgb >> 8)).u8(int(rgb)).u8(0);
        }
        body.record(ridPalette, p);
    }
    std::vector<qint64> boundAt;
    for (const BoundSheet& s : m_bound) {
        // The sheet's position is the first field behind the 4-byte record header. It is written
        // as 0 here and patched below, because it depends on the size of all the globals.
        boundAt.push_back(body.pos() + 4);
        body.record(ridBoundSheet,
                    Body().u32(0).u8(0).u8(0).u8(int(s.title.size())).u8(1).utf16(s.title));
    }
    body.record(ridCountry, Body(4).u16(1).u16(1));
    if (m_hasCharts) {
        // Charts refer to their sheets through these: one entry for each sheet, in order.
        body.record(ridSupBook, Body(4).u16(int(m_bound.size())).u16(0x0401));
        Body refs(2 + 6 * m_bound.size());
        refs.u16(int(m_bound.size()));
        for (size_t i = 0; i < m_bound.size(); ++i)
            refs.u16(0).u16(int(i)).u16(int(i));
        body.longRecord(ridExternSheet, refs.data());
    }
    writeDrawingGroup(body, m_drawings, m_pictureStore);
    // The 4 is the header of the closing EOF record. Nothing may be added to body or to the string
    // table after this line, or the sheet positions would be off: with 5000 bytes of globals, a
    // sheet at 300 in the temporary file starts at 5300.
    const qint64 globalsSize = body.pos() + m_sst.byteSize() + 4;
    for (size_t i = 0; i < m_bound.size(); ++i)
        body.patch(boundAt[i], Body(4).u32(quint32(globalsSize + m_bound[i].bofPos)).data());
    RecordStream out(&device, m_path);
    out.raw(body.bytes());
    m_sst.writeSST(out);
    out.emptyRecord(ridEof);
    out.flush();
}

void XlsRun::checkSheetSource(const XlsSheet& sheet) const
{
    // The order of the checks matters: the source is tested for null and for being assigned before
    // it is asked whether it is open, and an empty source is refused when the exporter does not
    // allow empty exports.
    const ExportSource* s = sheet.source();
    const QString name = sourceName(sheet.exportSource);
    if (!s || !s->isAssigned())
        throw Error(exportText(ExportText::SheetDefineError,
                               {sheet.title, exportText(ExportText::SourceNotAssigned, {name})}));
    if (!s->isActive())
        throw Error(exportText(ExportText::SourceClosed, {name}));
    if (!x.exportEmpty() && s->isEmpty())
        throw Error(exportText(ExportText::SourceEmpty, {name}));
}

void XlsRun::execute()
{
    // Made in the temporary directory, not beside the target; the target is not touched until
    // writeWorkbookFile runs.
    m_sheetsFile.setFileTemplate(QDir::tempPath() + QStringLiteral("/calvenor-xls-XXXXXX"));
    if (!m_sheetsFile.open())
        throw Error(exportText(ExportText::CannotCreateFile,
                               {m_sheetsFile.fileTemplate(), m_sheetsFile.errorString()}));
    m_out = std::make_unique<RecordStream>(&m_sheetsFile, m_path);

    // Single-sheet mode: a temporary sheet with the exporter's own settings.
    std::vector<XlsSheet*> sheets;
    for (const auto& s : x.m_sheets)
        if (s->exported)
            sheets.push_back(s.get());
    std::unique_ptr<XlsSheet> own;
    // Also the case when the collection has sheets but none is marked for export. The temporary
    // sheet lives until the end of this function, as m_sheet and the keys of m_backgrounds point
    // to it.
    if (sheets.empty()) {
        own = std::make_unique<XlsSheet>();
        XlsSheet& s = *own;
        s.autoCalcColWidth = x.autoCalcColWidth();
        s.title = x.m_options.sheetTitle();
        s.options = x.m_options;
        s.fieldFormats = x.m_fieldFormats;
        s.stripType = x.m_stripType;
        s.stripStyles = x.m_stripStyles;
        s.exportSource = x.exportSource();
        s.m_sourceOverride = x.source();
        s.exportedFields = x.exportedFields();
        s.headerRows = x.m_headerRows;
        s.startDataCol = x.m_startDataCol;
        s.footerRows = x.m_footerRows;
        s.header = x.header();
        s.captions = x.captions();
        s.footer = x.footer();
        s.formats.assign(x.formats());
        s.userFormats = x.userFormats();
        s.columnsWidth = x.columnsWidth();
        s.allowCaptions = x.allowCaptions();
        s.goToFirstRecord = x.goToFirstRecord();
        s.exportRecCount = x.exportRecCount();
        s.skipRecCount = x.skipRecCount();
        s.currentRecordOnly = x.currentRecordOnly();
        s.onlyVisibleFields = x.onlyVisibleFields();
        s.autoCalcStrType = x.autoCalcStrType();
        s.captionRow = x.captionRow();
        s.hyperlinks = x.m_hyperlinks;
        s.cells = x.m_cells;
        s.mergedCells = x.m_mergedCells;
        s.notes = x.m_notes;
        s.noteFormat = x.m_noteFormat;
        s.background = x.m_background;
        s.images = x.m_images;
        s.charts = x.m_charts;
        sheets.push_back(own.get());
    }
    for (XlsSheet* s : sheets) {
        checkSheetSource(*s);
        // Pictures are read before anything is written; a picture that cannot be read stops
        // the run.
        if (s->background.isSet())
            m_backgrounds[s] = s->background.load();
        // Links too long for their records are refused before anything is written.
        for (const XlsHyperlink& h : s->hyperlinks)
            if (h.isValid()) {
                // The bodies are thrown away; they are built here for the length check they make.
                hyperlinkBody(h);
                hyperlinkTooltipBody(h);
            }
        // So are extra cells whose text no cell holds.
        for (const XlsCell& c : s->cells)
            if (c.isValid() && c.row <= XlsExporter::kMaxRows && c.col <= XlsExporter::kMaxCols &&
                c.cellType() == XlsCellType::String)
                checkCellText(c.row - 1, c.col - 1, c.value().toString());
        for (const XlsNote& n : s->notes)
            if (n.isValid() && n.text().size() > kMaxNoteText)
                throw Error(TextTable::forSubsystem(QStringLiteral("export"))
                                .text(u"xls.noteTooLong")
                                .arg(n.row)
                                .arg(n.col)
                                .arg(kMaxNoteText));
    }
    preparePictures(sheets);

    x.startProgress();
    bool failed = true;
    // Reports the end of the progress on each way out. It refers to the flag instead of copying
    // it, so a run that leaves by an exception is reported as failed, and a complete one as done,
    // since the flag is cleared after the file is written.
    struct Report
    {
        XlsExporter& x;
        bool& failed;
        ~Report() { x.finishProgress(failed); }
    } report{x, failed};

    x.startExport();
    x.beforeRows();
    // An abort before the first sheet still gives a workbook: that sheet without rows.
    bool stopped = x.aborted();
    try {
        for (XlsSheet* s : sheets) {
            // Sheets report their place in the collection, the temporary one 0.
            int index = 0;
            for (size_t i = 0; i < x.m_sheets.size(); ++i)
                if (x.m_sheets[i].get() == s)
                    index = int(i);
            if (!exportSheet(*s, index, stopped))
                break; // stopped: the workbook ends with this sheet
        }
    } catch (...) {
        // The run's end is still announced after a failure. An exception from finishExport itself
        // is swallowed so that the first error reaches the caller.
        try {
            x.finishExport();
        } catch (...) {
        }
        throw;
    }
    // writeWorkbookFile reads the temporary file through its device, so records still held in the
    // stream's buffer have to be written out first.
    m_out->flush();
    x.afterRows();
    x.finishExport();
    writeWorkbookFile(
        m_path, [this](QIODevice& device) { writeGlobals(device); }, &m_sheetsFile);
    failed = false;
}

bool XlsRun::exportSheet(XlsSheet& sheet, int index, bool stopped)
{
    m_sheet = &sheet;
    m_sheetIndex = index;
    if (x.m_onBeforeExportSheet)
        x.m_onBeforeExportSheet(x, index);
    ExportSource* src = sheet.source();
    src->disableControls();
    // Switches the source's controls on again however the sheet ends. The QPointer covers a source
    // that was destroyed in the meantime, for instance by an event handler.
    struct Enable
    {
        QPointer<ExportSource> src;
        ~Enable()
        {
            if (src)
                src->enableControls();
        }
    } enable{src};

    prepareSheet();
    // A stopped run keeps its abort flag, which makes go false below: the sheet gets its header
    // and captions but no rows.
    if (!stopped)
        x.clearAbort();
    int skip = sheet.skipRecCount;
    int exportCount = sheet.exportRecCount;
    // With a known number of items the limits are cut to it, so skipping 20 of 8 items becomes 8.
    // A count of 0 means no limit and stays as it is.
    if (sheet.exportSource == SourceKind::ListView && src->itemCount() >= 0) {
        skip = qMin(skip, src->itemCount());
        if (exportCount > 0)
            exportCount = qMin(exportCount, src->itemCount());
    }
    m_baseTitle = sheet.title;
    m_piece = 1;
    beginSheet(sheet.title);
    // An abort outside the rows (header, skipping) ends the run after this sheet, which is
    // still closed in form.
    bool go = !x.aborted();
    if (go && sheet.goToFirstRecord)
        src->first();
    m_counter = 0;
    // Skipped records are reported with their number from 1. The counter is set back afterwards,
    // because the loop below counts from the first record exported.
    for (int i = 0; go && i < skip; ++i) {
        src->next();
        ++m_counter;
        x.fireSkippedRecord(m_counter);
    }
    go = go && !x.aborted();
    m_counter = 0;
    // Rows to keep free below the data. With an aggregate row and two footer rows this is 3, and
    // the last data row then has the index kMaxRows - 4.
    const int reserved = (hasAggregateRow() ? 1 : 0) + sheet.footerLineRows();
    while (go && !src->atEnd(skip, exportCount, m_counter)) {
        // The limit counts records read, not rows written: with a limit of 10 and 3 records
        // refused by an event, 7 rows appear.
        if (exportCount > 0 && m_counter >= exportCount)
            break;
        if (x.checkAbort())
            break;
        // The record is read before the events run, so that they see its values and can refuse it.
        readRow(src, skip + m_counter);
        bool accept = x.fireBeforeExportRow(m_row);
        if (accept && x.m_onAdvancedBeforeExportRow)
            x.m_onAdvancedBeforeExportRow(x, index, m_row, accept);
        if (accept) {
            if (m_rowNo + 1 + reserved > XlsExporter::kMaxRows)
                continueOnNewSheet();
            writeDataRow();
        }
        // Leaves before src->next(), so the source stays on the current record.
        if (sheet.currentRecordOnly)
            break;
        src->next();
        ++m_counter;
        ++m_total;
        x.fireExportedRecord(m_total);
        if (x.m_onAdvancedExportedRecord)
            x.m_onAdvancedExportedRecord(x, index, m_counter);
    }
    endSheet();
    if (x.m_onAfterExportSheet)
        x.m_onAfterExportSheet(x, index);
    // An abort among the rows leaves go true: it ends this sheet, and the next one is still
    // exported.
    return go;
}

void XlsRun::prepareSheet()
{
    XlsSheet& s = *m_sheet;
    ColumnSettings cs;
    cs.source = s.source();
    cs.exportedFields = s.exportedFields;
    cs.onlyVisibleFields = s.onlyVisibleFields;
    cs.autoCalcStrType = s.autoCalcStrType;
    cs.captionRow = s.captionRow;
    cs.formats = &s.formats;
    cs.locale = x.locale();
    cs.userFormats = s.userFormats;
    cs.columnsWidth = s.columnsWidth;
    cs.captions = s.captions;
    m_columns.build(cs, false);
    const int n = m_columns.count();
    // The free columns on the left count too, so 10 fields from column 250 on need 260 columns.
    if (s.startDataCol + n > XlsExporter::kMaxCols)
        throw Error(
            QStringLiteral("The sheet \"%1\" would need %2 columns; a sheet holds at most %3. "
                           "Export fewer fields.")
                .arg(s.title)
                .arg(s.startDataCol + n)
                .arg(XlsExporter::kMaxCols));
    // The row is set up once with a cell for each column; readRow then fills the same cells for
    // each record.
    m_row.clear();
    for (int i = 0; i < n; ++i)
        m_row.add(m_columns[i].name, i);
    m_invariant = cs.source->invariantText();

    m_colFormat.assign(size_t(n), QString());
    // Numbers and formatted columns get their workbook format here. Other columns keep an empty
    // text, which writeAggregates replaces by General.
    for (int i = 0; i < n; ++i) {
        const ExportColumn& c = m_columns[i];
        if (c.isNumeric())
            m_colFormat[size_t(i)] = excelNumberFormat(c.format);
        else if (c.isFormatted())
            m_colFormat[size_t(i)] = c.format.isEmpty()
                                         ? defaultDateTimeFormat(c.colType)
                                         : excelDateTimeFormat(c.format, x.dateSymbols());
    }
    const XlsFont& dataFont = s.options.dataFormat.font;
    const int strips = int(s.stripStyles.size());
    // Strips take the place of field formats: with strips in use no field format is registered,
    // and dataXF finds the strip instead.
    if (s.stripType != XlsStripType::None && strips > 0) {
        if (s.stripType == XlsStripType::Column) {
            for (int i = 0; i < n; ++i)
                m_styles.registerStrip(m_sheetIndex, i,
                                       m_styles.getXFIndex(m_colFormat[size_t(i)],
                                                           &s.stripStyles[i % strips], dataFont));
        } else {
            // The key joins strip and column as column + 1000 × strip, so column 5 of strip 2 is
            // 2005. dataXF builds the same key. The column limit keeps columns below 1000, so the
            // keys do not overlap.
            for (int st = 0; st < strips; ++st)
                for (int i = 0; i < n; ++i)
                    m_styles.registerStrip(
                        m_sheetIndex, i + 1000 * st,
                        m_styles.getXFIndex(m_colFormat[size_t(i)], &s.stripStyles[st], dataFont));
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const ExportColumn& c = m_columns[i];
            const XlsFieldFormat* ff = nullptr;
            // For the cell format the first entry with the field's name counts. The loops for
            // aggregates and widths below run on, so there the last matching entry wins.
            for (const XlsFieldFormat& f : s.fieldFormats)
                if (f.fieldName.compare(c.name, Qt::CaseInsensitive) == 0) {
                    ff = &f;
                    break;
                }
            const quint16 xf = m_styles.getXFIndex(m_colFormat[size_t(i)], ff, dataFont);
            // Nothing is registered for the default format, as dataXF takes kDefaultXF to mean
            // that the field has no format of its own. Of several columns with one name the first
            // is kept.
            if (xf != kDefaultXF && !m_styles.hasField(m_sheetIndex, c.name))
                m_styles.registerField(m_sheetIndex, c.name, xf);
        }
    }
    m_aggregate.assign(size_t(n), XlsAggregate::None);
    for (const XlsFieldFormat& f : s.fieldFormats) {
        if (f.aggregate == XlsAggregate::None)
            continue;
        const int i = m_columns.indexOf(f.fieldName);
        if (i >= 0)
            m_aggregate[size_t(i)] = f.aggregate;
    }
    // Leaves room for at least one data row. Without this test continueOnNewSheet could open a
    // sheet that is already full, since exportSheet writes the next row there without asking
    // again.
    if (s.headerRowCount() + (hasAggregateRow() ? 1 : 0) + s.footerLineRows() >=
        XlsExporter::kMaxRows)
        throw Error(
            QStringLiteral("The header and footer rows of the sheet \"%1\" leave no room for data: "
                           "a sheet holds at most %2 rows.")
                .arg(s.title)
                .arg(XlsExporter::kMaxRows));
    m_autoWidth.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        int w = m_columns[i].width;
        for (const XlsFieldFormat& f : s.fieldFormats)
            if (f.width > 0 && f.fieldName.compare(m_columns[i].name, Qt::CaseInsensitive) == 0)
                w = f.width;
        m_autoWidth[size_t(i)] = w;
    }
}

bool XlsRun::hasAggregateRow() const
{
    return std::any_of(m_aggregate.begin(), m_aggregate.end(),
                       [](XlsAggregate a) { return a != XlsAggregate::None; });
}

void XlsRun::beginSheet(const QString& title)
{
    XlsSheet& s = *m_sheet;
    RecordStream& o = *m_out;
    BoundSheet b;
    // The title is made valid and distinct here, so it can differ from the one in the settings.
    // The number is used when nothing is left of the title.
    b.title = XlsExporter::validSheetTitle(title, int(m_bound.size()) + 1, m_usedTitles);
    b.bofPos = o.pos();
    o.record(ridBof, bofBody(kBofWorksheet));
    o.wordRecord(ridCalcMode, 1);
    o.wordRecord(ridCalcCount, 100);
    o.wordRecord(ridRefMode, 1);
    o.wordRecord(ridIteration, 0);
    o.record(ridDelta, Body(8).f64(0.001));
    o.wordRecord(ridSaveRecalc, 1);
    o.wordRecord(ridPrintHeaders, 0);
    o.wordRecord(ridPrintGridLines, 0);
    o.wordRecord(ridGridSet, 1);
    o.record(ridGuts, Body(8).zeros(8));
    o.wordRecord(ridDefColWidth, s.defColWidth);
    // Row heights are stored in twentieths of a point, so 12.75 points become 255.
    o.record(ridDefaultRowHeight, Body(4).u16(0).u16(int(s.defRowHeight * 20)));
    o.wordRecord(ridWsBool, 0x04C1);
    o.record(ridHeader, headerFooterBody(s.options.pageHeader));
    o.record(ridFooter, headerFooterBody(s.options.pageFooter));
    o.wordRecord(ridHCenter, 0);
    o.wordRecord(ridVCenter, 0);
    // The picture belongs to the source sheet, so each of its further parts gets it as well. The
    // first body opens the record and the rest continue it.
    if (const auto bg = m_backgrounds.find(m_sheet); bg != m_backgrounds.end()) {
        const QList<QByteArray> bodies = backgroundBodies(bg->second);
        for (qsizetype i = 0; i < bodies.size(); ++i)
            o.record(i == 0 ? ridBitmap : ridContinue, bodies[i]);
    }
    m_colInfoPos = o.pos();
    ExportFont arial;
    // The width of a zero in the default font is the unit for columns. It is held at 1 or more,
    // because the formula below divides by it.
    const double w0 = qMax(1, textWidthOnScreen(QStringLiteral("0"), arial));
    for (int i = 0; i < m_columns.count(); ++i) {
        const int col = s.startDataCol + i;
        const double chars = qBound(0, m_autoWidth[size_t(i)], 254);
        // Widths are in 1/256 of a character, with one character and one pixel added. For 10
        // characters and a zero 7 pixels wide, (10 + 1 + 1/7) × 256 gives 2853.
        const int width = int(std::lround((chars + 1 + 1 / w0) * 256));
        o.record(ridColInfo, Body(12).u16(col).u16(col).u16(width).u16(kDefaultXF).u16(0).u16(0));
    }
    b.dimensionsPos = o.pos();
    // A placeholder of zeros that endSheet patches with the used range; it remains when no cell
    // was noted.
    o.record(ridDimensions, Body(14).zeros(14));
    // Must come before the header lines, because each label notes its cell in the last entry of
    // m_bound.
    m_bound.push_back(b);
    m_rowNo = 0;

    writeLines(s.header, s.headerLineRows(), s.options.headerFormat, x.m_onGetHeaderParams);
    if (s.allowCaptions)
        writeCaptions();
    // Header and captions are behind, so this row begins the range of the aggregates and chart
    // series.
    m_firstDataRow = m_rowNo;
}

void XlsRun::endSheet()
{
    XlsSheet& s = *m_sheet;
    // Taken before writeAggregates moves m_rowNo on. Without data rows it lies one below
    // m_firstDataRow, which chartRange reads as no data.
    m_lastDataRow = m_rowNo - 1;
    writeAggregates();
    // Comes after the aggregate row, whose texts can still widen a column, and before the footer,
    // which is not measured.
    if (s.autoCalcColWidth)
        patchWidths();
    writeLines(s.footer, s.footerLineRows(), s.options.footerFormat, x.m_onGetFooterParams);
    RecordStream& o = *m_out;
    // The sheet's own items go with its first part only.
    const bool items = m_piece == 1;
    if (items)
        writeItemCells();
    // Only the first sheet is selected and shown, so that the sheets are not grouped.
    const bool first = m_bound.size() == 1;
    o.record(ridWindow2, Body(18).u16(first ? 0x06B6 : 0x00B6).zeros(16));
    o.record(ridSelection, Body(15).u8(3).u16(0).u16(0).u16(0).u16(1).u16(0).u16(0).u8(0).u8(0));
    if (items)
        for (const XlsHyperlink& h : s.hyperlinks)
            if (h.isValid()) {
                o.record(ridHlink, hyperlinkBody(h));
                if (!h.screenTip.isEmpty())
                    o.record(ridHlinkTooltip, hyperlinkTooltipBody(h));
            }
    if (items)
        writeDrawing();
    o.emptyRecord(ridEof);
    const BoundSheet& b = m_bound.back();
    // The + 4 passes the record header. The ends are stored as one past the last, so rows 0 to 9
    // and columns 2 to 4 become 0, 10, 2 and 5.
    if (b.firstRow >= 0 && b.lastRow >= 0 && b.firstCol >= 0 && b.lastCol >= 0)
        o.patch(b.dimensionsPos + 4, Body(14)
                                         .u32(quint32(b.firstRow))
                                         .u32(quint32(b.lastRow + 1))
                                         .u16(b.firstCol)
                                         .u16(b.lastCol + 1)
                                         .u16(0)
                                         .data());
}

void XlsRun::writeItemCells()
{
    XlsSheet& s = *m_sheet;
    RecordStream& o = *m_out;
    const XlsFont& dataFont = s.options.dataFormat.font;
    for (const XlsCell& c : s.cells) {
        // Positions in the settings count from 1 and records from 0. Cells outside the sheet are
        // passed over without an error, as in the length check in execute.
        if (!c.isValid() || c.row > XlsExporter::kMaxRows || c.col > XlsExporter::kMaxCols)
            continue;
        const int row = c.row - 1;
        const int col = c.col - 1;
        const QVariant v = c.value();
        switch (c.cellType()) {
        case XlsCellType::Boolean:
            o.boolErr(row, col, m_styles.getXFIndex(kGeneral, &c.format, dataFont), v.toBool());
            break;
        case XlsCellType::DateTime:
            o.number(row, col,
                     m_styles.getXFIndex(excelDateTimeFormat(c.dateTimeFormat, x.dateSymbols()),
                                         &c.format, dataFont),
                     dateTimeSerial(v.toDateTime()));
            break;
        case XlsCellType::Numeric:
            o.number(row, col, m_styles.getXFIndex(c.numericFormat, &c.format, dataFont),
                     v.toDouble());
            break;
        case XlsCellType::String: {
            // The text goes straight into the string table, since execute has already checked its
            // length. An empty text becomes a blank cell that carries the format.
            const quint16 xf = m_styles.getXFIndex(kGeneral, &c.format, dataFont);
            const QString text = v.toString();
            if (text.isEmpty())
                o.blank(row, col, xf);
            else
                o.labelSst(row, col, xf, m_sst.addString(text));
            break;
        }
        }
    }
    for (const QByteArray& body : mergedCellsBodies(s.mergedCells))
        o.record(ridMergedCells, body);
    for (const XlsHyperlink& h : s.hyperlinks)
        if (h.isValid())
            label(h.row - 1, h.col - 1, m_styles.getXFIndex(kGeneral, &h.format, dataFont),
                  h.title);
}

void XlsRun::preparePictures(const std::vector<XlsSheet*>& sheets)
{
    const TextTable& texts = TextTable::forSubsystem(QStringLiteral("export"));
    // Counts how many images use each picture, by the name in lower case, so that "Logo" and
    // "logo" are one. The number is stored in the picture's entry.
    std::map<QString, int> references;
    for (const XlsSheet* s : sheets)
        for (const XlsImage& image : s->images)
            if (x.m_pictures.find(image.pictureName))
                ++references[image.pictureName.toLower()];
    for (const XlsPicture& p : x.m_pictures) {
        if (!p.isSet())
            continue;
        const StoredPicture stored = storedPicture(p);
        m_pictureStore.append(pictureStoreEntry(stored, references[p.name().toLower()]));
        // The size after appending is the picture's number, counted from 1. A picture without data
        // is skipped above and gets none, so images that name it have no shape.
        m_storedPictures[p.name().toLower()] = {int(m_pictureStore.size()), stored.pixels};
    }
    for (const XlsSheet* s : sheets) {
        // A title costs four bytes per character, as imageShape writes it twice in UTF-16; this is
        // why the limit in the message is divided by 4.
        for (const XlsImage& image : s->images)
            // The shape with the drawing's head must fit its record.
            if (imageShape(image.title, 1, 0, {}).size() + 256 > kMaxRecordBody)
                throw Error(texts.text(u"xls.imageTitleTooLong")
                                .arg(image.title.left(40))
                                .arg((kMaxRecordBody - 512) / 4));
        for (const XlsChart& chart : s->charts) {
            auto check = [&](const QString& title) {
                if (title.size() > 255)
                    throw Error(texts.text(u"xls.chartTitleTooLong").arg(title.left(40)).arg(255));
            };
            check(chart.title);
            for (const XlsChartSeries& series : chart.series)
                check(series.title);
        }
    }
}

std::optional<CellRange> XlsRun::chartRange(XlsRangeType type, const XlsDataRange& range,
                                            const QString& column) const
{
    if (type == XlsRangeType::Custom) {
        if (!range.isSet())
            return std::nullopt;
        // The corners may be given in either order and count from 1: rows 10 to 2 of column 3
        // become rows 1 to 9 of column 2.
        return CellRange{qMin(range.row1, range.row2) - 1, qMax(range.row1, range.row2) - 1,
                         qMin(range.col1, range.col2) - 1, qMax(range.col1, range.col2) - 1};
    }
    // A column by name stands for its data rows in the sheet being closed, without captions or
    // aggregate row. An empty or unknown name and a sheet without data give no range.
    const int i = column.isEmpty() ? -1 : m_columns.indexOf(column);
    if (i < 0 || m_lastDataRow < m_firstDataRow)
        return std::nullopt;
    const int col = m_sheet->startDataCol + i;
    return CellRange{m_firstDataRow, m_lastDataRow, col, col};
}

void XlsRun::writeDrawing()
{
    XlsSheet& s = *m_sheet;
    int shapes = 0;
    // The total must match what writeSheetDrawing counts, since m_drawings tells the drawing group
    // how many shapes this drawing has. Both leave out invalid notes.
    for (const XlsNote& n : s.notes)
        shapes += n.isValid() ? 1 : 0;
    std::vector<DrawingImage> images;
    if (!s.images.isEmpty()) {
        const double zero = qMax(1, textWidthOnScreen(QStringLiteral("0"), ExportFont()));
        auto columnPixels = [&](int col) {
            const int k = col - s.startDataCol;
            const int chars = k >= 0 && k < m_columns.count()
                                  ? qBound(0, m_autoWidth[size_t(k)], 254)
                                  : s.defColWidth;
            // The width formula of beginSheet in pixels: 10 characters with a zero of 7 pixels
            // make 78.
            return int(std::lround((chars + 1) * zero + 1));
        };
        auto rowTwips = [&](int) { return int(std::lround(s.defRowHeight * 20)); };
        for (const XlsImage& image : s.images) {
            const auto stored = m_storedPictures.find(image.pictureName.toLower());
            if (stored == m_storedPictures.end())
                continue; // no such picture in the store: the image has no shape
            XlsImage placed = image;
            // Brings position and zoom into the sheet's bounds on a copy, so the settings keep the
            // values they were given.
            placed.col = qBound(0, placed.col, 255);
            placed.row = qBound(0, placed.row, 65535);
            placed.zoom = qBound(0, placed.zoom, 1000);
            images.push_back({image.title, stored->second.first,
                              imageAnchor(placed, stored->second.second, columnPixels, rowTwips)});
        }
    }
    std::vector<DrawingChart> charts;
    if (!s.charts.isEmpty()) {
        const BoundSheet& b = m_bound.back();
        std::optional<CellRange> used;
        if (b.firstRow >= 0)
            used = CellRange{b.firstRow, b.lastRow, b.firstCol, b.lastCol};
        // The sheet's number from 0. It doubles as the number of its entry in EXTERNSHEET, where
        // writeGlobals puts one entry for each sheet in the same order.
        const int externSheet = int(m_bound.size()) - 1;
        for (const XlsChart& chart : s.charts) {
            ChartReferences refs;
            refs.externSheet = externSheet;
            refs.categories = chartRange(chart.categoryLabelsType, chart.categoryLabels,
                                         chart.categoryLabelsColumn);
            for (const XlsChartSeries& series : chart.series)
                refs.values.append(
                    chartRange(series.dataRangeType, series.dataRange, series.dataColumn));
            charts.push_back({chartAnchor(chart, used),
                              [chart, refs](RecordStream& out) { writeChart(out, chart, refs); }});
        }
        // Makes writeGlobals add the records through which charts refer to their sheets.
        m_hasCharts = true;
    }
    shapes += int(images.size() + charts.size());
    if (shapes == 0)
        return;
    // Drawings are numbered from 1 through the whole workbook, and sheets without shapes take no
    // number.
    const int id = int(m_drawings.size()) + 1;
    m_drawings.push_back({id, shapes});
    writeSheetDrawing(*m_out, s.notes, images, charts, id,
                      [this](const XlsFont& f) { return int(m_styles.fontIndex(f)); });
}

void XlsRun::continueOnNewSheet()
{
    // Ends the full sheet while m_piece still has its old value, by which endSheet knows whether
    // the sheet's own items are due. "Sales" then goes on as "Sales (2)"; validSheetTitle shortens
    // a title that has become too long.
    endSheet();
    ++m_piece;
    const QString base = m_baseTitle.isEmpty() ? QStringLiteral("Sheet") : m_baseTitle;
    beginSheet(QStringLiteral("%1 (%2)").arg(base).arg(m_piece));
}

void XlsRun::noteCell(int row, int col)
{
    // Widens the used range of the sheet being written. The first cell sets all four bounds,
    // because they begin at -1.
    BoundSheet& b = m_bound.back();
    if (b.firstRow < 0 || row < b.firstRow)
        b.firstRow = row;
    if (row > b.lastRow)
        b.lastRow = row;
    if (b.firstCol < 0 || col < b.firstCol)
        b.firstCol = col;
    if (col > b.lastCol)
        b.lastCol = col;
}

void XlsRun::checkCellText(int row, int col, const QString& text)
{
    if (text.size() > XlsExporter::kMaxCellText)
        throw Error(TextTable::forSubsystem(QStringLiteral("export"))
                        .text(u"xls.cellTextTooLong")
                        .arg(row + 1)
                        .arg(col + 1)
                        .arg(XlsExporter::kMaxCellText));
}

void XlsRun::label(int row, int col, int xf, const QString& text)
{
    checkCellText(row, col, text);
    // The text goes into the shared table and the cell holds the number it gets there, so the
    // string table is complete only when the last sheet is done.
    m_out->labelSst(row, col, xf, m_sst.addString(text));
    noteCell(row, col);
}

void XlsRun::measure(int a, const QString& text, quint16 xf)
{
    const ExportFont font = exportFontOf(m_styles.copyFromXF(xf).font);
    const double zero = qMax(1, textWidthOnScreen(QStringLiteral("0"), ExportFont()));
    // An extra letter is measured along as a margin, and the result is rounded up in units of a
    // zero: 71 pixels with a zero of 7 make 11 characters.
    const int chars = int(std::ceil(textWidthOnScreen(text + QLatin1Char('I'), font) / zero));
    int& w = m_autoWidth[size_t(a)];
    w = qMax(w, chars);
}

void XlsRun::patchWidths()
{
    for (int i = 0; i < m_columns.count(); ++i) {
        const int w = qMin(m_autoWidth[size_t(i)], 255) * 256;
        // A COLINFO record takes 16 bytes, 4 of header and 12 of body, and its width field lies 8
        // bytes in. The third column is therefore patched at m_colInfoPos + 40. The cap of 255
        // keeps the width within 16 bits.
        m_out->patch(m_colInfoPos + qint64(i) * 16 + 8, Body(2).u16(w).data());
    }
}

void XlsRun::writeLines(const QStringList& lines, int rows, XlsFormat& format,
                        const XlsExporter::CellParamsEvent& event)
{
    XlsSheet& s = *m_sheet;
    for (int r = 0; r < rows; ++r) {
        // Tabs part a line into cells. A row beyond the given lines reads as an empty line, so the
        // block still takes the number of rows asked for.
        const QStringList cells = lines.value(r).split(QLatin1Char('\t'));
        // With a handler all columns of the row are offered, so that it can fill cells for which
        // the line has no text.
        const int last =
            event ? XlsExporter::kMaxCols : qMin(int(cells.size()), XlsExporter::kMaxCols);
        for (int j = 0; j < last; ++j) {
            QString text = cells.value(j);
            if (event)
                event(s, m_sheetIndex, j, m_rowNo, format, text);
            if (!text.isEmpty())
                label(m_rowNo, j, m_styles.getXFIndex(kGeneral, &format, s.options.dataFormat.font),
                      text);
        }
        ++m_rowNo;
    }
}

void XlsRun::writeBeforeData()
{
    if (!x.m_onGetBeforeDataParams)
        return;
    XlsSheet& s = *m_sheet;
    // Covers the columns to the left of the data, which stay empty unless the handler gives a
    // text. The format is a fresh copy for each cell, so a change does not reach the next.
    for (int i = 0; i < s.startDataCol; ++i) {
        XlsFormat format;
        format.assign(s.options.dataFormat);
        QString text;
        x.m_onGetBeforeDataParams(s, m_sheetIndex, i, m_rowNo, format, text);
        if (!text.isEmpty())
            label(m_rowNo, i, m_styles.getXFIndex(kGeneral, &format, s.options.dataFormat.font),
                  text);
    }
}

void XlsRun::writeCaptions()
{
    XlsSheet& s = *m_sheet;
    writeBeforeData();
    for (int n = 0; n < m_columns.count(); ++n) {
        XlsFormat format;
        format.assign(s.options.captionsFormat);
        QString caption = m_columns[n].caption;
        const int col = s.startDataCol + n;
        if (x.m_onGetCaptionParams)
            x.m_onGetCaptionParams(s, m_sheetIndex, col, format, caption);
        // An empty caption leaves its cell out, but the row is still used up.
        if (caption.isEmpty())
            continue;
        const quint16 xf = format.isDefaultFormat()
                               ? kDefaultXF
                               : m_styles.getXFIndex(kGeneral, &format, s.options.dataFormat.font);
        label(m_rowNo, col, xf, caption);
        if (s.autoCalcColWidth)
            measure(n, caption, xf);
    }
    ++m_rowNo;
}

void XlsRun::readRow(ExportSource* src, int recNo)
{
    m_recNo = recNo;
    for (int i = 0; i < m_columns.count(); ++i) {
        const ExportColumn& c = m_columns[i];
        ExportCell& col = m_row[i];
        QString& text = col.value;
        // The return value says whether the value is NULL. The text is then cleared, because
        // writeDataRow takes an empty text together with the flag as a cell to leave out.
        col.isNull = src->readValue(c.columnIndex, recNo, text);
        if (col.isNull)
            text.clear();
    }
}

quint16 XlsRun::dataXF(int a)
{
    XlsSheet& s = *m_sheet;
    quint16 xf = m_styles.fieldXF(m_sheetIndex, m_columns[a].name);
    const int strips = int(s.stripStyles.size());
    // A field's own format comes before the strips. Row strips go by the record counter: with 3
    // strips, record 7 takes strip 1, and column 5 is looked up as 1005.
    if (xf == kDefaultXF && strips > 0 && m_styles.hasStrips(m_sheetIndex)) {
        if (s.stripType == XlsStripType::Column)
            xf = m_styles.stripXF(m_sheetIndex, a);
        else if (s.stripType == XlsStripType::Row)
            xf = m_styles.stripXF(m_sheetIndex, a + (m_counter % strips) * 1000);
    }
    // The handler gets a copy of the format and of the number format's text, and the result is
    // looked up as a cell format again. If it clears the text, the column's own format is used.
    if (x.m_onGetDataParams) {
        XlsFormat format;
        QString formatText;
        if (xf == kDefaultXF) {
            format.assign(s.options.dataFormat);
            formatText = kGeneral;
        } else {
            format.assign(m_styles.copyFromXF(xf));
            formatText = m_styles.formatTextOf(xf);
        }
        x.m_onGetDataParams(s, m_sheetIndex, s.startDataCol + a, m_rowNo, format, formatText);
        if (formatText.isEmpty())
            formatText = m_colFormat[size_t(a)];
        xf = m_styles.getXFIndex(formatText, &format, s.options.dataFormat.font);
    }
    return xf;
}

void XlsRun::writeDataRow()
{
    XlsSheet& s = *m_sheet;
    writeBeforeData();
    for (int a = 0; a < m_columns.count(); ++a) {
        const int col = s.startDataCol + a;
        QString& text = m_row[a].value;
        // The handlers can replace the text, so the length check, the format and the type
        // conversion come after them.
        x.fireGetExportText(a, text);
        if (x.m_onAdvancedGetExportText)
            x.m_onAdvancedGetExportText(s, m_sheetIndex, a, text);
        // A cell holds so many characters: a longer text is refused, never cut.
        if (text.size() > XlsExporter::kMaxCellText) {
            throw Error(exportText(ExportText::CellTextTooLong,
                                   {m_columns[a].name, QString::number(m_recNo + 1),
                                    QString::number(XlsExporter::kMaxCellText)}));
        }
        const quint16 xf = dataXF(a);
        // A NULL for which a handler supplied a text is written like any other value.
        writeValue(a, m_rowNo, col, xf, text, m_row[a].isNull && text.isEmpty());
        if (s.autoCalcColWidth)
            measure(a, text, xf);
    }
    ++m_rowNo;
}

void XlsRun::writeValue(int a, int row, int col, int xf, const QString& text, bool null)
{
    const ExportColumn& c = m_columns[a];
    if (null) {
        // A NULL with the default format leaves no trace in the sheet; with another format a blank
        // cell keeps the look of the row.
        if (xf != kDefaultXF) {
            m_out->blank(row, col, xf);
            noteCell(row, col);
        }
        return;
    }
    if (text.isEmpty()) {
        if (c.colType == ColumnType::String)
            label(row, col, xf, text);
        else
            m_out->blank(row, col, xf);
        noteCell(row, col);
        return;
    }
    const QString& nullString = m_sheet->formats.nullString();
    // The text that stands for NULL is written as it is, in number and date columns too, before
    // any attempt to read it as a value.
    if (!nullString.isEmpty() && text == nullString) {
        label(row, col, xf, text);
        return;
    }
    switch (c.colType) {
    case ColumnType::Integer:
    case ColumnType::Bigint:
    case ColumnType::Float:
    case ColumnType::Currency: {
        double v = 0;
        // Text in the invariant form is read as a C number. Other text is tried in the export's
        // locale first, where "1,5" can mean 1.5, and then in the C form.
        bool ok = m_invariant && parseCNumber(text, v);
        if (!ok && !m_invariant)
            v = x.locale().toDouble(text, &ok);
        if (!ok)
            ok = parseCNumber(text, v);
        // A number a double cannot hold (more digits than it keeps, such as a wide DECIMAL
        // or BIGINT UNSIGNED) keeps every digit as text, and so does a number that no double
        // holds at all; any other number is the nearest double.
        if (!ok || doubleLosesDigits(text)) {
            label(row, col, xf, text);
            return;
        }
        m_out->number(row, col, xf, v);
        break;
    }
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::DateTime: {
        const auto dt = text::parseDateTime(text, m_invariant ? nullptr : &x.locale());
        if (!dt || !dt->date.isValid()) {
            // Not a date the workbook can count (such as a zero date): kept as the text.
            label(row, col, xf, text);
            return;
        }
        const double v = text::daySerial(dt->date, dt->time);
        // Values this low are not written as serials but as text, in the column's format where one
        // is set.
        if (v <= 1) {
            label(row, col, xf,
                  c.format.isEmpty() ? text : c.dateTimeFormat().format(*dt, x.dateSymbols()));
            return;
        }
        // Serials count from 1 January 1900 and hold a 29 February 1900.
        m_out->number(row, col, xf, v <= 60 ? v - 1 : v);
        break;
    }
    case ColumnType::String:
        label(row, col, xf, text);
        return;
    case ColumnType::Boolean:
        // The text that the formats give for true counts as true, whatever its case, and any other
        // text as false.
        m_out->boolErr(row, col, xf,
                       text.compare(m_sheet->formats.booleanTrue(), Qt::CaseInsensitive) == 0);
        break;
    case ColumnType::Unknown:
        return;
    }
    noteCell(row, col);
}

void XlsRun::writeAggregates()
{
    XlsSheet& s = *m_sheet;
    // Without an aggregate in some column there is no such row, and the handler is not asked for
    // texts either.
    if (!hasAggregateRow())
        return;
    bool written = false;
    const int firstRow = m_firstDataRow;
    // The range covers the data rows of this sheet alone, so a further part has aggregates of its
    // own.
    const int lastRow = m_rowNo - 1;
    for (int n = 0; n < m_columns.count(); ++n) {
        const int col = s.startDataCol + n;
        const XlsAggregate agg = m_aggregate[size_t(n)];
        XlsFormat format;
        format.assign(s.options.aggregateFormat);
        if (agg != XlsAggregate::None) {
            QString formatText =
                m_colFormat[size_t(n)].isEmpty() ? kGeneral : m_colFormat[size_t(n)];
            QString value;
            if (x.m_onGetAggregateParams)
                x.m_onGetAggregateParams(s, m_sheetIndex, n, format, formatText, value);
            if (formatText.isEmpty())
                formatText = kGeneral;
            const quint16 xf =
                formatText == kGeneral && format.isDefaultFormat()
                    ? kDefaultXF
                    : m_styles.getXFIndex(formatText, &format, s.options.dataFormat.font);
            if (lastRow >= firstRow) {
                // The body takes 22 bytes up to the formula length and 13 for the formula: 9 for
                // the cell range and 4 for the function call with one argument. The 13 must change
                // with these tokens. The result is left as zeros.
                Body b(35);
                b.u16(m_rowNo).u16(col).u16(xf).zeros(8).u16(0x0002).zeros(4).u16(13);
                b.u8(0x25).u16(firstRow).u16(lastRow).u16(col | 0xC000).u16(col | 0xC000);
                b.u8(0x42).u8(1).u16(aggregateFunction(agg));
                m_out->record(ridFormula, b);
            } else {
                // No data rows: an empty cell rather than a range that holds the cell itself.
                m_out->blank(m_rowNo, col, xf);
            }
            noteCell(m_rowNo, col);
            written = true;
        } else if (x.m_onGetAggregateParams) {
            // In a column without an aggregate the handler can supply a text, such as a label
            // beside a sum. An empty text leaves the cell out.
            QString formatText = kGeneral;
            QString value;
            x.m_onGetAggregateParams(s, m_sheetIndex, n, format, formatText, value);
            if (value.isEmpty())
                continue;
            if (formatText.isEmpty())
                formatText = kGeneral;
            const quint16 xf = m_styles.getXFIndex(formatText, &format, s.options.dataFormat.font);
            label(m_rowNo, col, xf, value);
            if (s.autoCalcColWidth)
                measure(n, value, xf);
            written = true;
        }
    }
    if (written)
        ++m_rowNo;
}

// --- the exporter -------------------------------------------------------------------------

XlsExporter::XlsExporter(QObject* parent) : FormattedExporter(parent) {}

XlsExporter::~XlsExporter() = default;

XlsHyperlink& XlsExporter::addHyperlink()
{
    XlsHyperlink& h = m_hyperlinks.emplace_back();
    // The link starts with the hyperlink format of the options as it stands now, so set that
    // format before adding links.
    h.format.assign(m_options.hyperlinkFormat);
    return h;
}

XlsNote& XlsExporter::addNote()
{
    XlsNote& n = m_notes.emplace_back();
    n.format = m_noteFormat;
    return n;
}

XlsSheet& XlsExporter::addSheet()
{
    // The sheet is held by pointer, so the reference returned stays good when more sheets are
    // added.
    m_sheets.push_back(std::make_unique<XlsSheet>());
    XlsSheet& s = *m_sheets.back();
    s.title = QStringLiteral("Sheet %1").arg(m_sheets.size());
    return s;
}

QString XlsExporter::validSheetTitle(const QString& title, int number, QStringList& used)
{
    QString t = title;
    // Characters that a sheet name may not hold are replaced one for one, so "a/b" becomes "a_b".
    // An apostrophe is replaced at the start and the end, but allowed in between.
    for (QChar& c : t)
        if (QStringView(u":\\/?*[]").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    if (t.startsWith(QLatin1Char('\'')))
        t[0] = QLatin1Char('_');
    if (t.endsWith(QLatin1Char('\'')))
        t[t.size() - 1] = QLatin1Char('_');
    if (t.trimmed().isEmpty())
        t = QStringLiteral("Sheet%1").arg(number);
    t = t.left(31);
    // Names are compared without regard to case, as a workbook does not tell "Data" from "data".
    auto taken = [&](const QString& s) { return used.contains(s, Qt::CaseInsensitive); };
    QString result = t;
    for (int k = 2; taken(result); ++k) {
        const QString suffix = QStringLiteral(" (%1)").arg(k);
        // The title is cut further to make room for the suffix, so the result stays within 31
        // characters: a title of 31 characters keeps 27 before " (2)".
        result = t.left(31 - suffix.size()) + suffix;
    }
    used.append(result);
    return result;
}

void XlsExporter::runExport()
{
    if (fileName().isEmpty())
        throw Error(exportText(ExportText::ResultFileNameMissing));
    const QString path = prepareTargetPath(fileName());
    // An exception from the run passes through here, and afterExport is then not reached.
    XlsRun(*this, path).execute();
    afterExport();
}

} // namespace calvenor::exporter
