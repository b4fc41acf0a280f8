#pragma once

#include <QString>
#include <QStringList>

namespace calvenor::session {

// A project file (".myprj"): the line "[FILES]", then the full path of one file a line, in the
// order of adding, every line ended by CR LF. Rewrites go through a temporary file beside the
// project file that then takes its name, so a failure leaves the old file as it was.
// Input and output failures throw calvenor::Error. GUI thread only.
class ProjectFile
{
public:
    void setProjectFileName(const QString& path) { m_path = path; }
    const QString& projectFileName() const { return m_path; }

    // -1 when the file exists already (nothing written); else creates it with the single line
    // "[FILES]" and returns 0.
    int createProjectFile();
    // Appends path as a new line and returns 0 when the project file exists; else -1.
    int addProjectFile(const QString& path);
    // Removes every line whose file name (after the last folder separator) is fileName, exactly;
    // false when the project file does not exist.
    bool removeProjectFile(const QString& fileName);
    // Removes every line that is exactly path; false when the project file does not exist.
    bool removeProjectPath(const QString& path);
    // Deletes the project file; false when it did not exist.
    bool deleteProjectFile();
    // The file entries: every line after the header, an empty one included, but lines holding
    // "[" that are no full paths (section lines such as "[OTHER]"). Empty when the project file
    // does not exist.
    QStringList projectFiles() const;

    static QString header() { return QStringLiteral("[FILES]"); }

private:
    QStringList readLines() const;
    void writeLines(const QStringList& lines) const;
    template <typename Keep> bool rewrite(Keep keep);

    QString m_path;
};

} // namespace calvenor::session
