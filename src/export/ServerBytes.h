#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace calvenor::db {
struct Field;
}

namespace calvenor::exporter {

// Helpers for writers that carry a value from the server's bytes into their UTF-8 output
// without making text of it first, where the text would give the same bytes back.

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF): then decoding and encoding again gives the same bytes.
bool isWellFormedUtf8(QByteArrayView bytes);
// True when every byte is below 0x80.
bool isAscii(QByteArrayView bytes);
// True when values of `field` arrive in UTF-8.
bool arrivesInUtf8(const db::Field& field);
// A number the server reads as one: [-+]digits[.digits][e[-+]digits], at least one digit.
bool isNumberLiteral(QByteArrayView bytes);
// Each byte as the character of that code (Latin-1), in UTF-8.
void appendLatin1AsUtf8(QByteArray& out, QByteArrayView bytes);
// X'...' with two upper-case hex digits a byte.
void appendHexLiteral(QByteArray& out, QByteArrayView bytes);

} // namespace calvenor::exporter
