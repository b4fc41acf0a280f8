#include "export/ExportSource.h"

#include "db/Field.h"
#include "export/ValueFormat.h"

#include <QLocale>

namespace calvenor::exporter {

TZIvividColType colTypeOfField(db::FieldType type)
{
    using db::FieldType;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Bytes:
    case FieldType::Blob:
        return TZIvividColType::ectString;
    case FieldType::SmallInt:
    case FieldType::Integer:
        return TZIvividColType::ectInteger;
    case FieldType::LargeInt:
    case FieldType::Bit:
        return TZIvividColType::ectBigint;
    case FieldType::Boolean:
        return TZIvividColType::ectBoolean;
    case FieldType::Float:
    case FieldType::Decimal:
        return TZIvividColType::ectFloat;
    case FieldType::Date:
        return TZIvividColType::ectDate;
    case FieldType::Time:
        return TZIvividColType::ectTime;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return TZIvividColType::ectDateTime;
    case FieldType::Unknown:
        break;
    }
    return TZIvividColType::ectUnknown;
}

TZIvividColType colTypeOfText(const QString& text, const QString& booleanTrue,
                              const QString& booleanFalse, const QLocale& locale)
{
    if (text.isEmpty())
        return TZIvividColType::ectString;
    if (text.compare(booleanTrue, Qt::CaseInsensitive) == 0
        || text.compare(booleanFalse, Qt::CaseInsensitive) == 0)
        return TZIvividColType::ectBoolean;
    bool ok = false;
    locale.toInt(text, &ok);
    if (ok)
        return TZIvividColType::ectInteger;
    locale.toDouble(text, &ok);
    if (ok)
        return TZIvividColType::ectFloat;
    if (auto dt = parseDateTime(text, &locale)) {
        if (dt->time == QTime(0, 0))
            return TZIvividColType::ectDate;
        if (dt->date == dayZero())
            return TZIvividColType::ectTime;
        return TZIvividColType::ectDateTime;
    }
    return TZIvividColType::ectString;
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
