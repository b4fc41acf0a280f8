#pragma once

#include <QByteArray>
#include <QString>

namespace calvenor::session {

// Passwords of stored accounts are enciphered with AES-128 in CBC mode under a random key of
// the user's own. Stored form: Base64 of a first block (a random block enciphered under the
// key, which is also the chaining value of the next block), then the CBC blocks of the
// password's UTF-8 bytes, the last one filled up with zero bytes; 16 + 16 * ceil(n / 16) bytes
// for n bytes of password. An empty password is stored as an empty text and reads back empty.

inline constexpr int AccountKeySize = 16; // bytes

// A new random key.
QByteArray newAccountKey();

// Under an explicit key (AccountKeySize bytes). Deciphering throws calvenor::Error when Text
// is not of the stored form; under another key it gives other bytes, never the password.
QString encipherPassword(const QString& Text, const QByteArray& Key);
QString decipherPassword(const QString& Text, const QByteArray& Key);

// The user's key file: beside the settings file, readable by its owner alone.
QString accountKeyFileName();
// The user's key, created in accountKeyFileName() on first use. Throws calvenor::Error when the
// file cannot be read or written or does not hold a key.
QByteArray accountKey();

// Under the user's key.
QString encipherPassword(const QString& Text);
QString decipherPassword(const QString& Text);

} // namespace calvenor::session
