#include "session/ProjectFile.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

namespace calvenor::session {

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

QString fileNamePart(const QString& path)
{
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

[[noreturn]] void fail(const QFile& file)
{
    throw Error(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
}

} // namespace

QStringList ProjectFile::readLines() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        fail(file);
    QStringList lines;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromUtf8(line));
    }
    // The line end of the last line leaves one empty piece behind it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void ProjectFile::writeLines(const QStringList& lines) const
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + LineEnd;
    writeFileAtomically(m_path, bytes);
}

int ProjectFile::createProjectFile()
{
    if (QFileInfo::exists(m_path))
        return -1;
    writeLines({header()});
    return 0;
}

int ProjectFile::addProjectFile(const QString& path)
{
    QFile file(m_path);
    if (!file.exists())
        return -1;
    if (!file.open(QIODevice::ReadWrite))
        fail(file);
    // A file whose last line has no line end gets one first.
    QByteArray bytes = path.toUtf8() + LineEnd;
    if (file.size() > 0) {
        file.seek(file.size() - 1);
        char last = 0;
        if (file.getChar(&last) && last != '\n')
            bytes.prepend(LineEnd);
    }
    file.seek(file.size());
    if (file.write(bytes) != bytes.size())
        fail(file);
    return 0;
}

template <typename Keep> bool ProjectFile::rewrite(Keep keep)
{
    if (!QFileInfo::exists(m_path))
        return false;
    QStringList kept;
    for (const QString& line : readLines()) {
        if (line == header() || keep(line))
            kept.append(line);
    }
    writeLines(kept);
    return true;
}

bool ProjectFile::removeProjectFile(const QString& fileName)
{
    return rewrite([&](const QString& line) { return fileNamePart(line) != fileName; });
}

bool ProjectFile::removeProjectPath(const QString& path)
{
    return rewrite([&](const QString& line) { return line != path; });
}

bool ProjectFile::deleteProjectFile()
{
    QFile file(m_path);
    if (!file.exists())
        return false;
    if (!file.remove())
        fail(file);
    return true;
}

QStringList ProjectFile::projectFiles() const
{
    if (!QFileInfo::exists(m_path))
        return {};
    QStringList files;
    for (const QString& line : readLines()) {
        // A line holding "[" is a section line ("[FILES]", "[OTHER]"), no entry; a full path
        // whose folder or name holds one stays the file the user added. An empty line is an
        // entry like any other.
        if (!line.contains(QLatin1Char('[')) || line.startsWith(QLatin1Char('/')))
            files.append(line);
    }
    return files;
}

} // namespace calvenor::session
