/*
 * Settles which record source a sheet exports from and copies the settings of one sheet to
 * another, where the query is handed to the DataSetSource that each sheet creates for itself.
 */
#include "export/XlsSheet.h"

#include "export/DataSetSource.h"

namespace calvenor::exporter {

TxlsSheet::TxlsSheet() : m_dataSet(std::make_unique<DataSetSource>()) {}

TxlsSheet::~TxlsSheet() = default;

void TxlsSheet::setDataSet(db::Query* query)
{
    m_dataSet->setQuery(query);
}

db::Query* TxlsSheet::dataSet() const
{
    return m_dataSet->query();
}

ExportSource* TxlsSheet::source() const
{
    // An override wins whatever exportSource says.
    if (m_sourceOverride)
        return m_sourceOverride;
    switch (exportSource) {
    case TZIvividSource::esDataSet:
        // Without a query the answer is null and not an empty source, so callers have to check for
        // it.
        return m_dataSet->query() ? m_dataSet.get() : nullptr;
    case TZIvividSource::esListView:
        return listView;
    case TZIvividSource::esDBGrid:
        return dbGrid;
    case TZIvividSource::esStringGrid:
        return stringGrid;
    case TZIvividSource::esCustom:
        return customSource;
    }
    return nullptr;
}

void TxlsSheet::assign(const TxlsSheet& o)
{
    autoCalcColWidth = o.autoCalcColWidth;
    title = o.title;
    options = o.options;
    fieldFormats = o.fieldFormats;
    stripStyles = o.stripStyles;
    stripType = o.stripType;
    exportSource = o.exportSource;
    // Only the query goes across, since m_dataSet belongs to this sheet; the other sources are
    // then the same objects for both sheets.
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
}

int TxlsSheet::headerLineRows() const
{
    // headerRows of 0 means one row per line: 3 lines give 3 rows, while headerRows of 5 gives 5
    // for any number of lines.
    return headerRows > 0 ? headerRows : int(header.size());
}

int TxlsSheet::footerLineRows() const
{
    return footerRows > 0 ? footerRows : int(footer.size());
}

} // namespace calvenor::exporter
