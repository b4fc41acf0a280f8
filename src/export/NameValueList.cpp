/*
 * Treats a string list as name=value entries. One lookup finds the first line with a given name,
 * and reading, testing and setting all build on it.
 */
#include "export/NameValueList.h"

namespace calvenor::exporter {

namespace {

// Only the text before the first '=' is the name, so a line without '=' never matches. Gives -1
// when no line has the name.
qsizetype indexOfName(const QStringList& lines, const QString& name)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QStringView key = eq < 0 ? QStringView(line) : QStringView(line).left(eq);
        if (eq >= 0 && key.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QString listValue(const QStringList& lines, const QString& name)
{
    const qsizetype i = indexOfName(lines, name);
    if (i < 0)
        return {};
    // Later equals signs belong to the value: "a=b=c" gives "b=c".
    return lines[i].mid(lines[i].indexOf(QLatin1Char('=')) + 1);
}

bool listHasName(const QStringList& lines, const QString& name)
{
    return indexOfName(lines, name) >= 0;
}

void setListValue(QStringList& lines, const QString& name, const QString& value)
{
    const qsizetype i = indexOfName(lines, name);
    if (value.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i >= 0)
        lines[i] = line;
    else
        lines.append(line);
}

} // namespace calvenor::exporter
