#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace calvenor {

// A string table: texts looked up by id. Every subsystem keeps its texts in one Qt resource,
// ":/<subsystem>/strings.json", a JSON object whose members are "id": "text". Texts are kept
// exactly as written there: leading and trailing blanks, line breaks (\n, \r\n, \r) and
// placeholders (%1, %s, ...) that the caller fills in.
class TextTable
{
public:
    TextTable() = default;
    // Reads a table from a file or resource path; a missing or malformed file gives an empty
    // table, a member that is not a string is left out.
    static TextTable fromFile(const QString& path);
    // The table of a subsystem ("session", "sqledit", "admin", "export", "import", ...), read on
    // first use and kept for the life of the program. Safe to call from any thread.
    static const TextTable& forSubsystem(const QString& subsystem);

    bool contains(QStringView id) const { return m_texts.contains(id.toString()); }
    // The text of `id`; a null QString when the table lacks it, so callers choose the fallback.
    QString text(QStringView id) const { return m_texts.value(id.toString()); }
    QStringList ids() const { return m_texts.keys(); }
    qsizetype size() const { return m_texts.size(); }

private:
    QHash<QString, QString> m_texts;
};

} // namespace calvenor
