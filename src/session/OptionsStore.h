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
bool RegWriteString(const QString& Key, const QString& Name, const QString& Value);
// The stored text, or Default when the value is missing.
QString RegReadString(const QString& Key, const QString& Name, const QString& Default);
// Writes 1 or 0.
bool RegWriteBool(const QString& Key, const QString& Name, bool Value);
// True for any non-zero number (and "true"), false for 0 (and "false"); Default when missing.
// Any other stored text throws calvenor::Error "Invalid data type for 'Name'".
bool RegReadBool(const QString& Key, const QString& Name, bool Default);
// Names of the keys directly below Key + SubKey; empty when there are none.
QStringList GetRegKeyNames(const QString& Key, const QString& SubKey);
// Names of the values of Key + SubKey, in the file's order.
QStringList GetRegValueNames(const QString& Key, const QString& SubKey);
// Deletes Key with everything below it; false when it did not exist.
bool DeleteRegKey(const QString& Key);

// The options, under "\Options" unless another key is given. Each reader passes its default.
QString ReadOptionString(const QString& Name, const QString& Default,
                         const QString& Key = opt::OptionsKey);
void WriteOptionString(const QString& Name, const QString& Value,
                       const QString& Key = opt::OptionsKey);
bool ReadOptionBool(const QString& Name, bool Default, const QString& Key = opt::OptionsKey);
void WriteOptionBool(const QString& Name, bool Value, const QString& Key = opt::OptionsKey);
// A number kept as text ("Output Size", "Tab Width "): throws calvenor::Error
// "'x' is not a valid integer value" when the stored text is not one.
int ReadOptionInteger(const QString& Name, const QString& Default,
                      const QString& Key = opt::OptionsKey);

// The settings file, for messages and tests.
QString SettingsFileName();

} // namespace calvenor::session
