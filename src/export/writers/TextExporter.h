#pragma once

#include "db/Field.h"
#include "export/FormattedExporter.h"

namespace calvenor::db {
struct Field;
}

namespace calvenor::exporter {

enum class TextFormat
{
    Txt,
    Csv,
    Dif,
    Sylk
};

// Plain text: fixed-width columns (TXT), separated values (CSV), Data Interchange format (DIF)
// or symbolic link format (SYLK). All four write formatted values; DIF and SYLK write numbers
// without grouping and with "." as the decimal point.
class TextExporter : public FormattedExporter
{
    Q_OBJECT
public:
    explicit TextExporter(QObject* parent = nullptr);

    TextFormat exportType() const { return m_exportType; }
    // Switching to TXT turns AutoCalcColWidth on.
    void setExportType(TextFormat type);
    QChar csvComma() const { return m_csvComma; }
    void setCSVComma(QChar c) { m_csvComma = c; }
    QChar csvQuote() const { return m_csvQuote; }
    void setCSVQuote(QChar c) { m_csvQuote = c; }
    bool csvQuoteStrings() const { return m_csvQuoteStrings; }
    void setCSVQuoteStrings(bool v) { m_csvQuoteStrings = v; }
    int txtSpacing() const { return m_txtSpacing; }
    void setTXTSpacing(int v) { m_txtSpacing = v; }

    void saveSettings(IniFile& ini) const override;
    void loadSettings(const IniFile& ini) override;

protected:
    void startExport() override;
    void exportCaptions() override;
    void exportRow() override;
    void finishExport() override;
    void fetchRow() override;
    bool exportsCells() const override { return m_csvFromCells; }
    void exportCells(const db::RowCells& cells) override;

private:
    // How a CSV column's value goes from the server's bytes into the file.
    enum class CsvRoute
    {
        Text,      // made as text first, like a row of text values
        Bytes,     // the UTF-8 bytes as they are (quotes doubled), when well-formed
        Formatted, // the number, date or time formatted from the bytes
        Shortest,  // a number without a format: its shortest exact text
        Verbatim,  // an integer, date or time whose format leaves the server's text as it is
    };
    void startCsvBytes();
    // The column's values are written as the server's text of a field of `type`.
    bool keepsServerText(const ExportColumn& column, db::FieldType type) const;
    // The text is an integer as the server writes one (no sign but '-', no leading zero).
    static bool isPlainInteger(QByteArrayView bytes);
    // One CSV line from a record's cells (a db::Row or db::RowCells; null: no current record).
    template <class Cells> void exportCsvRowFromBytes(const Cells* row);
    // Column `i` read and made as text, as a row of text values has it.
    QString csvText(int i);
    // Column `i` made as text from its cell `bytes` (null: a null value), as csvText() makes it
    // from the source's current record.
    QString csvTextOfCell(int i, const QByteArrayView* bytes);
    // `bytes` between quotes (doubled inside) when the writer quotes, at `out` (room for
    // 2 * size + 2); returns the end.
    char* writeQuotedBytes(char* out, QByteArrayView bytes) const;

    void patchTuples();
    QString cell(const QString& text, const ExportColumn& column) const;
    // One caption or value of the line (rowNo: the SYLK row).
    void appendCell(const QString& text, const ExportColumn& column, int col, int rowNo,
                    bool caption);
    void beginLine();
    void endLine();
    void startText();
    void exportCsvRow();
    // Value `i` of the row (read already) into the line, with its separator.
    void appendCsvCell(int i);
    void exportDifRow();
    // One DIF value: a text, or a number with its value indicator.
    void difCell(const QString& text, bool isText);
    int countRecords();

    TextFormat m_exportType = TextFormat::Txt;
    QChar m_csvComma;
    QChar m_csvQuote = QLatin1Char('"');
    bool m_csvQuoteStrings = true;
    int m_txtSpacing = 1;
    int m_tuples = 0;      // the record count written into the DIF head
    int m_dataRows = 0;    // DIF data rows written
    qint64 m_tuplesAt = 0; // where the DIF head's count stands in the file
    QString m_line;        // reused between rows
    QList<bool> m_direct;  // per column: formatted straight into the CSV line
    QString m_nullText;
    // CSV rows carried from the server's bytes (no handler sees the values).
    bool m_csvFromBytes = false;
    QList<CsvRoute> m_csvRoutes;
    QList<int> m_csvCells;
    QList<const db::Field*> m_csvFields;
    // The records may come as the server's cells alone (Exporter::exportCells): every column's
    // text can be made from its bytes.
    bool m_csvFromCells = false;
    QByteArray m_commaBytes, m_quoteBytes, m_nullBytes, m_pointBytes;
    QString m_raw, m_formatted; // reused between cells
};

} // namespace calvenor::exporter
