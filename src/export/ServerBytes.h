#pragma once

#include "db/Row.h"

#include <QByteArray>
#include <QByteArrayView>

namespace calvenor::db {
struct Field;
}

namespace calvenor::exporter {

// Helpers for writers that carry a value from the server's bytes into their UTF-8 output
// without making text of it first, where the text would give the same bytes back.

// The cells of a record as a writer is handed it: a row the source keeps, or the server's cells
// passing by (Exporter::exportCells).
inline int cellCount(const db::Row& row)
{
    return row.size();
}
inline int cellCount(const db::RowCells& row)
{
    return row.count;
}

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF): then decoding and encoding again gives the same bytes.
bool isWellFormedUtf8(QByteArrayView bytes);
// True when every byte is below 0x80.
bool isAscii(QByteArrayView bytes);
// True when values of `field` arrive in UTF-8.
bool arrivesInUtf8(const db::Field& field);
// A number the server reads as one: [-+]digits[.digits][e[-+]digits], at least one digit.
bool isNumberLiteral(QByteArrayView bytes);
// X'...' with two upper-case hex digits a byte, at `out` (room for 2 * bytes.size() + 3);
// returns the end.
char* writeHexLiteral(char* out, QByteArrayView bytes);
// The text a number format without a pattern gives for a plain decimal number
// ([-+]digits[.digits], no exponent): no zeros in front of the integer digits ("0" when there
// are none), no trailing zeros after the point, no point without digits after it, no sign on
// zero; `point` as the decimal point. At `out` (room for bytes.size() + point.size() + 1);
// returns the end, or null (nothing meant) for any other text.
char* writeShortestDecimal(char* out, QByteArrayView number, QByteArrayView point);

} // namespace calvenor::exporter
