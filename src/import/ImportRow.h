#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace calvenor::importer {

// What a value read from a typed source (a workbook cell, a dBASE field, an Access column) is.
// Such a value is carried as a text that reads the same in every locale: numbers with "." as the
// point, dates as yyyy-MM-dd, times as hh:mm:ss[.zzz], date-times as both with a blank between.
// A destination column of the value's own type takes it as it is, without the import's text
// formats, which are for text sources (Text).
enum class ValueKind : quint8
{
    Text,
    Number,
    Boolean,
    Date,
    Time,
    DateTime
};

// One column of the row being imported: the destination column it writes and its text value.
struct ImportColumn
{
    QString name; // trimmed
    QString value;
    ValueKind kind = ValueKind::Text;
    int columnIndex = -1; // destination column, -1 until set
    int formatIndex = -1; // the field format that applies to it, -1 none (set per run)
    // The source holds NULL here (a reader that can tell NULL from the empty text says so);
    // a value given to the column clears it.
    bool isNull = false;
};

// The row being imported: its columns in map order, then those fed by field formats alone, and
// the map names each with its map line (NameIndex).
class ImportRow
{
public:
    ImportColumn& addColumn(const QString& name);
    int count() const { return int(m_columns.size()); }
    ImportColumn& operator[](int i) { return m_columns[i]; }
    const ImportColumn& operator[](int i) const { return m_columns[i]; }
    // The first column named `name`, ignoring case; null when none.
    ImportColumn* columnByName(const QString& name);
    const ImportColumn* columnByName(const QString& name) const;

    // NameIndex: map names with their map line, looked up ignoring case.
    void addName(const QString& name, int mapIndex);
    int mapIndexOf(const QString& name) const;

    // Stores the value in the column of the map line of `name`, trimmed of surrounding blanks
    // and control characters unless raw; an unknown name does nothing.
    void setValue(const QString& name, const QString& value, bool raw = false);
    // The same for the column of map line `mapIndex`.
    void setValueAt(int mapIndex, const QString& value, bool raw = false);
    void clearValues();
    void clear();

    // Every value in column order (to keep a row and put it back later).
    QStringList values() const;
    void setValues(const QStringList& values);

private:
    QList<ImportColumn> m_columns;
    QHash<QString, int> m_nameIndex; // lower-case name -> map index
};

} // namespace calvenor::importer
