/*
 * Resolves the program's data folder and paths inside it, creating the folders on each call so
 * callers can write at once.
 */
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace calvenor {

QString appDataDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share/Drovane/MySQL Calvenor");
    QDir().mkpath(dir);
    return dir;
}

QString appDataPath(const QString& relativeName)
{
    const QString path = appDataDir() + QLatin1Char('/') + relativeName;
    // For "formatter/conf-formatter.xml" this creates "formatter", not the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

} // namespace calvenor
