/*
 * Holds the export messages by number and fills in their placeholders. The table is read once,
 * when instance() is first called. exportText() gets its pattern through the same lookup, so a
 * hook also changes messages built with arguments. An id that neither hook nor table knows gives
 * an empty text.
 */
#include "export/ExportTexts.h"

#include "platform/TextTable.h"

#include <QFile>

namespace calvenor::exporter {

ExportTexts::ExportTexts()
{
    // The string table ":/export/strings.json": ids 34000-34509 are the family's own, 35000 and
    // on texts of this port; placeholders %s and %d are filled in order.
    const TextTable& table = TextTable::forSubsystem(QStringLiteral("export"));
    for (const QString& id : table.ids()) {
        bool ok = false;
        const int number = id.toInt(&ok);
        if (ok)
            m_texts.insert(number, table.text(id));
    }
}

ExportTexts& ExportTexts::instance()
{
    static ExportTexts locale;
    return locale;
}

QString ExportTexts::text(int id) const
{
    if (m_hook) {
        const QString t = m_hook(id);
        if (!t.isEmpty())
            return t;
    }
    return m_texts.value(id);
}

QString loadExportString(int id)
{
    return ExportTexts::instance().text(id);
}

QString exportText(int id, const QStringList& args)
{
    const QString pattern = loadExportString(id);
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() &&
            (pattern[i + 1] == QLatin1Char('s') || pattern[i + 1] == QLatin1Char('d'))) {
            // A placeholder without an argument vanishes: "%s: %d" with only "a" gives "a: ".
            // Inserted arguments are not scanned again, so a "%s" inside one stays.
            if (next < args.size())
                out += args[next];
            ++next;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace calvenor::exporter
