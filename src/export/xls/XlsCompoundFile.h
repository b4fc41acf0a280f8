#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace calvenor::exporter::xls {

// Writes an OLE2 compound file at `path` holding one stream "Workbook": what `writeHead`
// writes into the device it is given, followed by the whole of `tail` (read from its start).
// The file is made under a temporary name beside `path` and replaces `path` only when it is
// complete. Throws calvenor::Error.
void writeWorkbookFile(const QString& path, const std::function<void(QIODevice&)>& writeHead,
                       QIODevice* tail);

} // namespace calvenor::exporter::xls
