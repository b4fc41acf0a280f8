#include "export/ExportTexts.h"

#include <QFile>

namespace calvenor::exporter {

ExportTexts::ExportTexts()
{
    QFile file(QStringLiteral(":/export/strings.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        const qsizetype tab = line.indexOf('\t');
        if (line.startsWith('#') || tab <= 0)
            continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (ok)
            m_texts.insert(id, QString::fromUtf8(line.mid(tab + 1)));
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

QString LoadExportString(int id)
{
    return ExportTexts::instance().text(id);
}

QString exportText(int id, const QStringList& args)
{
    const QString pattern = LoadExportString(id);
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size()
            && (pattern[i + 1] == QLatin1Char('s') || pattern[i + 1] == QLatin1Char('d'))) {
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
