#pragma once

#include "export/xls/XlsFormat.h"
#include "export/xls/XlsSheet.h"
#include "export/FormattedExporter.h"

#include <functional>
#include <memory>
#include <vector>

namespace calvenor::exporter {

// Writes table data as an Excel 97-2003 workbook: BIFF8 records in the "Workbook" stream of a
// compound file. One run writes one or more sheets, each from its own source; with no sheet
// defined it writes its own source into one sheet built from its own settings. A sheet holds
// at most 65,536 rows: data beyond goes on to a further sheet with the same header and
// columns, titled after the first with a number. The file is built under a temporary name and
// replaces the target only when the workbook is complete.
class XlsExporter : public FormattedExporter
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxCols = 256;
    // The characters a text cell holds: a longer text fails the run, it is never cut.
    static constexpr int kMaxCellText = 32767;

    using SheetEvent = std::function<void(XlsExporter& sender, int sheetIndex)>;
    using AdvancedExportedRecordEvent =
        std::function<void(XlsExporter& sender, int sheet, int recNo)>;
    using AdvancedGetExportTextEvent =
        std::function<void(XlsSheet& sender, int sheet, int colNo, QString& text)>;
    using AdvancedBeforeExportRowEvent =
        std::function<void(XlsExporter& sender, int sheet, ExportRow& row, bool& accept)>;
    // Header, footer and before-data cells.
    using CellParamsEvent = std::function<void(XlsSheet& sender, int sheet, int col, int row,
                                               XlsFormat& format, QString& text)>;
    using CaptionParamsEvent = std::function<void(XlsSheet& sender, int sheet, int col,
                                                  XlsFormat& format, QString& caption)>;
    using DataParamsEvent = std::function<void(XlsSheet& sender, int sheet, int col, int row,
                                               XlsFormat& format, QString& formatText)>;
    using AggregateParamsEvent =
        std::function<void(XlsSheet& sender, int sheet, int col, XlsFormat& format,
                           QString& formatText, QString& value)>;

    explicit XlsExporter(QObject* parent = nullptr);
    ~XlsExporter() override;

    XlsOptions& options() { return m_options; }
    TxlsFieldFormats& fieldFormats() { return m_fieldFormats; }
    TxlsFormats& stripStyles() { return m_stripStyles; }
    XlsStripType stripType() const { return m_stripType; }
    void setStripType(XlsStripType v) { m_stripType = v; }
    int headerRows() const { return m_headerRows; }
    void setHeaderRows(int v) { m_headerRows = qBound(0, v, 65535); }
    int startDataCol() const { return m_startDataCol; }
    void setStartDataCol(int v) { m_startDataCol = qBound(0, v, 255); }
    int footerRows() const { return m_footerRows; }
    void setFooterRows(int v) { m_footerRows = qBound(0, v, 65535); }

    // The sheets of a multi-sheet run, in writing order.
    XlsSheet& addSheet();
    int sheetCount() const { return int(m_sheets.size()); }
    XlsSheet& sheet(int i) { return *m_sheets[size_t(i)]; }
    void clearSheets() { m_sheets.clear(); }

    // Items of the single sheet written when no sheet is defined.
    XlsHyperlinks& hyperlinks() { return m_hyperlinks; }
    XlsCells& cells() { return m_cells; }
    XlsMergedCellList& mergedCells() { return m_mergedCells; }
    XlsNotes& notes() { return m_notes; }
    // The look new notes take.
    XlsNoteFormat& noteFormat() { return m_noteFormat; }
    XlsNote& addNote();
    XlsGraphic& background() { return m_background; }
    XlsImages& images() { return m_images; }
    XlsCharts& charts() { return m_charts; }
    // The workbook's pictures, shared by the images of all sheets.
    XlsPictures& pictures() { return m_pictures; }
    // A new hyperlink in the exporter's hyperlink format.
    XlsHyperlink& addHyperlink();

    void setOnAdvancedExportedRecord(AdvancedExportedRecordEvent h)
    {
        m_onAdvancedExportedRecord = std::move(h);
    }
    void setOnAdvancedGetExportText(AdvancedGetExportTextEvent h)
    {
        m_onAdvancedGetExportText = std::move(h);
    }
    void setOnAdvancedBeforeExportRow(AdvancedBeforeExportRowEvent h)
    {
        m_onAdvancedBeforeExportRow = std::move(h);
    }
    void setOnGetHeaderParams(CellParamsEvent h) { m_onGetHeaderParams = std::move(h); }
    void setOnGetCaptionParams(CaptionParamsEvent h) { m_onGetCaptionParams = std::move(h); }
    void setOnGetBeforeDataParams(CellParamsEvent h) { m_onGetBeforeDataParams = std::move(h); }
    void setOnGetDataParams(DataParamsEvent h) { m_onGetDataParams = std::move(h); }
    void setOnGetAggregateParams(AggregateParamsEvent h) { m_onGetAggregateParams = std::move(h); }
    void setOnGetFooterParams(CellParamsEvent h) { m_onGetFooterParams = std::move(h); }
    void setOnBeforeExportSheet(SheetEvent h) { m_onBeforeExportSheet = std::move(h); }
    void setOnAfterExportSheet(SheetEvent h) { m_onAfterExportSheet = std::move(h); }

    void runExport() override;

    // A valid sheet title: forbidden characters (: \ / ? * [ ]) become "_", a leading or
    // trailing "'" too, at most 31 characters, "Sheet<n>" when empty, and " (2)", " (3)", ...
    // while the title (any case) is in `used`; the answer is added to `used`.
    static QString validSheetTitle(const QString& title, int number, QStringList& used);

private:
    friend class XlsRun;
    XlsOptions m_options;
    TxlsFieldFormats m_fieldFormats;
    TxlsFormats m_stripStyles;
    XlsStripType m_stripType = XlsStripType::None;
    int m_headerRows = 0;
    int m_startDataCol = 0;
    int m_footerRows = 0;
    std::vector<std::unique_ptr<XlsSheet>> m_sheets;
    XlsHyperlinks m_hyperlinks;
    XlsCells m_cells;
    XlsMergedCellList m_mergedCells;
    XlsNotes m_notes;
    XlsNoteFormat m_noteFormat;
    XlsGraphic m_background;
    XlsImages m_images;
    XlsCharts m_charts;
    XlsPictures m_pictures;

    AdvancedExportedRecordEvent m_onAdvancedExportedRecord;
    AdvancedGetExportTextEvent m_onAdvancedGetExportText;
    AdvancedBeforeExportRowEvent m_onAdvancedBeforeExportRow;
    CellParamsEvent m_onGetHeaderParams, m_onGetBeforeDataParams, m_onGetFooterParams;
    CaptionParamsEvent m_onGetCaptionParams;
    DataParamsEvent m_onGetDataParams;
    AggregateParamsEvent m_onGetAggregateParams;
    SheetEvent m_onBeforeExportSheet, m_onAfterExportSheet;
};

} // namespace calvenor::exporter
