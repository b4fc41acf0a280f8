#pragma once

#include <QString>
#include <QStringList>

namespace calvenor::session {

// Lists of full file paths (projects, script trees). Names compare exactly.

// Path receives the first entry whose file name (without folder) is Name; unchanged when none.
void findFileByName(const QStringList& List, const QString& Name, QString& Path);
// True when an entry equals Text.
bool listContains(const QStringList& List, const QString& Text);
// Deletes the first entry whose file name is Name; true when one was deleted.
bool removeFileByName(QStringList& List, const QString& Name);

} // namespace calvenor::session
