#pragma once

#include <QList>
#include <QString>

namespace calvenor::db {

class TextCodec;

// What kind of value a column holds, in the terms the windows and the export and import
// components work with. The server's own type stays available in Field::serverType.
enum class FieldType
{
    Unknown,
    String,   // CHAR, VARCHAR, ENUM, SET
    Memo,     // TEXT family, JSON
    Bytes,    // BINARY, VARBINARY
    Blob,     // BLOB family, GEOMETRY
    Boolean,  // TINYINT(1) when the query maps it to Boolean
    SmallInt, // TINYINT, SMALLINT, YEAR
    Integer,  // MEDIUMINT, INT
    LargeInt, // BIGINT (unsigned BIGINT values come as quint64)
    Float,    // FLOAT, DOUBLE
    Decimal,  // DECIMAL: values are exact text
    Date,
    Time,
    DateTime,
    TimeStamp,
    Bit, // BIT(n): values come as quint64
};

// The server's column type codes that matter to callers (MYSQL_TYPE_* values).
enum class ServerType : int
{
    Decimal = 0,
    Tiny = 1,
    Short = 2,
    Long = 3,
    Float = 4,
    Double = 5,
    Null = 6,
    Timestamp = 7,
    LongLong = 8,
    Int24 = 9,
    Date = 10,
    Time = 11,
    DateTime = 12,
    Year = 13,
    NewDate = 14,
    VarChar = 15,
    Bit = 16,
    Json = 245,
    NewDecimal = 246,
    Enum = 247,
    Set = 248,
    TinyBlob = 249,
    MediumBlob = 250,
    LongBlob = 251,
    Blob = 252,
    VarString = 253,
    String = 254,
    Geometry = 255,
};

struct Field
{
    QString name;         // the column's label in the result
    QString originalName; // the table column it comes from; empty for an expression
    QString table;        // the table alias in the query
    QString originalTable;
    QString database;
    FieldType type = FieldType::Unknown;
    ServerType serverType = ServerType::Null;
    int length = 0; // display length in characters (bytes for binary columns)
    int decimals = 0;
    bool notNull = false;
    bool primaryKey = false;
    bool uniqueKey = false;
    bool multipleKey = false;
    bool autoIncrement = false;
    bool isUnsigned = false;
    bool binary = false; // binary character set: values are bytes
    bool zeroFill = false;
    // The character set text values come in (the connection's); null for UTF-8.
    const TextCodec* codec = nullptr;

    bool isBlobOrText() const { return type == FieldType::Blob || type == FieldType::Memo; }
    bool isNumeric() const;
    bool isDateOrTime() const;
};

using FieldList = QList<Field>;

// Index of the field named `name`, ignoring case ("Name", "name"), or -1.
int indexOfField(const FieldList& fields, QStringView name);

} // namespace calvenor::db
