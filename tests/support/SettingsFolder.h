#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace calvenor::test {

// Where a window test keeps its settings: in memory when the machine has a RAM folder. The
// program syncs its settings file on the GUI thread, as Qt does; with parallel tests writing
// large files to the same disk one such sync has taken half a second, which the GUI-thread gap
// meters would then blame on the server.
inline QString settingsFolderTemplate()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString parent =
        memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
    return parent + QStringLiteral("/calvenor-settings-XXXXXX");
}

} // namespace calvenor::test
