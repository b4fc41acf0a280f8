/*
 * Holds the settings of one sheet, picks the source its rows come from and copies settings between
 * sheets. The sheet owns a DataSetSource for its whole life and only swaps the query inside it.
 */
#include "export/xls/XlsSheet.h"

#include "export/DataSetSource.h"

namespace calvenor::exporter {

XlsSheet::XlsSheet() : m_dataSet(std::make_unique<DataSetSource>()) {}

XlsSheet::~XlsSheet() = default;

void XlsSheet::setDataSet(db::Query* query)
{
    m_dataSet->setQuery(query);
}

db::Query* XlsSheet::dataSet() const
{
    return m_dataSet->query();
}

// An override wins over exportSource. A data set source without a query is reported as nullptr, so
// callers must be ready for no source at all.
ExportSource* XlsSheet::source() const
{
    if (m_sourceOverride)
        return m_sourceOverride;
    switch (exportSource) {
    case SourceKind::DataSet:
        return m_dataSet->query() ? m_dataSet.get() : nullptr;
    case SourceKind::ListView:
        return listView;
    case SourceKind::DBGrid:
        return dbGrid;
    case SourceKind::StringGrid:
        return stringGrid;
    case SourceKind::Custom:
        return customSource;
    }
    return nullptr;
}

// Fields are copied one by one, so a new setting must be added here as well. The query is handed
// to this sheet's own DataSetSource; the two sheets share the query but not the wrapper around it.
void XlsSheet::assign(const XlsSheet& o)
{
    autoCalcColWidth = o.autoCalcColWidth;
    title = o.title;
    options = o.options;
    fieldFormats = o.fieldFormats;
    stripStyles = o.stripStyles;
    stripType = o.stripType;
    exportSource = o.exportSource;
    setDataSet(o.dataSet());
    customSource = o.customSource;
    listView = o.listView;
    dbGrid = o.dbGrid;
    stringGrid = o.stringGrid;
    m_sourceOverride = o.m_sourceOverride;
    headerRows = o.headerRows;
    startDataCol = o.startDataCol;
    footerRows = o.footerRows;
    exportedFields = o.exportedFields;
    header = o.header;
    captions = o.captions;
    footer = o.footer;
    userFormats = o.userFormats;
    columnsWidth = o.columnsWidth;
    formats.assign(o.formats);
    allowCaptions = o.allowCaptions;
    goToFirstRecord = o.goToFirstRecord;
    exportRecCount = o.exportRecCount;
    skipRecCount = o.skipRecCount;
    currentRecordOnly = o.currentRecordOnly;
    onlyVisibleFields = o.onlyVisibleFields;
    autoCalcStrType = o.autoCalcStrType;
    captionRow = o.captionRow;
    hyperlinks = o.hyperlinks;
    cells = o.cells;
    mergedCells = o.mergedCells;
    notes = o.notes;
    noteFormat = o.noteFormat;
    background = o.background;
}

// The note starts with the sheet's noteFormat as it is at this moment, so set that first.
XlsNote& XlsSheet::addNote()
{
    XlsNote& n = notes.emplace_back();
    n.format = noteFormat;
    return n;
}

XlsHyperlink& XlsSheet::addHyperlink()
{
    XlsHyperlink& h = hyperlinks.emplace_back();
    h.format.assign(options.hyperlinkFormat);
    return h;
}

// A positive headerRows overrides the number of lines: 5 with two header lines gives 5, while 0
// gives 2.
int XlsSheet::headerLineRows() const
{
    return headerRows > 0 ? headerRows : int(header.size());
}

int XlsSheet::footerLineRows() const
{
    return footerRows > 0 ? footerRows : int(footer.size());
}

} // namespace calvenor::exporter
