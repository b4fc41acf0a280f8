/*
 * Builds a column's number or date-time formatter on first use and again when `format` no longer
 * matches its pattern; copies of a column share the formatter until then.
 */
#include "export/ExportColumn.h"

#include "text/NumberFormat.h"
#include "text/DateTimeFormat.h"

namespace calvenor::exporter {

const text::NumberFormat& ExportColumn::numberFormat() const
{
    if (!m_number || m_number->pattern() != format)
        m_number = std::make_shared<text::NumberFormat>(format);
    return *m_number;
}

const text::DateTimeFormat& ExportColumn::dateTimeFormat() const
{
    if (!m_dateTime || m_dateTime->pattern() != format)
        m_dateTime = std::make_shared<text::DateTimeFormat>(format);
    return *m_dateTime;
}

} // namespace calvenor::exporter
