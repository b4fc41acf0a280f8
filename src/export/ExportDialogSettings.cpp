/*
 * Looks up dialog texts, supplies the data grid's starting export settings and checks settings
 * before a dialog opens.
 */
#include "export/ExportDialogSettings.h"

#include "export/ExportTexts.h"
#include "export/ExportUtil.h"
#include "platform/Error.h"
#include "platform/TextTable.h"

namespace calvenor::exporter {

QString dialogText(const char* key)
{
    return TextTable::forSubsystem(QStringLiteral("export")).text(QString::fromLatin1(key));
}

CsvGroup::CsvGroup() : comma(listSeparator()) {}

void AccessGroup::assign(const AccessGroup& other)
{
    tableName = other.tableName;
    createTable = other.createTable;
}

ExportDialogSettings ExportDialogSettings::forDataGrid()
{
    ExportDialogSettings s;
    s.exportSource = SourceKind::DataSet;
    s.showFile = false;
    // Set explicitly because CsvGroup's constructor takes the locale's list separator, which may
    // be another character.
    s.csv.comma = QLatin1Char(',');
    s.access.tableName = QStringLiteral("EXPORT_TABLE");
    s.xls.options.pageFooter = QStringLiteral("Page &P of &N");
    s.xls.options.setSheetTitle(QStringLiteral("Sheet 1"));
    return s;
}

void ExportDialogSettings::check(bool sourceAssigned) const
{
    // A Custom source passes even when unassigned.
    if (!sourceAssigned && exportSource != SourceKind::Custom)
        throw Error(exportText(SourceNotAssigned, {sourceName(exportSource)}));
    // Bits outside kAllExportFormats are masked off, so a value holding only such bits counts as
    // empty.
    if ((allowedExports & kAllExportFormats) == 0)
        throw Error(loadExportString(AllowedEmpty));
}

} // namespace calvenor::exporter
