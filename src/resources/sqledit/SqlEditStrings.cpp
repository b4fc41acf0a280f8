/*
 * Turns a text id into its key and the key into a text from a JSON object in the resources, loaded
 * once at the first lookup.
 */
#include "resources/sqledit/SqlEditStrings.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace calvenor::sqledit {

namespace {

constexpr std::array Keys = {
    "UnknownSymbol", "MacroNotFound",    "RecordUnknown",   "RecordPosition",
    "RecordsForTable", "VariableNotFound", "HistoryNotSaved",
};
// HistoryNotSaved has to stay the last id, because its number plus one is taken as the table's
// length.
static_assert(Keys.size() == size_t(TextId::HistoryNotSaved) + 1);

QHash<QString, QString> loadTable()
{
    QHash<QString, QString> out;
    QFile file(QStringLiteral(":/sqledit/strings.json"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = root.begin(); it != root.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

} // namespace

QString textKey(TextId id)
{
    return QString::fromLatin1(Keys[size_t(id)]);
}

QString text(TextId id)
{
    static const QHash<QString, QString> table = loadTable();
    const QString key = textKey(id);
    // Without an entry the key itself is shown, for example "MacroNotFound".
    return table.value(key, key);
}

} // namespace calvenor::sqledit
