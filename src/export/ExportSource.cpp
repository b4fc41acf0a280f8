#include "export/ExportSource.h"

#include "db/Field.h"
#include "text/ValueFormat.h"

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
        return ColumnType::ectString;
    case FieldType::SmallInt:
    case FieldType::Integer:
        return ColumnType::ectInteger;
    case FieldType::LargeInt:
    case FieldType::Bit:
        return ColumnType::ectBigint;
    case FieldType::Boolean:
        return ColumnType::ectBoolean;
    case FieldType::Float:
    case FieldType::Decimal:
        return ColumnType::ectFloat;
    case FieldType::Date:
        return ColumnType::ectDate;
    case FieldType::Time:
        return ColumnType::ectTime;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return ColumnType::ectDateTime;
    case FieldType::Unknown:
        break;
    }
    return ColumnType::ectUnknown;
}

ColumnType colTypeOfText(const QString& text, const QString& booleanTrue,
                              const QString& booleanFalse, const QLocale& locale)
{
    if (text.isEmpty())
        return ColumnType::ectString;
    if (text.compare(booleanTrue, Qt::CaseInsensitive) == 0
        || text.compare(booleanFalse, Qt::CaseInsensitive) == 0)
        return ColumnType::ectBoolean;
    bool ok = false;
    locale.toInt(text, &ok);
    if (ok)
        return ColumnType::ectInteger;
    locale.toDouble(text, &ok);
    if (ok)
        return ColumnType::ectFloat;
    if (auto dt = text::parseDateTime(text, &locale)) {
        if (dt->time == QTime(0, 0))
            return ColumnType::ectDate;
        if (dt->date == text::dayZero())
            return ColumnType::ectTime;
        return ColumnType::ectDateTime;
    }
    return ColumnType::ectString;
}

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
