#include "admin/StorageSizes.h"

#include <QLocale>

namespace calvenor::admin {

qint64 wholeKilobytes(const QString& bytes)
{
    bool ok = false;
    const qint64 value = bytes.trimmed().toLongLong(&ok);
    return ok && value > 0 ? value / 1024 : 0;
}

QString kilobyteText(qint64 kb)
{
    return QString::number(kb) + QStringLiteral(" KB");
}

QString percentText(qint64 part, qint64 total)
{
    const double percent = total > 0 ? 100.0 * double(part) / double(total) : 0.0;
    return QLocale::c().toString(percent, 'f', 1) + QStringLiteral(" %");
}

} // namespace calvenor::admin
