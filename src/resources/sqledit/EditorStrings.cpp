/*
 * Looks up editor texts by position in a JSON array held in the program's resources, read once at
 * the first request and kept from then on.
 */
#include "resources/sqledit/EditorStrings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <vector>

namespace calvenor::sqledit {

namespace {

// The table is an array in the order of EditorText.
std::vector<QString> loadTable()
{
    std::vector<QString> out;
    QFile file(QStringLiteral(":/sqledit/editor.json"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue& row : rows)
        out.push_back(row.toString());
    return out;
}

} // namespace

QString editorText(EditorText id)
{
    static const std::vector<QString> table = loadTable();
    const size_t index = size_t(id);
    // A short or unreadable table gives a null string here instead of an access past the end.
    return index < table.size() ? table[index] : QString();
}

} // namespace calvenor::sqledit
