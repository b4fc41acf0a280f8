/*
 * Looks up the Excel reader's messages in the import text table, and builds the error that names a
 * bad record and its place.
 */
#include "import/readers/xls/XlsError.h"

#include "platform/TextTable.h"

namespace calvenor::importer::xls {

QString excelText(const char* key, const QStringList& args)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("import"));
    return formatText(table.text(QStringLiteral("excel.") + QLatin1String(key)), args);
}

void throwInvalid(quint16 recordId, qsizetype offset)
{
    // The id is padded to four hex digits, so 0x3e shows as 003E.
    throw XlsFileError(
        excelText("fileInvalid") + QLatin1Char(' ') +
        excelText("atRecord",
                  {QStringLiteral("%1").arg(recordId, 4, 16, QLatin1Char('0')).toUpper(),
                   QString::number(offset)}));
}

} // namespace calvenor::importer::xls
