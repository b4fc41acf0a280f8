#pragma once

#include <QByteArrayView>

#include <string>

namespace calvenor::db {
struct Field;
class TextCodec;
} // namespace calvenor::db

namespace calvenor::admin {

// How a column's values are written into the script. The server's text of a value is kept
// wherever it is exact, so nothing is lost on the way back.
enum class ValueForm
{
    Number,  // integers, DECIMAL, DOUBLE, YEAR: the server's text as it is
    Float,   // FLOAT read as a DOUBLE: the shortest text that gives the same FLOAT back
    Quoted,  // dates and times: the server's text between single quotes (fractions kept)
    Escaped, // text, ENUM, SET, JSON: an escaped string literal in UTF-8
             // (db::appendScriptFileLiteral)
    Hex,     // binary strings and BLOBs: 0x hexadecimal ('' when empty)
    Bits,    // BIT(n): b'...'
};

// The form for a result column. `floatAsDouble`: the column is a FLOAT selected as a DOUBLE.
ValueForm valueFormFor(const db::Field& field, bool floatAsDouble);

// Appends the literal of one non-NULL value. Scripts are written in utf8mb4: text in another
// character set (`codec`, null for UTF-8) is converted first, so that the escaping, which goes
// byte by byte, never meets a multi-byte character holding a back-slash or quote byte.
void appendValue(std::string& out, ValueForm form, QByteArrayView value,
                 const db::TextCodec* codec = nullptr);

void appendHex(std::string& out, QByteArrayView value);
// The big-endian bytes of a BIT value as b'...' without leading zeros (b'0' for zero).
void appendBits(std::string& out, QByteArrayView value);
// `doubleText`: a FLOAT value in the server's text for a DOUBLE. Writes the shortest decimal
// text that reads back as the same FLOAT; at the edges of the FLOAT range, where that text
// would lie beyond the largest FLOAT, the exact DOUBLE text instead.
void appendFloat(std::string& out, QByteArrayView doubleText);

} // namespace calvenor::admin
