#pragma once

#include "db/Field.h"

#include <QByteArrayView>
#include <QVariant>

namespace calvenor::db {

// Conversions between the server's text form of a cell and QVariant, without loss:
// - DECIMAL stays text; BIGINT UNSIGNED is quint64; BIT is quint64;
// - binary columns are QByteArray; text columns QString (decoded with Field::codec);
// - DATE is QDate, DATETIME/TIMESTAMP QDateTime (UTC spec, no zone shift) and TIME QTime when the
//   value fits those types exactly (no microseconds beyond milliseconds, no zero dates, TIME within
//   a day); otherwise the exact server text as QString;
// - NULL is a null QVariant, the empty string a non-null empty QString.
struct ValueOptions
{
    bool tinyIntAsBoolean = false;
};

QVariant cellToVariant(const Field& field, QByteArrayView bytes, const ValueOptions& options = {});
// The cell as display text: the server's text for most types, BIT as its number, bytes as
// Latin-1 text.
QString cellToText(const Field& field, QByteArrayView bytes);
// The text form the server would send for `value` in this field (used to keep edited rows).
QByteArray variantToCell(const Field& field, const QVariant& value);

// FieldType for a server column (type code, flags, character set, length).
FieldType fieldTypeFor(ServerType type, bool binary, int length, bool tinyIntAsBoolean);

} // namespace calvenor::db
