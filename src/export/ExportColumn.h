#pragma once

#include "export/ExportTypes.h"

#include <QString>

#include <memory>

namespace calvenor::text {
class NumberFormat;
class DateTimeFormat;
} // namespace calvenor::text

namespace calvenor::exporter {

// One exported column: where its values come from, its type, caption, width and format.
struct ExportColumn
{
    int columnIndex = -1;
    ColumnType colType = ColumnType::String;
    QString name;
    QString caption;
    int width = 0;
    ColumnAlignment align = ColumnAlignment::Left;
    QString format;
    QString sqlType;
    int length = 255;
    int writerSlot = 0; // free for a writer (the XLS writer keeps its aggregate number here)
    bool isBlob = false;
    bool isMemo = false;
    bool isBinary = false; // bytes as Latin-1 text: never trimmed
    bool isVisible = true;

    bool isFormatted() const { return isFormattedType(colType); }
    bool isNumeric() const { return isNumericType(colType); }
    bool isString() const { return colType == ColumnType::String; }

    // The format compiled once for the values of a run.
    const text::NumberFormat& numberFormat() const;
    const text::DateTimeFormat& dateTimeFormat() const;

private:
    mutable std::shared_ptr<text::NumberFormat> m_number;
    mutable std::shared_ptr<text::DateTimeFormat> m_dateTime;
};

} // namespace calvenor::exporter
