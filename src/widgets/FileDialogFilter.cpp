/*
 * Turns bar-separated pairs of label and patterns into the filter text that Qt's file dialogs
 * take.
 */
#include "widgets/FileDialogFilter.h"

#include <QStringList>

namespace calvenor::widgets {

QString fileDialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Steps by pairs; a last label without patterns is dropped, so "A|*.a|B" gives "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        // Cuts the label's own pattern list, since the patterns are appended again below.
        const QString label = parts.at(i).section(QLatin1Char('('), 0, 0).trimmed();
        filters.append(label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace calvenor::widgets
