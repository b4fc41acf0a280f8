/*
 * Carries export output to disk: prepareTargetPath settles the path and its folder, ExportFile
 * collects bytes through device() until commit(), and writeAll and rewindTemporary report failed
 * writes by result or exception.
 */
#include "export/ExportFiles.h"

#include "export/ExportTexts.h"
#include "platform/AppPaths.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

namespace calvenor::exporter {

ExportFile::ExportFile(const QString& path)
    : m_path(path), m_file(std::make_unique<QSaveFile>(path))
{
    if (!m_file->open(QIODevice::WriteOnly))
        throw Error(exportText(ExportText::CannotCreateFile, {path, m_file->errorString()}));
}

ExportFile::~ExportFile()
{
    // Also reached after a commit() that threw, since m_committed is still false then.
    if (!m_committed)
        m_file->cancelWriting();
}

QIODevice* ExportFile::device() const
{
    return m_file.get();
}

void ExportFile::commit()
{
    if (!m_file->commit())
        throw Error(exportText(ExportText::CannotWriteFile, {m_path, m_file->errorString()}));
    m_committed = true;
}

bool writeAll(QIODevice& device, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // If 6 of 10 bytes are taken, the next pass offers the 4 from offset 6.
        const qint64 n = device.write(bytes.data() + done, bytes.size() - done);
        // Zero counts as failure too, or the loop could spin forever.
        if (n <= 0)
            return false;
        done += qsizetype(n);
    }
    return true;
}

void rewindTemporary(QFileDevice& file, const QString& name)
{
    if (!file.flush() || file.error() != QFileDevice::NoError || !file.seek(0))
        throw Error(exportText(ExportText::CannotWriteFile, {name, file.errorString()}));
}

QString prepareTargetPath(const QString& fileName)
{
    QString path = fileName;
    // A bare "out.csv" lands in appDataDir(), while "sub/out.csv" keeps its folder, resolved
    // against the working directory.
    if (!path.contains(QLatin1Char('/')))
        path = appDataDir() + QLatin1Char('/') + path;
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QDir dir(folder);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        throw Error(exportText(ExportText::DirectoryNotCreated, {folder}));
    return info.absoluteFilePath();
}

} // namespace calvenor::exporter
