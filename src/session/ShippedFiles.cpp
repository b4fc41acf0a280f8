/*
 * Copies files from the program's Qt resources to the data folder and finds the text behind a key
 * in lines. A name relative to the resource root serves both ends of a copy: the root is put
 * before it for the source, and appDataPath makes the target from it.
 */
#include "session/ShippedFiles.h"

#include "platform/AppPaths.h"

#include <QDirIterator>
#include <QFile>

namespace calvenor::session {

namespace {
const QString ShippedRoot = QStringLiteral(":/session/");
const QStringList ShippedFolders{QStringLiteral("Utils"), QStringLiteral("templates")};
} // namespace

QStringList shippedFileNames()
{
    QStringList names;
    for (const QString& folder : ShippedFolders) {
        QDirIterator files(ShippedRoot + folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            names.append(files.next().mid(ShippedRoot.size()));
    }
    names.sort();
    return names;
}

void installShippedFiles()
{
    for (const QString& name : shippedFileNames()) {
        const QString target = appDataPath(name);
        if (QFile::exists(target))
            continue;
        // Qt copies resource files as read-only, so the owner's write permission has to be added
        // for later edits.
        if (QFile::copy(ShippedRoot + name, target))
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
}

QString textAfterKey(const QStringList& lines, const QString& key)
{
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(key);
        if (at < 0)
            continue;
        // With key "a=", the line "x a=1|2" gives "1". The first matching line decides, even when
        // nothing follows the key.
        const QString rest = line.mid(at + key.size());
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        return bar < 0 ? rest : rest.left(bar);
    }
    return {};
}

QString textAfterKeyInFile(const QString& fileName, const QString& key)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // Otherwise a value at the end of a CRLF line would keep the carriage return.
    text.remove(QLatin1Char('\r'));
    return textAfterKey(text.split(QLatin1Char('\n')), key);
}

} // namespace calvenor::session
