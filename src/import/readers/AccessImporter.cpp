/*
 * Feeds the import with the records of an Access table or query, reading one row ahead of the base
 * class. Opening the source resolves each row column to a source field index once, then loads the
 * first row; from there hasMoreRows just reports whether the last fetch succeeded, fillRow
 * converts the loaded row and nextRow replaces it. The listing methods open a database of their
 * own and leave the running import's state alone.
 */
#include "import/readers/AccessImporter.h"

#include "import/readers/AccessDatabase.h"
#include "import/ImportConstants.h"
#include "import/ImportConversions.h"

namespace calvenor::importer {

AccessImporter::AccessImporter(QObject* parent) : Importer(parent) {}

// Defined here because the header only declares AccessDatabase, and unique_ptr needs the complete
// type to delete it.
AccessImporter::~AccessImporter() = default;

QStringList AccessImporter::listTables(const std::function<bool()>& stop) const
{
    const AccessDatabase db(fileName(), m_password, stop);
    QStringList names;
    for (const AccessDatabase::Object& o : db.objects())
        names.append(o.name);
    return names;
}

// Shared by listFields and openSource, so the fields offered for mapping come from the same rows
// the import reads.
void AccessImporter::openRows(AccessDatabase& db) const
{
    if (m_sourceType == SourceType::Sql)
        db.openQuery(m_sql.join(QLatin1Char('\n')));
    else
        db.openTable(m_tableName);
}

QStringList AccessImporter::listFields(const std::function<bool()>& stop) const
{
    AccessDatabase db(fileName(), m_password, stop);
    openRows(db);
    return db.columnNames();
}

void AccessImporter::openSource()
{
    m_db = std::make_unique<AccessDatabase>(fileName(), m_password);
    openRows(*m_db);
    m_toSkip = qMax(0, skipFirstRows());
    m_sources.clear();
    ImportRow& row = importRow();
    for (int i = 0; i < row.count(); ++i) {
        int source = -1;
        // The first map line that names the column wins. A column without one still appends -1,
        // which keeps m_sources in step with the row's indexes.
        for (const QString& line : map()) {
            if (mapName(line).trimmed().compare(row[i].name, Qt::CaseInsensitive) == 0) {
                source = m_db->columnIndex(mapValue(line).trimmed());
                break;
            }
        }
        m_sources.append(source);
    }
    m_record = 0;
    fetch();
}

void AccessImporter::fetch()
{
    // Skipped rows are counted too: with two rows skipped, the first one imported is record 3 in
    // error messages.
    m_hasRow = m_db->fetch();
    if (m_hasRow)
        ++m_record;
}

bool AccessImporter::hasMoreRows()
{
    return m_hasRow;
}

bool AccessImporter::skipCurrentRow()
{
    return m_toSkip > 0;
}

void AccessImporter::fillRow()
{
    ImportRow& row = importRow();
    row.clearValues();
    const QList<AccessDatabase::Column>& columns = m_db->columns();
    bool refused = false;
    for (int i = 0; i < row.count() && i < m_sources.size(); ++i) {
        const int c = m_sources[i];
        if (c < 0)
            continue;
        if (m_db->isNull(c)) {
            row[i].isNull = true;
            continue;
        }
        switch (columns[c].kind) {
        case AccessDatabase::ColumnKind::Memo:
            row[i].value = m_db->text(c);
            break;
        case AccessDatabase::ColumnKind::DateTime: {
            const QDateTime dt = m_db->dateTime(c);
            if (!dt.isValid()) {
                // Never a date of our own making: the record is refused.
                row[i].value = m_db->text(c);
                // One error per record: the first unreadable date is reported, later ones just
                // keep their text.
                if (!refused) {
                    const QString reason = importText(ids::AccessDateUnreadable,
                                                      {row[i].value, columns[c].name, row[i].name});
                    setRowError(importText(ids::RecordError, {QString::number(m_record), reason}));
                    refused = true;
                }
                break;
            }
            row[i].value.clear();
            appendIsoDateTime(row[i].value, dt.date(), dt.time(), ValueKind::DateTime);
            row[i].kind = ValueKind::DateTime;
            break;
        }
        case AccessDatabase::ColumnKind::Boolean:
        case AccessDatabase::ColumnKind::Number: {
            row[i].value = trimControls(m_db->text(c));
            // Numbers are read once, where they are written.
            row[i].kind = columns[c].kind == AccessDatabase::ColumnKind::Boolean
                              ? ValueKind::Boolean
                              : ValueKind::Number;
            break;
        }
        case AccessDatabase::ColumnKind::Plain:
            row[i].value = trimControls(m_db->text(c));
            break;
        }
    }
    for (int i = 0; i < row.count(); ++i)
        applyFieldFormat(row[i]);
}

void AccessImporter::nextRow()
{
    if (m_toSkip > 0)
        --m_toSkip;
    fetch();
}

void AccessImporter::closeSource()
{
    // The commit may throw. The database is released on both paths, and the exception still
    // reaches the caller.
    try {
        commitOnClose();
    } catch (...) {
        m_db.reset();
        throw;
    }
    m_db.reset();
}

void AccessImporter::finishImport()
{
    // After closeSource the pointer is already empty and this does nothing; otherwise the database
    // is released here.
    m_db.reset();
    Importer::finishImport();
}

} // namespace calvenor::importer
