#pragma once

#include "export/ExportSource.h"

#include <QList>
#include <QVariant>

#include <functional>

namespace calvenor::exporter {

class CallbackColumns;

// One column of a custom row source.
class CallbackColumn
{
public:
    const QString& columnName() const { return m_columnName; }
    // Ignored when empty, unchanged, or used by another column of the collection (any case).
    void setColumnName(const QString& name);
    ColumnType columnType() const { return m_columnType; }
    void setColumnType(ColumnType type) { m_columnType = type; }
    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    int width() const { return m_width; }
    void setWidth(int width) { m_width = width; }
    int size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    int index() const;

private:
    friend class CallbackColumns;
    CallbackColumns* m_owner = nullptr;
    QString m_columnName;
    ColumnType m_columnType = ColumnType::String;
    QString m_caption;
    int m_width = 15;
    int m_size = 15;
};

class CallbackColumns
{
public:
    CallbackColumns() = default;
    CallbackColumns(const CallbackColumns& other) { assign(other); }
    CallbackColumns& operator=(const CallbackColumns& other)
    {
        assign(other);
        return *this;
    }
    ~CallbackColumns();

    // A new column named "Column%d" with the smallest free number, captioned so.
    CallbackColumn& add();
    int count() const { return int(m_items.size()); }
    CallbackColumn& operator[](int i) { return *m_items[i]; }
    const CallbackColumn& operator[](int i) const { return *m_items[i]; }
    // Index of the column named `name` (any case), or -1.
    int indexOf(const QString& name) const;
    void clear();
    void assign(const CallbackColumns& other);

private:
    friend class CallbackColumn;
    QList<CallbackColumn*> m_items;
};

// A row source fed by the application's handlers: OnGetNextRecord tells when the rows end,
// OnGetColumnValue gives each value. Record 1 is exported before the handler is first asked.
class CallbackSource : public ExportSource
{
    Q_OBJECT
public:
    using GetNextRecordEvent = std::function<void(CallbackSource&, int recNo, bool& eof)>;
    using GetColumnValueEvent = std::function<void(CallbackSource&, int recNo,
                                                   const CallbackColumn& column, QVariant& value)>;

    explicit CallbackSource(QObject* parent = nullptr);

    CallbackColumns& columns() { return m_columns; }
    const CallbackColumns& columns() const { return m_columns; }
    void setColumns(const CallbackColumns& columns) { m_columns.assign(columns); }
    void setOnGetNextRecord(GetNextRecordEvent handler) { m_onGetNextRecord = std::move(handler); }
    void setOnGetColumnValue(GetColumnValueEvent handler)
    {
        m_onGetColumnValue = std::move(handler);
    }
    int recNo() const { return m_recNo; }

    // Always counts as empty: with ExportEmpty off it is never exported.
    bool isEmpty() const override { return true; }
    void savePosition() override { m_saved = m_recNo; }
    void restorePosition() override;
    void first() override;
    void next() override;
    bool atEnd(int skipCount, int exportCount, int counter) const override;
    QString valueText(int column, int recordNo) const override;
    bool invariantText() const override { return true; }

    int columnCount() const override { return m_columns.count(); }
    int findColumn(const QString& name, bool onlyVisible) const override;
    SourceColumn describeColumn(int index, int captionRow) const override;

private:
    CallbackColumns m_columns;
    GetNextRecordEvent m_onGetNextRecord;
    GetColumnValueEvent m_onGetColumnValue;
    int m_recNo = 1;
    bool m_eof = false;
    int m_saved = 1;
};

// A value of a custom source as text: numbers and dates in the C form.
QString variantText(const QVariant& value);

} // namespace calvenor::exporter
