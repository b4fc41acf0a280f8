/*
 * Groups column types into numeric and date-or-time kinds, and finds a column by its label with a
 * linear search.
 */
#include "db/Field.h"

namespace calvenor::db {

bool Field::isNumeric() const
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Decimal:
    case FieldType::Bit:
    case FieldType::Boolean:
        return true;
    default:
        return false;
    }
}

bool Field::isDateOrTime() const
{
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime ||
           type == FieldType::TimeStamp;
}

int indexOfField(const FieldList& fields, QStringView name)
{
    // Labels may repeat, as when a join returns two "id" columns; the lowest index wins.
    for (int i = 0; i < fields.size(); ++i) {
        if (QStringView(fields[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace calvenor::db
