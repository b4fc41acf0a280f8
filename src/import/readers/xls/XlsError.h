#pragma once

#include "import/ImportTexts.h"

#include <QStringList>

namespace calvenor::importer::xls {

// A workbook that cannot be read: a missing or damaged file, a record out of place.
class XlsFileError : public ImportError
{
public:
    using ImportError::ImportError;
};

// The Excel reader's text of this key ("excel.<key>" of the import strings), placeholders filled.
QString excelText(const char* key, const QStringList& args = {});

// "Error reading Excel records. File invalid" naming the record and where it starts.
[[noreturn]] void throwInvalid(quint16 recordId, qsizetype offset);

} // namespace calvenor::importer::xls
