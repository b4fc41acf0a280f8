#pragma once

#include "export/ExportTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace calvenor::db {
enum class FieldType;
struct Field;
class Row;
struct RowCells;
} // namespace calvenor::db

namespace calvenor::exporter {

// What a source tells about one of its columns before the exporter applies its own settings
// (captions, widths, formats, alignments).
struct SourceColumn
{
    QString name;
    ColumnType colType = ColumnType::String;
    // List views and string grids: under AutoCalcStrType the type is guessed from this text
    // (nullopt: the list has no item, and the type stays ColumnType::Integer).
    bool guessType = false;
    std::optional<QString> sampleText;
    QString caption;
    int width = 0;
    // The CREATE TABLE type from the field; empty: derived from the column type.
    QString sqlType;
    // Field or custom column size; list views and string grids take ColumnsLength instead.
    int size = 255;
    bool lengthFromSettings = false;
    bool isBlob = false;
    bool isMemo = false;
    // Values are bytes (binary strings and BLOBs), shown as Latin-1 text.
    bool isBinary = false;
    bool isVisible = true;
};

// One place rows come from, walked the same way whatever it is: a data set, a list view, a
// data grid, a string grid or a custom row source. The exporter drives it on the thread that
// owns it. Sources that live in widgets come from the export_ui library.
class ExportSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A grid also needs its data set; the others are assigned when they exist.
    virtual bool isAssigned() const { return true; }
    virtual bool isActive() const { return true; }
    virtual bool isEmpty() const = 0;
    // Number of rows when the source knows it up front (list views); -1 otherwise.
    virtual int itemCount() const { return -1; }

    virtual void savePosition() {}
    virtual void restorePosition() {}
    virtual void releasePosition() {}
    virtual void first() = 0;
    virtual void next() = 0;
    // End test with the skip count S, the export count E and the exporter's record counter k.
    virtual bool atEnd(int skipCount, int exportCount, int counter) const = 0;

    // The value of source column `column` on the current record, unformatted. `recordNo` is the
    // exporter's skip count plus its record counter (list views read their items by it).
    virtual QString valueText(int column, int recordNo) const = 0;
    virtual bool isNull(int column) const { return false; }
    // valueText and isNull in one call; returns whether the value is NULL.
    virtual bool readValue(int column, int recordNo, QString& text) const
    {
        text = valueText(column, recordNo);
        return isNull(column);
    }
    // The value as the server gives it, for writers that restore values on a server (a Boolean
    // field of a data set keeps its number); the same as readValue() for other sources.
    virtual bool readServerValue(int column, int recordNo, QString& text) const
    {
        return readValue(column, recordNo, text);
    }
    // Where source column `column`'s values sit in the rows as the server sent them: its field
    // and its cell in serverRow(). A null field: the source holds no server rows (lists, string
    // grids), and values come through readValue()/readServerValue() alone.
    struct ServerColumn
    {
        const db::Field* field = nullptr;
        int cell = -1;
    };
    virtual ServerColumn serverColumn(int column) const
    {
        Q_UNUSED(column)
        return {};
    }
    // The current record as the server sent it, null when there is none; valid until next().
    virtual const db::Row* serverRow() const { return nullptr; }
    // Sources that read a result forward once: hands every record from the current one on to
    // `visit` as the server sent it, without keeping or copying it (cells laid out as in
    // serverRow(), valid during the call), until `visit` returns false or the records end; the
    // source is then at its end. False, and nothing handed, when the source cannot (a list, the
    // kept rows of a source that walked back): its records then come one by one through next().
    virtual bool readForward(const std::function<bool(const db::RowCells&)>& visit)
    {
        Q_UNUSED(visit)
        return false;
    }
    // The bytes of a BLOB field (data sets and data grids); nullopt when the column is none.
    virtual std::optional<QByteArray> blobBytes(int column) const { return std::nullopt; }
    // True when values come in the C form ("1234.5", "2024-01-31"), false when they are the
    // user's locale text (list views, string grids).
    virtual bool invariantText() const { return false; }

    virtual void disableControls() {}
    virtual void enableControls() {}

    virtual int columnCount() const = 0;
    // The source index of an exported-fields line, or -1. A data set throws for a field it
    // does not have.
    virtual int findColumn(const QString& name, bool onlyVisible) const = 0;
    // Whether column `index` is exported when no fields are listed.
    virtual bool acceptsColumn(int index, bool allowBlobs, bool onlyVisible) const { return true; }
    virtual SourceColumn describeColumn(int index, int captionRow) const = 0;
};

// Field kind of the data-access layer to column type.
ColumnType colTypeOfField(db::FieldType type);
// Column type guessed from a text under AutoCalcStrType.
ColumnType colTypeOfText(const QString& text, const QString& booleanTrue,
                         const QString& booleanFalse, const QLocale& locale);
// CREATE TABLE type for a text column of `size` characters that the server accepts.
QString sqlTypeOfString(int size);

} // namespace calvenor::exporter
