#pragma once

#include "export/FileExporter.h"
#include "platform/Error.h"

class QTemporaryFile;

namespace calvenor::exporter {

class ExportFile;

// Field names of at most ten characters for one run: a longer name is cut to ten; a cut name
// met before (any case) gets "~1", "~2", ... in its last places.
class ShortFieldNameGenerator
{
public:
    QString shortName(const QString& name);

private:
    QHash<QString, int> m_repeats; // lower-case cut name -> earlier repeats
};

// A dBASE III table; BLOB and memo columns go to a memo file (".dbt") in 512-byte blocks.
// Numbers are written in the C form whatever the locale; NULL numbers are blanks. Text is
// written in Windows-1252, the code page the header declares; a value with a character that
// code page lacks ends the run with an error naming field and record, and so does a BLOB that
// holds the memo end mark.
//
// No value is cut or rounded: the records go to a spool first and the fields take their final
// form at the end. A numeric field widens (width and decimals) to hold every value exactly; a
// column whose values need more than a numeric field holds (20 characters, 15 decimals), a date
// column with a time of day or a time column is written as a character field of the values'
// texts; a character field widens to its longest value, and a text longer than a character
// field holds (255) makes its column a memo column.
class DbfExporter : public FileExporter
{
    Q_OBJECT
public:
    explicit DbfExporter(QObject* parent = nullptr);
    ~DbfExporter() override;

    // name=width,decimals lines for float and currency columns.
    const QStringList& columnsPrecision() const { return m_columnsPrecision; }
    void setColumnsPrecision(const QStringList& v) { m_columnsPrecision = v; }
    int defaultFloatSize() const { return m_defaultFloatSize; }
    void setDefaultFloatSize(int v) { m_defaultFloatSize = v; }
    int defaultFloatDecimal() const { return m_defaultFloatDecimal; }
    void setDefaultFloatDecimal(int v) { m_defaultFloatDecimal = v; }
    QString nullValue() const { return formats().nullString(); }
    void setNullValue(const QString& v) { formats().setNullString(v); }

    void runExport() override;
    void saveSettings(IniFile& ini) const override;
    void loadSettings(const IniFile& ini) override;

    // The memo file of a table file: the same name with the extension ".dbt".
    static QString memoFileName(const QString& fileName);

protected:
    void startExport() override;
    void exportRow() override;
    void finishExport() override;

private:
    struct FieldDef
    {
        char type = 'C';
        int width = 0;
        int decimals = 0;
    };
    // What the values of a field need, gathered while the rows are spooled.
    struct FieldNeeds
    {
        int longest = 0;        // bytes of the longest spooled text
        int intChars = 0;       // numbers: characters before the point, the sign included
        int decimals = 0;       // numbers: digits after the point
        bool numeric = true;    // numbers: every value has a plain form a numeric field holds
        bool timeOfDay = false; // dates: a value with a time of day
    };
    FieldDef fieldOf(const ExportColumn& column) const;
    // The text a value is spooled as (empty: a blank field); notes what it needs.
    QByteArray spooledText(int entry, const FieldDef& def, FieldNeeds& needs);
    // The final form of a field from what its values need.
    static FieldDef finalField(const FieldDef& def, const FieldNeeds& needs);
    // A spooled text in its final field.
    QByteArray fieldBytes(const QByteArray& text, const FieldDef& spooled, const FieldDef& def,
                          int column, quint32 record);
    int writeMemo(const QByteArray& data, int column, quint32 record);
    void openMemo();
    void writeTable();
    Error notInCodePage(int entry) const;

    QStringList m_columnsPrecision;
    int m_defaultFloatSize = 15;
    int m_defaultFloatDecimal = 4;

    QList<FieldDef> m_fields; // as the rows are spooled
    QList<FieldNeeds> m_needs;
    std::unique_ptr<QTemporaryFile> m_spool;
    QByteArray m_spoolBuffer;
    std::unique_ptr<ExportFile> m_memo;
    QString m_memoPath;
    quint32 m_nextBlock = 1;
    quint32 m_records = 0;
};

} // namespace calvenor::exporter
