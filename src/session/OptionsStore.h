#pragma once

#include "resources/session/OptionNames.h"

#include <QString>
#include <QStringList>

namespace calvenor::session {

// The user's settings, kept by QSettings in its INI form (organisation "Drovane", application
// "MySQL Calvenor"). Keys are given as registry-style paths: "\Options", or below the product
// key ("\Software\Drovane\MySQL Calvenor\Accounts\name"), which names the settings file itself;
// each becomes a group ("Options", "Accounts/name"). Value names are used exactly as given,
// blanks included. There is no cache: every call reads or writes the file, so a value written
// by one window is seen by the next reader at once. The file is readable by its owner alone.
// GUI thread only.

// Writes Value as text; false when the settings file could not be written.
bool regWriteString(const QString& Key, const QString& Name, const QString& Value);
// The stored text, or Default when the value is missing.
QString regReadString(const QString& Key, const QString& Name, const QString& Default);
// Writes 1 or 0.
bool regWriteBool(const QString& Key, const QString& Name, bool Value);
// True for any non-zero number (and "true"), false for 0 (and "false"); Default when missing.
// Any other stored text throws calvenor::Error "Invalid data type for 'Name'".
bool regReadBool(const QString& Key, const QString& Name, bool Default);
// Names of the keys directly below Key + SubKey; empty when there are none.
QStringList getRegKeyNames(const QString& Key, const QString& SubKey);
// Names of the values of Key + SubKey, in the file's order.
QStringList getRegValueNames(const QString& Key, const QString& SubKey);
// Deletes Key with everything below it; false when it did not exist.
bool deleteRegKey(const QString& Key);

// The options, under "\Options" unless another key is given. Each reader passes its default.
QString readOptionString(const QString& Name, const QString& Default,
                         const QString& Key = opt::optionsKey);
void writeOptionString(const QString& Name, const QString& Value,
                       const QString& Key = opt::optionsKey);
bool readOptionBool(const QString& Name, bool Default, const QString& Key = opt::optionsKey);
void writeOptionBool(const QString& Name, bool Value, const QString& Key = opt::optionsKey);
// A number kept as text ("Output Size", "Tab Width "): throws calvenor::Error
// "'x' is not a valid integer value" when the stored text is not one.
int readOptionInteger(const QString& Name, const QString& Default,
                      const QString& Key = opt::optionsKey);

// The settings file, for messages and tests.
QString settingsFileName();

} // namespace calvenor::session
