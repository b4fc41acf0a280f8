#pragma once

#include <QString>

namespace calvenor {

// The folder where the program keeps the files it writes (history, parameters, settings files,
// logs): QStandardPaths::AppDataLocation, created on first use. Names keep their original
// spelling ("history.vtd", "formatter/conf-formatter.xml", "Utils", "templates").
QString appDataDir();
// appDataDir() + "/" + relative name; the file's folder is created.
QString appDataPath(const QString& relativeName);

} // namespace calvenor
