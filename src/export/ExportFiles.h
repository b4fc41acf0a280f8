#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

class QFileDevice;
class QIODevice;
class QSaveFile;

namespace calvenor::exporter {

// A file an export writes: the bytes go to a temporary file beside the target, which replaces
// the target only on commit(). Dropped without commit() (a failed or aborted run), it leaves
// the target as it was. Throws calvenor::Error when the file cannot be made or written.
class ExportFile
{
public:
    explicit ExportFile(const QString& path);
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    const QString& path() const { return m_path; }
    QIODevice* device() const;
    void commit();

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    bool m_committed = false;
};

// Writes all of `bytes`, going on after a short write: a disk that fills up takes part of a
// write without an error, and only the next write tells why ("No space left on device"), which
// is then the device's errorString(). False on a failure.
bool writeAll(QIODevice& device, QByteArrayView bytes);

// Writes out what a temporary file still buffers and goes back to its start to read it: a
// write that failed on the way (a full disk, a file-size limit; a buffer hides it until now)
// throws calvenor::Error naming `name`.
void rewindTemporary(QFileDevice& file, const QString& name);

// Makes the folder of `fileName` (with its parents) when it is missing; throws the exporter's
// "Directory ... not found and cannot be created" when that fails. Returns the absolute path.
QString prepareTargetPath(const QString& fileName);

} // namespace calvenor::exporter
