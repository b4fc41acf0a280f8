/*
 * Presents a db::Query as an export source and describes its fields for the exporters. Movement
 * and cell reads are passed on to the query, whose current record is the only cursor. The query is
 * not owned: the QPointer becomes null when it is destroyed, and the methods that test it then
 * report an empty or inactive source. describeField turns a field into a SourceColumn, and
 * sqlTypeOfField rebuilds its SQL declaration from the metadata with the helpers in the unnamed
 * namespace.
 */
#include "export/DataSetSource.h"

#include "db/Query.h"

namespace calvenor::exporter {

DataSetSource::DataSetSource(db::Query* query, QObject* parent)
    : ExportSource(parent), m_query(query)
{
}

bool DataSetSource::isActive() const
{
    return m_query && m_query->isActive();
}

bool DataSetSource::isEmpty() const
{
    return !m_query || m_query->isEmpty();
}

// Like the other movement and reading methods, this needs an assigned query; the pointer is not
// tested here.
void DataSetSource::savePosition()
{
    m_saved = m_query->recNo();
}

void DataSetSource::restorePosition()
{
    // The initial -1 means that no position was saved, and the query is then left where it is.
    if (m_saved >= 0)
        m_query->moveTo(m_saved);
}

void DataSetSource::first()
{
    m_query->first();
}

void DataSetSource::next()
{
    m_query->next();
}

bool DataSetSource::atEnd(int, int, int) const
{
    return m_query->eof();
}

QString DataSetSource::valueText(int column, int) const
{
    const db::Query& q = *m_query;
    // A NULL Boolean must skip this branch, since toBool() would turn it into "False".
    if (q.field(column).type == db::FieldType::Boolean && !q.isNull(column))
        return q.value(column).toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return q.text(column);
}

// The result is the NULL flag, not a success flag: true means NULL, with `text` cleared. A missing
// current row, or a row with fewer cells than `column` needs, is reported the same way.
bool DataSetSource::readValue(int column, int, QString& text) const
{
    const db::Row* row = m_query->currentRow();
    if (!row || column >= row->size() || row->isNull(column)) {
        text.clear();
        return true;
    }
    const db::Field& field = m_query->field(column);
    if (field.type == db::FieldType::Boolean)
        text = m_query->value(column).toBool() ? QStringLiteral("True") : QStringLiteral("False");
    else
        text = db::cellToText(field, row->cell(column));
    return false;
}

// Differs from readValue only for Booleans, which keep the server's own text, such as "1" instead
// of "True".
bool DataSetSource::readServerValue(int column, int, QString& text) const
{
    const db::Row* row = m_query->currentRow();
    if (!row || column >= row->size() || row->isNull(column)) {
        text.clear();
        return true;
    }
    text = db::cellToText(m_query->field(column), row->cell(column));
    return false;
}

// The result holds a pointer to the query's field, not a copy, so it must not outlive that field.
// An index out of range gives an empty ServerColumn.
ExportSource::ServerColumn DataSetSource::serverColumn(int column) const
{
    if (!m_query || column < 0 || column >= m_query->fieldCount())
        return {};
    return {&m_query->field(column), column};
}

const db::Row* DataSetSource::serverRow() const
{
    return m_query ? m_query->currentRow() : nullptr;
}

bool DataSetSource::readForward(const std::function<bool(const db::RowCells&)>& visit)
{
    // False means that `visit` was not called, so the caller can still step through the records
    // with first() and next().
    if (!m_query || !m_query->isUnidirectional() || !m_query->isActive())
        return false;
    m_query->readForward(visit);
    return true;
}

bool DataSetSource::isNull(int column) const
{
    return m_query->isNull(column);
}

std::optional<QByteArray> DataSetSource::blobBytes(int column) const
{
    // No value here means that the column is not a blob or text field, which differs from a blob
    // of zero bytes.
    if (!m_query->field(column).isBlobOrText())
        return std::nullopt;
    return m_query->cell(m_query->recNo(), column).toByteArray();
}

void DataSetSource::disableControls()
{
    m_query->disableControls();
}

void DataSetSource::enableControls()
{
    // The query may have been destroyed since disableControls(), in which case there is nothing
    // left to enable.
    if (m_query)
        m_query->enableControls();
}

int DataSetSource::columnCount() const
{
    return m_query ? m_query->fieldCount() : 0;
}

int DataSetSource::findColumn(const QString& name, bool) const
{
    // Every field of a data set is visible; a name it lacks ends the export.
    return m_query->fieldIndexOf(name);
}

bool DataSetSource::acceptsColumn(int index, bool allowBlobs, bool) const
{
    return allowBlobs || !m_query->field(index).isBlobOrText();
}

SourceColumn DataSetSource::describeColumn(int index, int) const
{
    return describeField(*m_query, index);
}

SourceColumn DataSetSource::describeField(const db::Query& query, int index)
{
    using db::FieldType;
    const db::Field& f = query.field(index);
    SourceColumn c;
    c.name = f.name;
    c.colType = colTypeOfField(f.type);
    c.caption = f.name;
    c.width = f.length;
    c.size = f.length;
    c.isBlob = f.isBlobOrText();
    c.isMemo = f.type == FieldType::Memo;
    c.isBinary = f.type == FieldType::Bytes || f.type == FieldType::Blob;
    const db::Connection* connection = query.connection();
    // Without a connection the character set is empty, and the type is then declared without a
    // CHARACTER SET clause.
    c.sqlType = sqlTypeOfField(f, connection ? connection->params().charset : QString());
    return c;
}

namespace {

// "NAME[(width)] [UNSIGNED] [ZEROFILL]" of an integer column; the width only where it means
// something (ZEROFILL pads to it, TINYINT(1) is read as a Boolean).
QString integerType(const char* name, const db::Field& f)
{
    QString t = QLatin1String(name);
    // An unsigned INT of length 10 becomes "INT UNSIGNED", and with zero fill "INT(10) UNSIGNED
    // ZEROFILL".
    if (f.zeroFill || (f.serverType == db::ServerType::Tiny && f.length == 1))
        t += QStringLiteral("(%1)").arg(f.length);
    if (f.isUnsigned)
        t += QStringLiteral(" UNSIGNED");
    if (f.zeroFill)
        t += QStringLiteral(" ZEROFILL");
    return t;
}

// FLOAT and DOUBLE: (M,D) only when the column has a fixed number of decimals.
QString floatType(const char* name, const db::Field& f)
{
    QString t = QLatin1String(name);
    // Length 7 with 2 decimals gives "(7,2)"; decimals of 0 or of 31 and more leave the bare type
    // name.
    if (f.decimals > 0 && f.decimals < 31 && f.length > f.decimals)
        t += QStringLiteral("(%1,%2)").arg(f.length).arg(f.decimals);
    if (f.isUnsigned)
        t += QStringLiteral(" UNSIGNED");
    if (f.zeroFill)
        t += QStringLiteral(" ZEROFILL");
    return t;
}

// DECIMAL(M,D): the metadata's length counts the digits, the point and the sign.
QString decimalType(const db::Field& f)
{
    const int scale = qBound(0, f.decimals, 38);
    // A signed column of length 12 with scale 2 loses one for the point and one for the sign,
    // giving DECIMAL(10,2). Unsigned, the same length gives DECIMAL(11,2).
    int precision = f.length - (scale > 0 ? 1 : 0) - (f.isUnsigned ? 0 : 1);
    // The lower bound keeps the precision at 1 or more and never below the scale, even when the
    // length is 0.
    precision = qBound(qMax(1, scale), precision, 65);
    QString t = QStringLiteral("DECIMAL(%1,%2)").arg(precision).arg(qMin(scale, precision));
    if (f.isUnsigned)
        t += QStringLiteral(" UNSIGNED");
    if (f.zeroFill)
        t += QStringLiteral(" ZEROFILL");
    return t;
}

QString fractionalSeconds(const char* name, const db::Field& f)
{
    // Only 1 to 6 count as fractional digits: 3 gives "TIME(3)", while 0 or a larger number gives
    // plain "TIME".
    const int fsp = f.decimals > 0 && f.decimals <= 6 ? f.decimals : 0;
    return fsp ? QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(fsp)
               : QString::fromLatin1(name);
}

// Text and byte columns by their length: CHAR/VARCHAR (BINARY/VARBINARY) while the length
// fits a row, else the smallest TEXT (BLOB) that holds it.
QString stringType(const db::Field& f, bool fixed, const QString& charset)
{
    // A negative length counts as 0. The 64-bit type matches the limits compared below.
    const qint64 length = qMax(0, f.length);
    const bool bytes = f.binary;
    // A row holds 65,535 bytes; four bytes a character in the widest character set.
    const qint64 rowLimit = bytes ? 65532 : 16383;
    QString t;
    // The order of the tests matters: a fixed column longer than 255 passes over both sized forms,
    // so CHAR data of length 300 becomes TEXT, not VARCHAR(300).
    if (fixed && length <= 255)
        t = QStringLiteral("%1(%2)").arg(QLatin1String(bytes ? "BINARY" : "CHAR")).arg(length);
    else if (!fixed && length <= rowLimit)
        t = QStringLiteral("%1(%2)")
                .arg(QLatin1String(bytes ? "VARBINARY" : "VARCHAR"))
                .arg(length);
    else if (length <= 65535)
        t = QLatin1String(bytes ? "BLOB" : "TEXT");
    else if (length <= 16777215)
        t = QLatin1String(bytes ? "MEDIUMBLOB" : "MEDIUMTEXT");
    else
        t = QLatin1String(bytes ? "LONGBLOB" : "LONGTEXT");
    // Byte types have no character set, so the clause is added to text types only.
    if (!bytes && !charset.isEmpty())
        t += QStringLiteral(" CHARACTER SET ") + charset;
    return t;
}

// Chooses by length alone, taking the smallest type whose limit is not exceeded: 255 still gives
// TINYTEXT, 256 gives TEXT and 70000 gives MEDIUMTEXT, or the BLOB of the same size for bytes.
QString blobType(const db::Field& f, const QString& charset)
{
    const qint64 length = qMax(0, f.length);
    const bool bytes = f.binary;
    QString t = length <= 255        ? QLatin1String(bytes ? "TINYBLOB" : "TINYTEXT")
                : length <= 65535    ? QLatin1String(bytes ? "BLOB" : "TEXT")
                : length <= 16777215 ? QLatin1String(bytes ? "MEDIUMBLOB" : "MEDIUMTEXT")
                                     : QLatin1String(bytes ? "LONGBLOB" : "LONGTEXT");
    if (!bytes && !charset.isEmpty())
        t += QStringLiteral(" CHARACTER SET ") + charset;
    return t;
}

} // namespace

QString DataSetSource::sqlTypeOfField(const db::Field& f, const QString& connectionCharset)
{
    using db::ServerType;
    // "CHARACTER SET binary" would make the server declare text columns as byte columns, so that
    // name is treated as no character set.
    const QString charset =
        connectionCharset.compare(QLatin1String("binary"), Qt::CaseInsensitive) == 0
            ? QString()
            : connectionCharset;
    switch (f.serverType) {
    case ServerType::Tiny:
        return integerType("TINYINT", f);
    case ServerType::Short:
        return integerType("SMALLINT", f);
    case ServerType::Int24:
        return integerType("MEDIUMINT", f);
    case ServerType::Long:
        return integerType("INT", f);
    case ServerType::LongLong:
        return integerType("BIGINT", f);
    case ServerType::Year:
        return QStringLiteral("YEAR");
    case ServerType::Float:
        return floatType("FLOAT", f);
    case ServerType::Double:
        return floatType("DOUBLE", f);
    case ServerType::Decimal:
    case ServerType::NewDecimal:
        return decimalType(f);
    case ServerType::Bit:
        // BIT accepts 1 to 64 bits; a length of 0 is raised to 1 to keep the declaration valid.
        return QStringLiteral("BIT(%1)").arg(qBound(1, f.length, 64));
    case ServerType::Date:
    case ServerType::NewDate:
        return QStringLiteral("DATE");
    case ServerType::Time:
        return fractionalSeconds("TIME", f);
    case ServerType::DateTime:
        return fractionalSeconds("DATETIME", f);
    case ServerType::Timestamp:
        // NULL keeps the column from taking the current time in place of a NULL.
        return fractionalSeconds("TIMESTAMP", f) + QStringLiteral(" NULL");
    case ServerType::VarChar:
    case ServerType::VarString:
        return stringType(f, false, charset);
    // ENUM and SET are declared as plain text of the column's length, without their lists of
    // members.
    case ServerType::String:
    case ServerType::Enum:
    case ServerType::Set:
        return stringType(f, true, charset);
    case ServerType::TinyBlob:
    case ServerType::MediumBlob:
    case ServerType::LongBlob:
    case ServerType::Blob:
        return blobType(f, charset);
    case ServerType::Json:
        return QStringLiteral("JSON");
    case ServerType::Geometry:
        return QStringLiteral("GEOMETRY");
    // A column of type Null has no declaration of its own, so it shares the LONGTEXT fallback with
    // codes outside the switch.
    case ServerType::Null:
        break;
    }
    return QStringLiteral("LONGTEXT");
}

} // namespace calvenor::exporter
