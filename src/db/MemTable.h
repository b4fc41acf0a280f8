#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace calvenor::db {

// An in-memory table with typed fields and a current row, saved to and loaded from a file as a
// whole (the SQL and parameter histories). Rows keep their order; sort() reorders them, a filter
// hides rows from the visible set without removing them.
class MemTable : public QObject
{
    Q_OBJECT
public:
    enum class Type
    {
        String,
        Memo,
        Integer,
        Float,
        Boolean,
        DateTime
    };
    struct FieldDef
    {
        QString name;
        Type type = Type::String;
        int size = 0; // String fields are cut to this many characters (0: no limit)
    };

    explicit MemTable(QObject* parent = nullptr) : QObject(parent) {}

    void setFields(const QList<FieldDef>& fields);
    const QList<FieldDef>& fields() const { return m_fields; }
    int fieldIndex(QStringView name) const; // ignoring case; -1 when absent

    // --- visible rows (after the filter) ---
    int rowCount() const { return int(m_visible.size()); }
    QVariant value(int row, int col) const;
    QVariant value(int row, QStringView name) const;

    // --- current row ---
    int recNo() const { return m_current; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void next();
    void prior();
    void last();
    bool moveTo(int row);
    QVariant value(QStringView name) const { return value(m_current, name); }

    // --- changes ---
    // Appends a row at the end and makes it current; setValue fills it.
    void append(const QVariantList& values = {});
    void setValue(int row, int col, const QVariant& value);
    void setValue(int row, QStringView name, const QVariant& value);
    // Deletes the current row; the next row (or the new last) becomes current.
    void remove();
    void removeRow(int row);
    void clear();

    // Sorts all rows by one field (stable).
    void sort(QStringView field, Qt::SortOrder order = Qt::AscendingOrder);
    // Shows only rows whose field contains text, ignoring case; empty text shows every row.
    void setTextFilter(QStringView field, const QString& text);
    void setFilter(std::function<bool(const QVariantList&)> accept);

    // Saves every row (filtered ones too) atomically, readable by the owner alone.
    void save(const QString& path) const;
    // Replaces the rows with the file's; the fields must match by name. Throws calvenor::Error on
    // a missing or malformed file.
    void load(const QString& path);

signals:
    void changed();
    void currentRowChanged(int row);

private:
    QVariant coerce(int col, const QVariant& value) const;
    void refilter();
    void setCurrent(int row);

    QList<FieldDef> m_fields;
    QList<QVariantList> m_rows;
    QList<int> m_visible; // indexes into m_rows
    std::function<bool(const QVariantList&)> m_filter;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace calvenor::db
