/*
 * Looks up grid texts by key in the subsystem's string table and lists the keys in use.
 */
#include "sqledit/GridTexts.h"

#include "platform/TextTable.h"

namespace calvenor::sqledit {

QString gridText(const char* key, const char* fallback)
{
    // The table is looked up on the first call and the reference kept for later ones.
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("sqledit"));
    const QString text = table.text(QString::fromLatin1(key));
    // Tests for null, not for empty: an entry that is present but empty is returned and does not
    // bring in the fallback.
    return text.isNull() ? QString::fromUtf8(fallback) : text;
}

QStringList gridTextKeys()
{
    // Kept by hand: a new key passed to gridText must be added here too.
    return {QStringLiteral("grid.DeleteRows"), QStringLiteral("grid.InsertRows"),
            QStringLiteral("grid.CannotPaste"), QStringLiteral("grid.ValuesNotAssigned"),
            QStringLiteral("grid.CsvCaption"), QStringLiteral("grid.CsvFilter"),
            QStringLiteral("grid.BlobCaption"), QStringLiteral("grid.BlobFilter"),
            QStringLiteral("grid.MasterDetailCaption"), QStringLiteral("grid.NullPage"),
            QStringLiteral("grid.Loading"),
            // grid exports
            QStringLiteral("grid.ExcelFilter"), QStringLiteral("grid.HtmlFilter"),
            QStringLiteral("grid.XmlFilter"), QStringLiteral("grid.TextFilter"),
            QStringLiteral("grid.XlsTooLarge"), QStringLiteral("grid.XlsTextTooLong")};
}

} // namespace calvenor::sqledit
