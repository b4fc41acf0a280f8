#pragma once

#include "export/xls/XlsFormat.h"
#include "export/xls/XlsSheetItems.h"
#include "export/ExportFormats.h"
#include "export/ExportSource.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace calvenor::db {
class Query;
}

namespace calvenor::exporter {

class DataSetSource;

// One worksheet of an XLS export: its own source, export settings, texts and formats.
class XlsSheet
{
public:
    XlsSheet();
    ~XlsSheet();
    XlsSheet(const XlsSheet&) = delete;
    XlsSheet& operator=(const XlsSheet&) = delete;

    bool autoCalcColWidth = false;
    // Made valid when written: at most 31 characters, none of : \ / ? * [ ], unique.
    QString title;
    XlsOptions options;
    TxlsFieldFormats fieldFormats;
    TxlsFormats stripStyles;
    XlsStripType stripType = XlsStripType::None;

    SourceKind exportSource = SourceKind::DataSet;
    void setDataSet(db::Query* query);
    db::Query* dataSet() const;
    QPointer<ExportSource> customSource, listView, dbGrid, stringGrid;
    // The source of the chosen kind, or nullptr.
    ExportSource* source() const;

    int headerRows = 0;
    int startDataCol = 0;
    int footerRows = 0;
    QStringList exportedFields, header, captions, footer, userFormats, columnsWidth;
    ExportFormats formats;
    double defRowHeight = 12.75; // points
    int defColWidth = 8;         // characters
    bool allowCaptions = true;
    bool goToFirstRecord = true;
    int exportRecCount = 0;
    int skipRecCount = 0;
    bool currentRecordOnly = false;
    bool onlyVisibleFields = true;
    bool autoCalcStrType = false;
    int captionRow = -1;
    bool exported = true;
    int tag = 0;

    XlsHyperlinks hyperlinks;
    XlsCells cells;
    XlsMergedCellList mergedCells;
    XlsNotes notes;
    // The look new notes take.
    XlsNoteFormat noteFormat;
    // The picture behind the sheet's cells.
    XlsGraphic background;
    XlsNote& addNote();
    // A new hyperlink in the sheet's hyperlink format.
    XlsHyperlink& addHyperlink();

    // Copies every setting except DefRowHeight, DefColWidth, Exported and Tag.
    void assign(const XlsSheet& other);

    // Rows the header lines take: HeaderRows, or the number of header lines when it is 0.
    int headerLineRows() const;
    int footerLineRows() const;
    // Rows before the data: the header rows plus the caption row.
    int headerRowCount() const { return headerLineRows() + (allowCaptions ? 1 : 0); }

private:
    friend class XlsRun;
    std::unique_ptr<DataSetSource> m_dataSet;
    QPointer<ExportSource> m_sourceOverride; // the exporter's own source, single-sheet mode
};

} // namespace calvenor::exporter
