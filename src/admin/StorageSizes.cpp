#include "admin/StorageSizes.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"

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

TableStatus readTableStatus(db::Connection& connection, const QString& databaseName)
{
    db::Query query(&connection);
    query.setMacroCheck(false);
    query.setFetchAll(true);
    // Beside whatever an SQL editor still streams on the connection.
    query.setStreamOnReader(true);
    query.setSql(QStringLiteral("SHOW TABLE STATUS") +
                 (databaseName.isEmpty()
                      ? QString()
                      : QStringLiteral(" FROM ") + db::quoteIdentifier(databaseName)));
    TableStatus status;
    try {
        query.open();
    } catch (const Error&) {
        return status;
    }
    // Columns by name once, not per cell.
    const int name = query.fieldIndex(u"Name");
    const int engine = query.fieldIndex(u"Engine");
    const int rows = query.fieldIndex(u"Rows");
    const int data = query.fieldIndex(u"Data_length");
    const int index = query.fieldIndex(u"Index_length");
    const int created = query.fieldIndex(u"Create_time");
    const int updated = query.fieldIndex(u"Update_time");
    const int comment = query.fieldIndex(u"Comment");
    const auto cell = [&query](int row, int col) {
        return col >= 0 ? query.text(row, col) : QString();
    };
    const int count = query.rowCount();
    status.tables.reserve(count);
    for (int r = 0; r < count; ++r) {
        TableStatusLine line;
        line.name = cell(r, name);
        line.engine = cell(r, engine);
        line.rows = cell(r, rows).toLongLong();
        line.dataKb = wholeKilobytes(cell(r, data));
        line.indexKb = wholeKilobytes(cell(r, index));
        line.created = cell(r, created);
        line.updated = cell(r, updated);
        line.comment = cell(r, comment);
        status.rows += line.rows;
        status.dataKb += line.dataKb;
        status.indexKb += line.indexKb;
        status.tables.append(std::move(line));
    }
    return status;
}

} // namespace calvenor::admin
