#pragma once

#include "export/SqlScriptExporterBase.h"

namespace calvenor::db {
struct Field;
}

namespace calvenor::exporter {

// An SQL script: an optional CREATE TABLE and one INSERT per record, with commits every N
// records and at the end. Names are back-quoted and text values are escaped (quotes and
// backslashes), so the script restores the rows on the server whatever they hold. Values are
// written in the server's own text, never through the display formats, and CREATE TABLE
// declares each column with the type of its field (sign, precision, length, character set).
class SqlExporter : public SqlScriptExporterBase
{
    Q_OBJECT
public:
    explicit SqlExporter(QObject* parent = nullptr);

    const QString& tableName() const { return m_tableName; }
    void setTableName(const QString& v) { m_tableName = v; }
    int commitRecCount() const { return m_commitRecCount; }
    void setCommitRecCount(int v) { m_commitRecCount = v; }
    bool commitAfterScript() const { return m_commitAfterScript; }
    void setCommitAfterScript(bool v) { m_commitAfterScript = v; }
    const QString& commitStatement() const { return m_commitStatement; }
    void setCommitStatement(const QString& v) { m_commitStatement = v; }
    bool createTable() const { return m_createTable; }
    void setCreateTable(bool v) { m_createTable = v; }
    QChar statementTerm() const { return m_statementTerm; }
    void setStatementTerm(QChar c) { m_statementTerm = c; }
    // The text written for NULL (Formats.NullString).
    QString nullValue() const { return formats().nullString(); }
    void setNullValue(const QString& v) { formats().setNullString(v); }
    // Kept with the settings; values are never formatted in a script.
    bool formatValues() const { return m_formatValues; }
    void setFormatValues(bool v) { m_formatValues = v; }

protected:
    void startExport() override;
    void exportRow() override;
    void finishExport() override;
    void valueText(const ExportCell& entry, QString& text) override;
    bool serverValues() const override { return true; }
    void fetchRow() override;
    bool exportsCells() const override { return m_fromBytes; }
    void exportCells(const db::RowCells& cells) override;

private:
    // How a column's value goes from the server's bytes into the script.
    enum class ByteRoute
    {
        Text,    // made as text first (valueText), then encoded
        Number,  // as sent when it is a number literal, else as text
        Integer, // as sent: the server sends an integer or decimal column's value as digits
        Literal, // a quoted literal of the UTF-8 bytes when they are well-formed, else as text
        Hex,     // X'..' of the bytes
    };
    ByteRoute routeOf(const ExportColumn& column, const ExportSource& source) const;
    // One INSERT from a record's cells (a db::Row or db::RowCells; null: no current record).
    template <class Cells> void exportRowFromBytes(const Cells* row);
    // The value `bytes` of column `i` made as text, the way a row of text values goes.
    QString valueAsText(int i, QByteArrayView bytes);

private:
    QString m_tableName;
    int m_commitRecCount = 0;
    bool m_commitAfterScript = false;
    QString m_commitStatement = QStringLiteral("COMMIT WORK;");
    bool m_createTable = false;
    QChar m_statementTerm = QLatin1Char(';');
    bool m_formatValues = false;
    QString m_columnList;
    QString m_insertHead;
    // The server's bytes go to the script directly (no handler sees the values).
    bool m_fromBytes = false;
    QList<ByteRoute> m_routes;
    QList<int> m_cells;
    QList<const db::Field*> m_fields;
    QByteArray m_headBytes, m_tailBytes, m_nullBytes, m_commitBytes;
};

} // namespace calvenor::exporter
