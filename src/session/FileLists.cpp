/*
 * Searches lists of file paths, by file name through indexOfName or by the whole entry in
 * listContains.
 */
#include "session/FileLists.h"

#include <QFileInfo>

namespace calvenor::session {

namespace {

// Compares only the last path component, case included: "/a/x.sql" is found as "x.sql". Gives -1
// when none fits.
qsizetype indexOfName(const QStringList& list, const QString& name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (QFileInfo(list[i]).fileName() == name)
            return i;
    }
    return -1;
}

} // namespace

void findFileByName(const QStringList& List, const QString& Name, QString& Path)
{
    const qsizetype at = indexOfName(List, Name);
    // Without a match Path stays untouched, so a caller can preset a fallback.
    if (at >= 0)
        Path = List[at];
}

bool listContains(const QStringList& List, const QString& Text)
{
    return List.contains(Text, Qt::CaseSensitive);
}

bool removeFileByName(QStringList& List, const QString& Name)
{
    const qsizetype at = indexOfName(List, Name);
    if (at < 0)
        return false;
    List.removeAt(at);
    return true;
}

} // namespace calvenor::session
