#pragma once

#include "db/MemTable.h"

#include <QLocale>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace calvenor::db {
class Connection;
}

namespace calvenor::sqledit {

// The parameter types of the Parameter Manager, in list order ("String" is preselected).
QStringList paramTypeNames();
QString defaultParamType();

// A macro value as an SQL literal of its type (type names compared exactly):
// "String", "Char", "Date", "DateTime", "Time": a string literal made by `connection`, the one
// that sends it (for its session's character set and sql_mode); "Integer": unchanged; "Float":
// the locale's decimal separator becomes "." and the number is written as a string literal. Any
// other type: unchanged.
QString formatParamValue(const QString& value, const QString& type, const QLocale& locale,
                         const db::Connection& connection);

// The parameter history: macro values the user chose to keep, newest last, at most MaxRows of
// them, in "params.vtd" in the store's folder. Fields "VarName" (30), "VarValue" (100, the value
// as typed) and "VarType" (30). File errors are thrown (calvenor::Error).
class ParameterHistory
{
public:
    static constexpr int MaxRows = 30;
    static constexpr int NameLength = 30;
    static constexpr int ValueLength = 100;
    static constexpr int TypeLength = 30;

    static QList<db::MemTable::FieldDef> fieldDefs();
    static QString fileNameOf(const QString& directory);

    // The folder of params.vtd; the program's data folder until set.
    void setDirectory(const QString& directory) { m_directory = directory; }
    const QString& directory() const { return m_directory; }
    QString fileName() const { return fileNameOf(m_directory); }
    void setTable(db::MemTable* table) { m_table = table; }
    db::MemTable* table() const { return m_table; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // When enabled: load, append (replacing the same name), trim, save.
    void addParam(const QString& name, const QString& value, const QString& type);
    // Reads the file into the table (creating it from the table first when there is none).
    void loadParams();
    void saveParams();
    // Deletes the first row whose "VarName", trimmed, equals name (case-sensitive).
    bool deleteParam(const QString& name);
    void appendParam(const QString& name, const QString& value, const QString& type);
    // Deletes the oldest rows until MaxRows remain.
    void trimParams();

    // "Use Old Param": the first row from fromRow down whose "VarName" equals name ignoring
    // case; -1 when there is none.
    int findParam(const QString& name, int fromRow = 0) const;
    // That row's value formatted by its stored type.
    QString storedValue(int row, const QLocale& locale, const db::Connection& connection) const;

private:
    db::MemTable& checkedTable() const;

    QString m_directory;
    QPointer<db::MemTable> m_table;
    bool m_enabled = true;
};

} // namespace calvenor::sqledit
