#pragma once

#include <QString>
#include <QStringList>

namespace calvenor::session {

// Copies the files shipped with the program (code templates "Utils/sql.dci" and "Utils/php.dci",
// the file templates below "templates") into the program's data folder, each one only when it
// is not there yet, so the user's edits stay.
void installShippedFiles();
// The shipped files, as names relative to the data folder.
QStringList shippedFileNames();

// The text after Key on the first line that holds it, up to the first "|" of that line or its
// end; empty when no line holds Key.
QString textAfterKey(const QStringList& lines, const QString& key);
// The same for the lines of a file.
QString textAfterKeyInFile(const QString& fileName, const QString& key);

} // namespace calvenor::session
