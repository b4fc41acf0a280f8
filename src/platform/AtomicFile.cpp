/*
 * Replaces a file in one step through QSaveFile, creating its folder first and turning each
 * failure into an Error.
 */
#include "platform/AtomicFile.h"

#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace calvenor {

void writeFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(info.absolutePath()));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
    // Set before the first byte is written, so the temporary file never holds private text under
    // wider permissions.
    if (access == FileAccess::OwnerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Without a successful commit() the old target stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
}

} // namespace calvenor
