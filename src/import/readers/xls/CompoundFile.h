#pragma once

#include <QByteArray>
#include <QString>

namespace calvenor::importer::xls {

// The workbook stream of an Excel file: the "Workbook" stream of a compound file, or the whole
// file when it is not a compound file. Fails (XlsFileError) for a compound file without that
// stream or one that cannot be read.
QByteArray readWorkbookStream(const QString& fileName);

} // namespace calvenor::importer::xls
