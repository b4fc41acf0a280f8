/*
 * Chooses column types for the sources: from a field's kind, from a sample text, or, for text
 * columns in CREATE TABLE, from the size.
 */
#include "export/ExportSource.h"

#include "db/Field.h"
#include "text/DateTimeFormat.h"

#include <QLocale>

namespace calvenor::exporter {

ColumnType colTypeOfField(db::FieldType type)
{
    using db::FieldType;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Bytes:
    case FieldType::Blob:
        return ColumnType::String;
    case FieldType::SmallInt:
    case FieldType::Integer:
        return ColumnType::Integer;
    case FieldType::LargeInt:
    case FieldType::Bit:
        return ColumnType::Bigint;
    case FieldType::Boolean:
        return ColumnType::Boolean;
    case FieldType::Float:
    case FieldType::Decimal:
        return ColumnType::Float;
    case FieldType::Date:
        return ColumnType::Date;
    case FieldType::Time:
        return ColumnType::Time;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return ColumnType::DateTime;
    case FieldType::Unknown:
        break;
    }
    return ColumnType::Unknown;
}

// The order of the tests decides: with "1" as the true text, "1" is Boolean, not Integer.
ColumnType colTypeOfText(const QString& text, const QString& booleanTrue,
                         const QString& booleanFalse, const QLocale& locale)
{
    if (text.isEmpty())
        return ColumnType::String;
    if (text.compare(booleanTrue, Qt::CaseInsensitive) == 0 ||
        text.compare(booleanFalse, Qt::CaseInsensitive) == 0)
        return ColumnType::Boolean;
    bool ok = false;
    locale.toInt(text, &ok);
    if (ok)
        return ColumnType::Integer;
    // Also takes whole numbers too large for int, so 3000000000 becomes Float.
    locale.toDouble(text, &ok);
    if (ok)
        return ColumnType::Float;
    if (auto dt = text::parseDateTime(text, &locale)) {
        // Tested before the day, so a date at exactly midnight counts as a Date.
        if (dt->time == QTime(0, 0))
            return ColumnType::Date;
        if (dt->date == text::dayZero())
            return ColumnType::Time;
        return ColumnType::DateTime;
    }
    return ColumnType::String;
}

// A negative size gives CHAR(0). 255 still gives CHAR(255) and 256 gives TEXT; 16,384 gives
// LONGTEXT, as four bytes each make 65,536, one more than TEXT holds.
QString sqlTypeOfString(int size)
{
    // CHAR holds at most 255 characters; TEXT holds 65,535 bytes (16,383 four-byte characters).
    if (size <= 255)
        return QStringLiteral("CHAR(%1)").arg(qMax(size, 0));
    if (size <= 16383)
        return QStringLiteral("TEXT");
    return QStringLiteral("LONGTEXT");
}

} // namespace calvenor::exporter
