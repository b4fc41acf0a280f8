/*
 * Loads JSON string tables and shares one per subsystem: forSubsystem builds the resource path,
 * has fromFile read it on the first request and keeps the result in a process-wide map.
 */
#include "platform/TextTable.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>
#include <mutex>

namespace calvenor {

TextTable TextTable::fromFile(const QString& path)
{
    TextTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    table.m_texts.reserve(root.size());
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.value().isString())
            table.m_texts.insert(it.key(), it.value().toString());
    }
    return table;
}

const TextTable& TextTable::forSubsystem(const QString& subsystem)
{
    static std::mutex mutex;
    // Tables are never removed, so references handed out stay valid.
    static std::map<QString, std::unique_ptr<TextTable>> tables;
    // Held during the file read too, so two threads asking for the same new subsystem cannot both
    // load it.
    std::lock_guard lock(mutex);
    auto& slot = tables[subsystem];
    // A missing file still fills the slot, with an empty table, so the read is not tried again.
    if (!slot) {
        slot = std::make_unique<TextTable>(
            fromFile(QStringLiteral(":/") + subsystem + QStringLiteral("/strings.json")));
    }
    return *slot;
}

} // namespace calvenor
