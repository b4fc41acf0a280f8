#pragma once

#include "import/Importer.h"

#include <functional>
#include <memory>

namespace calvenor::importer {

class AccessDatabase;

// Imports a table of a Microsoft Access database, or the result of a query written by the user
// (see AccessDatabase). Map values are source field names, found ignoring case; a name that
// names no field leaves its column empty; a NULL field arrives as NULL, a zero-length text as
// the empty text. Memo values are taken as they are, other values trimmed; date-times are
// typed values, and one outside the years Access keeps refuses its record. The first
// skipFirstRows() rows of the result are skipped.
class AccessImporter : public Importer
{
    Q_OBJECT
public:
    enum class SourceType
    {
        Table,
        Sql
    };

    explicit AccessImporter(QObject* parent = nullptr);
    ~AccessImporter() override;

    SourceType sourceType() const { return m_sourceType; }
    void setSourceType(SourceType t) { m_sourceType = t; }
    QString tableName() const { return m_tableName; }
    void setTableName(const QString& name) { m_tableName = name; }
    const QStringList& sql() const { return m_sql; }
    void setSql(const QStringList& lines) { m_sql = lines; }
    QString password() const { return m_password; }
    void setPassword(const QString& password) { m_password = password; }

    // The database's tables and saved queries, and the fields of the table or query set. `stop`
    // is asked while the reader is waited for (see AccessDatabase).
    QStringList listTables(const std::function<bool()>& stop = {}) const;
    QStringList listFields(const std::function<bool()>& stop = {}) const;

protected:
    void openSource() override;
    bool hasMoreRows() override;
    bool skipCurrentRow() override;
    void fillRow() override;
    void nextRow() override;
    void closeSource() override;
    void finishImport() override;

private:
    void openRows(AccessDatabase& db) const;
    void fetch();

    SourceType m_sourceType = SourceType::Table;
    QString m_tableName;
    QStringList m_sql;
    QString m_password;

    std::unique_ptr<AccessDatabase> m_db;
    QList<int> m_sources; // per row column: the source field, -1 none
    bool m_hasRow = false;
    int m_record = 0; // the record read last, from 1
    int m_toSkip = 0;
};

} // namespace calvenor::importer
