#pragma once

#include "export/FileExporter.h"
#include "platform/Error.h"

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
// written in Windows-1252, the code page the header declares, and cut by characters; a value
// with a character that code page lacks ends the run with an error naming field and record, and
// so does a BLOB that holds the memo end mark.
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
    FieldDef fieldOf(const ExportColumn& column) const;
    QByteArray fieldBytes(int entry, const FieldDef& def);
    int writeMemo(const QByteArray& data, int entry);
    Error notInCodePage(int entry) const;

    QStringList m_columnsPrecision;
    int m_defaultFloatSize = 15;
    int m_defaultFloatDecimal = 4;

    QList<FieldDef> m_fields;
    std::unique_ptr<ExportFile> m_memo;
    QString m_memoPath;
    quint32 m_nextBlock = 1;
    quint32 m_records = 0;
};

} // namespace calvenor::exporter
