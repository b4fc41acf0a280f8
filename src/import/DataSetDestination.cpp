/*
 * Writes imported rows to the table behind an open query, converting values to what their columns
 * take. beginRun() reads the columns and chooses between one statement per row, multi-row INSERTs
 * and bound bulk batches. For a row, insertRow(), or locate() and then editRow(), comes first, the
 * write calls fill one cell per column, and postRow() queues or runs the statement; deleteRow()
 * follows locate() and acts at once. Queued rows pass through dispatch() and collect(), and
 * takeCompleted() hands out their outcomes. A fatal database error marks the run broken and
 * surfaces as DestinationFailure.
 */
#include "import/DataSetDestination.h"

#include "import/ImportConversions.h"
#include "import/ImportFormats.h"
#include "import/ImportTexts.h"
#include "import/ImportConstants.h"

#include "db/BulkStatement.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "text/DecimalNumber.h"

#include <QRegularExpression>

namespace calvenor::importer {

namespace {

constexpr int DeadlockCode = 1213;
constexpr int LockWaitTimeoutCode = 1205;
// Rows of a run's first batch; each next batch doubles up to the largest.
constexpr int FirstBatchRows = 500;
// Bound batches handed to the server before the oldest one's outcome is taken.
constexpr int BulkRunsInFlight = 2;

bool isBinary(const db::Field& f)
{
    return f.type == db::FieldType::Bytes || f.type == db::FieldType::Blob;
}

// Integers and dates go to columns of their own type in binary form, which the server stores
// without parsing them; YEAR and BIT read a number and a text apart, and stay texts.
db::BulkStatement::Form bulkForm(const db::Field& f)
{
    using db::ServerType;
    switch (f.serverType) {
    case ServerType::Tiny:
    case ServerType::Short:
    case ServerType::Int24:
    case ServerType::Long:
    case ServerType::LongLong:
        return db::BulkStatement::Form::Integer;
    case ServerType::Date:
    case ServerType::NewDate:
        return db::BulkStatement::Form::Date;
    default:
        return db::BulkStatement::Form::Text;
    }
}

// The value's decimal digits, at least `width` of them (zeros in front).
void appendDigits(QByteArray& out, int value, int width)
{
    // Room for the ten digits of a 32-bit int and its sign. writePaddedDigits() returns the end of
    // what it wrote, so the difference is the length.
    char buf[12];
    out.append(buf, writePaddedDigits(buf, value, width) - buf);
}

// yyyy-MM-dd, hh:mm:ss[.zzz] or both, as the column's type wants.
void appendDateText(QByteArray& out, const db::Field& f, int year, int month, int day, QTime t)
{
    if (f.type != db::FieldType::Time) {
        appendDigits(out, year, 4);
        out += '-';
        appendDigits(out, month, 2);
        out += '-';
        appendDigits(out, day, 2);
    }
    if (f.type != db::FieldType::Date) {
        if (f.type != db::FieldType::Time)
            out += ' ';
        appendDigits(out, t.hour(), 2);
        out += ':';
        appendDigits(out, t.minute(), 2);
        out += ':';
        appendDigits(out, t.second(), 2);
        // The fraction is left out when it is zero. The padding matters: 7 ms must become ".007",
        // as ".7" would mean 700 ms.
        if (t.msec()) {
            out += '.';
            appendDigits(out, t.msec(), 3);
        }
    }
}

void appendDateText(QByteArray& out, const db::Field& f, const QDateTime& dt)
{
    int year = 0, month = 0, day = 0;
    dt.date().getDate(&year, &month, &day);
    appendDateText(out, f, year, month, day, dt.time());
}

// The text's characters as bytes (all ASCII here).
void appendLatin1(QByteArray& out, QStringView text)
{
    // Grows the buffer once and narrows each character to one byte. Callers pass only text that
    // isPlainNumber() has accepted, so nothing is lost.
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* to = out.data() + start;
    for (const QChar c : text)
        *to++ = char(c.unicode());
}

// Plain digits with an optional sign (and one "." when allowed): the text is its own literal.
bool isPlainNumber(QStringView text, bool allowPoint)
{
    // With allowPoint, "-12.5" and ".5" pass, while "5.", "+" and the empty text do not. The
    // result tests digits first, so back() is not called on an empty text.
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && allowPoint && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits && text.back() != QLatin1Char('.');
}

// Columns whose type a typed value must match (texts take any value as its text).
bool takesKindOf(FieldTypeClass cls)
{
    return cls != FieldTypeClass::Text && cls != FieldTypeClass::NotWritten;
}

// Whether a column of this class takes a typed value of that kind.
bool takesKind(FieldTypeClass cls, ValueKind kind)
{
    // A date column takes all three date kinds, and appendDateText() keeps the part its type
    // stores. The kind Text matches neither group, so locate() sends such values through convert()
    // instead.
    if (cls == FieldTypeClass::DateTime)
        return kind == ValueKind::Date || kind == ValueKind::Time || kind == ValueKind::DateTime;
    return kind == ValueKind::Number || kind == ValueKind::Boolean;
}

} // namespace

FieldTypeClass fieldTypeClass(const db::Field& field)
{
    switch (field.type) {
    case db::FieldType::String:
    case db::FieldType::Memo:
    case db::FieldType::Bytes:
    case db::FieldType::Blob:
        return FieldTypeClass::Text;
    // TINYINT(1) stays a number: "1" and "0" import as they read, "True"/"False" by the lists.
    case db::FieldType::Boolean:
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::LargeInt:
    case db::FieldType::Bit:
        return FieldTypeClass::Integer;
    case db::FieldType::Float:
    case db::FieldType::Decimal:
        return FieldTypeClass::Float;
    case db::FieldType::Date:
    case db::FieldType::Time:
    case db::FieldType::DateTime:
    case db::FieldType::TimeStamp:
        return FieldTypeClass::DateTime;
    // A column of unknown type ends as NotWritten. beginRun() then gives it no name, which keeps
    // it out of the statements.
    case db::FieldType::Unknown:
        break;
    }
    return FieldTypeClass::NotWritten;
}

DataSetDestination::DataSetDestination(db::Query* query, QObject* parent)
    : Destination(parent), m_query(query)
{
}

DataSetDestination::~DataSetDestination()
{
    // A run still open here was not finished, so its uncommitted rows are rolled back. Errors are
    // swallowed because an exception leaving a destructor would end the program.
    if (m_running) {
        try {
            endRun(false);
        } catch (...) {
        }
    }
}

db::Query* DataSetDestination::query() const
{
    return m_query;
}

void DataSetDestination::setBatchLimits(int rows, int bytes)
{
    // At least one row and 1024 bytes, whatever is asked for. beginRun() may lower the byte limit
    // further to half the server's packet size.
    m_maxRows = qMax(1, rows);
    m_maxBytes = qMax(1024, bytes);
}

int DataSetDestination::columnIndex(const QString& name) const
{
    // A closed query gives -1, which beginRun() and the write calls pass over as out of range.
    return m_query && m_query->isActive() ? m_query->fieldIndex(name) : -1;
}

int DataSetDestination::columnCount() const
{
    return m_query && m_query->isActive() ? m_query->fieldCount() : 0;
}

QString DataSetDestination::columnName(int index) const
{
    if (!m_query || index < 0 || index >= columnCount())
        return {};
    return m_query->field(index).name;
}

bool DataSetDestination::isActive() const
{
    return m_query && m_query->isActive();
}

QByteArray DataSetDestination::bytes(const QString& text) const
{
    // Relies on the connection that beginRun() picks, as text() does.
    return m_conn->encode(text);
}

QString DataSetDestination::text(const QByteArray& b) const
{
    return m_conn->decode(b);
}

bool DataSetDestination::isFatal(const db::DbError& e) const
{
    // These errors end the run instead of costing one row. On a deadlock the server rolls back the
    // whole transaction, so rows already reported as written would be gone and going on would
    // leave a gap.
    return e.isConnectionLost() || e.code() == DeadlockCode || e.code() == LockWaitTimeoutCode;
}

void DataSetDestination::fail(const db::DbError& error)
{
    // Always ends in a throw. The flag turns flush(), commit() and locate() into no-ops and makes
    // endRun() roll back even when asked to keep the rows. Rows still queued are dropped without
    // an outcome. While the session lives, m_inTransaction stays set so that endRun() knows there
    // is something to roll back.
    m_broken = true;
    // A lost session took its transaction with it; nothing is sent on a new one.
    if (error.isConnectionLost())
        m_inTransaction = false;
    m_batchTuples.clear();
    m_inFlight.clear();
    m_batch.clear();
    throw DestinationFailure(error.message());
}

void DataSetDestination::run(const QByteArray& sql)
{
    // A fatal error leaves through fail() as DestinationFailure; any other database error goes on
    // to the caller as it is and concerns this statement alone.
    try {
        m_conn->execute(text(sql));
    } catch (const db::DbError& e) {
        if (isFatal(e))
            fail(e);
        throw;
    }
}

void DataSetDestination::ensureTransaction()
{
    // The transaction is opened by the first statement that needs it, and again by the first one
    // after commit(). The flag is set only once the server has accepted the start.
    if (m_inTransaction)
        return;
    run("START TRANSACTION");
    m_inTransaction = true;
}

void DataSetDestination::beginRun(const RunSettings& settings)
{
    // Both checks come before any state changes, so a refused start leaves the object as it was.
    if (!isActive())
        throw ImportError(importText(ids::DataSetNotOpen));
    const QString table = m_query->writeTable();
    if (table.isEmpty())
        throw ImportError(importText(ids::DataSetNotWritable));
    m_conn = m_query->connection()->mainConnection();
    m_settings = settings;
    m_broken = false;
    m_inTransaction = false;
    m_transactional = true;
    m_action = Action::None;
    m_completed.clear();
    m_batch.clear();
    m_batchTuples.clear();
    m_inFlight.clear();
    // The row limit starts low and doubles with each dispatch(): with m_maxRows at 3000 the full
    // batches hold 500, 1000, 2000 and then 3000 rows.
    m_rowLimit = qMin(m_maxRows, FirstBatchRows);
    const QString database = m_query->writeDatabase();
    m_table = bytes(db::quoteQualified(database, table));

    const db::FieldList& fields = m_query->fields();
    m_names.clear();
    m_classes.clear();
    for (const db::Field& f : fields) {
        // Only columns taken straight from the written table can be written. One from a joined
        // table has another original table and a computed one has none. The empty entry they get
        // in m_names is the mark later checks test for.
        const bool ofTable = f.originalTable.isEmpty() ? false : f.originalTable == table;
        const FieldTypeClass cls = ofTable ? fieldTypeClass(f) : FieldTypeClass::NotWritten;
        m_classes.append(cls);
        m_names.append(
            cls == FieldTypeClass::NotWritten
                ? QByteArray()
                : bytes(db::quoteIdentifier(f.originalName.isEmpty() ? f.name : f.originalName)));
    }
    // One cell per query field, indexed by the query's column number and not by the place in
    // m_insertColumns. The cells are reused for row after row.
    m_cells = QList<Cell>(fields.size());

    m_insertColumns.clear();
    QByteArrayList names;
    // Columns out of range, not writable or named twice are dropped, and the others keep their
    // order. That order is shared by the name list, the parameter marks and the values postRow()
    // adds, so the three must change together.
    for (int c : settings.columns) {
        if (c >= 0 && c < fields.size() && !m_names[c].isEmpty() && !m_insertColumns.contains(c)) {
            m_insertColumns.append(c);
            names.append(m_names[c]);
        }
    }
    // Stops after VALUES so that one tuple, a list of tuples or a group of parameter marks can
    // follow.
    m_insertPrefix = "INSERT INTO " + m_table + " (" + names.join(", ") + ") VALUES ";

    // Held until endRun() resets it. m_running is set right after, since endRun() returns at once
    // without it and would leave the pause in place.
    m_handlerPause.emplace(*m_conn);
    m_running = true;
    try {
        m_primaryKey = m_query->primaryKeyFields();
        for (int c : m_primaryKey) {
            if (m_names[c].isEmpty())
                m_primaryKey.clear(); // a key column the query renames or computes
        }
        // locate() puts the name into its SQL unquoted, hence the test for letters, digits and
        // underscores; a name that fails it gives way to utf8mb4. The collation is derived from
        // the same name, so utf8mb4 goes with utf8mb4_bin.
        static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]+$"));
        const QString charset = name.match(m_conn->params().charset).hasMatch()
                                    ? m_conn->params().charset
                                    : QStringLiteral("utf8mb4");
        m_charset = bytes(charset);
        m_binaryCollation = m_charset + "_bin";

        // One query fetches both the engine's transaction support and the packet limit. A table
        // the catalogue does not list gives no row, and the byte limit then stays as it was set.
        db::Query info(m_conn);
        info.setMacroCheck(false);
        info.setSql(
            QStringLiteral("SELECT e.TRANSACTIONS, @@max_allowed_packet FROM "
                           "information_schema.TABLES t JOIN information_schema.ENGINES e "
                           "ON e.ENGINE = t.ENGINE WHERE t.TABLE_SCHEMA = %1 AND "
                           "t.TABLE_NAME = %2")
                .arg(m_conn->quoteString(database.isEmpty() ? m_conn->database() : database),
                     m_conn->quoteString(table)));
        info.setFetchAll(true);
        info.open();
        const bool listed = info.rowCount() > 0;
        const bool transactional =
            listed && info.text(0, 0).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
        // Only an engine known to keep rows as they are written counts as one without
        // transactions; a table the catalogue does not list (a temporary one) is not batched.
        m_transactional = transactional || !listed;
        if (info.rowCount() > 0) {
            // A batch goes out once it has reached the limit, so its last row may carry it past.
            // Half the packet size leaves room for that: a limit of 67108864 bytes caps the batch
            // at 33554432.
            const qint64 packet = info.text(0, 1).toLongLong();
            if (packet > 0)
                m_maxBytes = int(qMin<qint64>(m_maxBytes, packet / 2));
        }
        // A failed batch leaves no row behind only where the engine undoes statements.
        m_batching = Batching::None;
        m_bulk.reset();
        // In the other modes, or with no column to insert, batching stays off and postRow() runs
        // each INSERT by itself.
        if (settings.mode == ImportMode::InsertAll && transactional && !m_insertColumns.isEmpty()) {
            m_batching = Batching::MultiRow;
            // Bulk binding is preferred where it is allowed and supported; multi-row INSERTs
            // remain the fallback.
            if (m_allowBulk && m_conn->supportsBulkBinding()) {
                QByteArrayList marks;
                for (qsizetype k = 0; k < m_insertColumns.size(); ++k)
                    marks.append("?");
                m_bulk = std::make_unique<db::BulkStatement>(m_conn);
                m_bulk->prepare(text(m_insertPrefix + '(' + marks.join(", ") + ')'));
                // Parameter k belongs to the k-th insert column, which need not be field k of the
                // query. With insert columns 2 and 0, parameter 0 takes the form of field 2.
                for (qsizetype k = 0; k < m_insertColumns.size(); ++k)
                    m_bulk->setForm(int(k), bulkForm(fields[m_insertColumns[k]]));
                m_batching = Batching::Bulk;
            }
        }
    } catch (const db::DbError& e) {
        // Gives the handler pause back before the error goes on, so a start that failed needs no
        // endRun() from the caller.
        endRun(false);
        if (isFatal(e))
            throw DestinationFailure(e.message());
        throw;
    }
}

void DataSetDestination::endRun(bool keep)
{
    // Makes a second call harmless, also the one from the destructor. The flag is cleared before
    // anything that can throw, so a failed ending is not tried again.
    if (!m_running)
        return;
    m_running = false;
    try {
        // flush() must come before COMMIT, or queued rows would miss the transaction. Without
        // keep, or after a fatal error, the open transaction is rolled back; rows that commit()
        // has already made permanent stay.
        if (keep && !m_broken) {
            flush();
            if (m_inTransaction)
                run("COMMIT");
        } else if (m_inTransaction && m_conn->isConnected()) {
            // Goes to the connection directly and not through run(), so a failing ROLLBACK does
            // not enter fail().
            m_conn->execute(QStringLiteral("ROLLBACK"));
        }
    } catch (...) {
        // The handler pause must end on this path too, before the caller sees the error.
        m_inTransaction = false;
        m_handlerPause.reset();
        throw;
    }
    m_inTransaction = false;
    m_bulk.reset();
    m_handlerPause.reset();
}

void DataSetDestination::disableUpdates()
{
    if (m_query)
        m_query->disableControls();
}

void DataSetDestination::enableUpdates()
{
    if (m_query)
        m_query->enableControls();
}

bool DataSetDestination::convert(int column, const QString& value, Cell& cell) const
{
    // Returns false only for a value that cannot be read. True with kind None means there is
    // nothing to write, which becomes DEFAULT in an INSERT and is left out of an UPDATE.
    const db::Field& f = m_query->field(column);
    const FieldTypeClass cls = m_classes.value(column, FieldTypeClass::NotWritten);
    cell.kind = Cell::Kind::None;
    cell.quoted = false;
    cell.bytes.resize(0); // keeps its room for the next row
    if (cls == FieldTypeClass::NotWritten)
        return true;
    const QStringView trimmed = trimmedControlsView(value);
    // Tested before the column's class, so a text listed as a null value becomes NULL in a text
    // column too.
    if (m_settings.formats->nullValues.contains(trimmed)) {
        cell.kind = Cell::Kind::Null;
        return true;
    }
    cell.kind = Cell::Kind::Value;
    // Text columns take the value untrimmed; trimming served only the comparison above. An empty
    // text is a real value here, unlike for numbers and dates below.
    if (cls == FieldTypeClass::Text) {
        cell.quoted = true;
        if (m_conn->decodesUtf8()) {
            const qsizetype start = cell.bytes.size();
            // requiredSpace() is an upper bound, so the buffer is enlarged first and cut back to
            // what the encoder wrote. Encoding in place avoids a temporary array for each cell.
            cell.bytes.resize(start + m_encoder.requiredSpace(value.size()));
            char* end = m_encoder.appendToBuffer(cell.bytes.data() + start, value);
            cell.bytes.resize(end - cell.bytes.constData());
        } else {
            cell.bytes += m_conn->encode(value);
        }
        return true;
    }
    // An empty text gives no value: the column keeps its default (insert) or value (update).
    if (trimmed.isEmpty()) {
        cell.kind = Cell::Kind::None;
        return true;
    }
    const ImportFormats& formats = *m_settings.formats;
    switch (cls) {
    case FieldTypeClass::Integer:
        // Plain digits are already an SQL literal and are copied as they stand. Other texts, such
        // as "1.5" for an integer column, are left to integerFieldText().
        if (isPlainNumber(trimmed, false)) {
            appendLatin1(cell.bytes, trimmed);
            return true;
        }
        if (const auto n = integerFieldText(trimmed, formats)) {
            cell.bytes += n->toLatin1();
            return true;
        }
        break;
    case FieldTypeClass::Float:
    case FieldTypeClass::Currency:
        if (isPlainNumber(trimmed, true)) {
            appendLatin1(cell.bytes, trimmed);
            return true;
        }
        if (const auto n = floatFieldText(trimmed, formats)) {
            cell.bytes += n->toLatin1();
            return true;
        }
        break;
    case FieldTypeClass::Boolean:
        cell.bytes += booleanFieldValue(trimmed, formats) ? "1" : "0";
        return true;
    case FieldTypeClass::DateTime: {
        int year = 0, month = 0, day = 0;
        // A date without a time gets midnight: 2024, 3 and 5 become "2024-03-05 00:00:00" in a
        // date-time column and "2024-03-05" in a date column.
        if (readPlainYearFirstDate(trimmed, formats, year, month, day)) {
            cell.quoted = true;
            appendDateText(cell.bytes, f, year, month, day, QTime(0, 0));
            return true;
        }
        if (const auto dt = textToDateTime(trimmed, formats)) {
            cell.quoted = true;
            appendDateText(cell.bytes, f, *dt);
            return true;
        }
        break;
    }
    default:
        break;
    }
    // The kind was set to Value on the way in; back at None, a value that failed to convert cannot
    // end up in a statement.
    cell.kind = Cell::Kind::None;
    return false;
}

bool DataSetDestination::convertTyped(int column, const QString& value, ValueKind kind,
                                      Cell& cell) const
{
    const FieldTypeClass cls = m_classes.value(column, FieldTypeClass::NotWritten);
    // Empty values and text columns take the ordinary route, so the list of null values applies to
    // them but not to other typed values.
    if (value.isEmpty() || !takesKindOf(cls))
        return convert(column, value, cell);
    cell.kind = Cell::Kind::Value;
    cell.quoted = false;
    cell.bytes.resize(0);
    // A typed value never goes through the text formats: a column of another type refuses it
    // (a plain number is no date: the workbook's own date cells arrive as dates).
    if (takesKind(cls, kind)) {
        if (cls == FieldTypeClass::DateTime) {
            // If the text is not a readable ISO date, control drops to the refusal at the end, and
            // refuseTyped() words the error.
            if (const auto dt = readIsoDateTime(value)) {
                cell.quoted = true;
                appendDateText(cell.bytes, m_query->field(column), *dt);
                return true;
            }
        } else if (kind == ValueKind::Boolean) {
            cell.bytes += typedBooleanValue(value) ? "1" : "0";
            return true;
        } else if (const auto n = text::parseNumber(value, QLatin1Char('.'))) {
            cell.bytes += (cls == FieldTypeClass::Integer || cls == FieldTypeClass::Boolean
                               ? n->integerPartText()
                               : n->plainText())
                              .toLatin1();
            return true;
        }
    }
    cell.kind = Cell::Kind::None;
    return false;
}

void DataSetDestination::appendLiteral(QByteArray& out, const Cell& cell) const
{
    switch (cell.kind) {
    case Cell::Kind::None:
        // A tuple must have as many entries as the column list, so a column without a value still
        // needs a word of its own. The UPDATE built by postRow() leaves such columns out before it
        // gets here.
        out += "DEFAULT";
        break;
    case Cell::Kind::Null:
        out += "NULL";
        break;
    case Cell::Kind::Value:
        // Texts and dates are quoted and escaped by the connection; numbers go in bare.
        if (cell.quoted)
            m_conn->appendQuotedBytes(out, cell.bytes);
        else
            out += cell.bytes;
        break;
    }
}

bool DataSetDestination::locate(const QList<int>& columns, const QStringList& values,
                                bool caseSensitive)
{
    QList<ImportColumn> texts(values.size());
    for (qsizetype k = 0; k < values.size(); ++k)
        texts[k].value = values[k];
    return locate(columns, texts, caseSensitive);
}

bool DataSetDestination::locate(const QList<int>& columns, const QList<ImportColumn>& values,
                                bool caseSensitive)
{
    // Looks for one row that matches all the key columns and leaves in m_located the WHERE clause
    // that a later UPDATE or DELETE appends. On false, m_located still holds the previous row's
    // clause, so only a true result may be followed by an edit or a delete.
    if (m_broken || columns.isEmpty())
        return false;
    flush(); // rows still queued must be found too
    QByteArrayList terms;
    Cell cell;
    for (int k = 0; k < columns.size(); ++k) {
        const int c = columns[k];
        if (c < 0 || c >= m_names.size() || m_names[c].isEmpty())
            return false;
        // The key is read as the row's writes read it; a value not given is the empty text.
        static const ImportColumn none;
        const ImportColumn& v = k < values.size() ? values[k] : none;
        // A key the column cannot take is the row's error, told as its write would tell it,
        // never a row not found.
        // NULL is looked for as writeNull writes it: the empty value where the column cannot
        // hold NULL.
        const bool nullWritten = v.isNull && !m_query->field(c).notNull;
        const QString text = v.isNull ? QString() : v.value;
        if (nullWritten)
            cell.kind = Cell::Kind::Null;
        else if ((v.isNull || v.kind == ValueKind::Text) && !convert(c, text, cell))
            refuse(c, text);
        else if (!v.isNull && v.kind != ValueKind::Text && !convertTyped(c, v.value, v.kind, cell))
            refuseTyped(c, v.value, v.kind);
        // A cell of kind None comes here as well as NULL: an empty key for a number or date column
        // looks for rows where the column is NULL.
        if (cell.kind != Cell::Kind::Value) {
            terms.append(m_names[c] + " IS NULL");
            continue;
        }
        QByteArray term = m_names[c] + " = ";
        appendLiteral(term, cell);
        // The first comparison can use an ordinary index and the second then removes matches that
        // differ in case: a search for "Abc" may meet "abc" through the column's own collation,
        // but the binary collation rejects it. Binary columns already compare byte by byte.
        if (caseSensitive && m_classes[c] == FieldTypeClass::Text && !isBinary(m_query->field(c))) {
            // Exactly as written, compared in the session's character set, the literal's: the
            // column's own may be another, which cannot take the session's collation.
            term += " AND CONVERT(" + m_names[c] + " USING " + m_charset + ") COLLATE " +
                    m_binaryCollation + " = ";
            appendLiteral(term, cell);
        }
        terms.append(term);
    }
    const QByteArray where = " WHERE " + terms.join(" AND ");
    QByteArrayList keyNames;
    for (int c : m_primaryKey)
        keyNames.append(m_names[c]);
    // Opened before the lookup so that the lookup and the write based on it share one transaction.
    ensureTransaction();
    db::Query q(m_conn);
    q.setMacroCheck(false);
    q.setFetchAll(true);
    // With a key its columns are fetched to address the row later; without one the constant 1 only
    // shows that a row exists.
    q.setSql(text("SELECT " + (keyNames.isEmpty() ? QByteArray("1") : keyNames.join(", ")) +
                  " FROM " + m_table + where + " LIMIT 1"));
    try {
        q.open();
    } catch (const db::DbError& e) {
        if (isFatal(e))
            fail(e);
        throw;
    }
    if (q.rowCount() == 0)
        return false;
    // With no key to go by, the search terms themselves are reused, and LIMIT 1 keeps the later
    // UPDATE or DELETE to one row.
    if (keyNames.isEmpty()) {
        m_located = where + " LIMIT 1";
        return true;
    }
    QByteArrayList keyTerms;
    // Several rows may match the search, so the one found is pinned by the key values read back.
    // The terms follow the order of m_primaryKey, as the selected columns do.
    for (int k = 0; k < m_primaryKey.size(); ++k) {
        const db::Field& f = m_query->field(m_primaryKey[k]);
        QByteArray literal;
        // Binary keys are written in hex, so no character set touches them: the bytes 1 and 255
        // give X'01ff'.
        if (isBinary(f))
            literal = "X'" + q.cell(0, k).toByteArray().toHex() + '\'';
        else
            m_conn->appendQuotedBytes(literal, q.cell(0, k));
        keyTerms.append(keyNames[k] + " = " + literal);
    }
    m_located = " WHERE " + keyTerms.join(" AND ");
    return true;
}

void DataSetDestination::insertRow()
{
    m_action = Action::Insert;
    // Only the kinds are reset, and the byte buffers keep their room. A column that gets no write
    // call stays None and is inserted as DEFAULT.
    for (Cell& c : m_cells)
        c.kind = Cell::Kind::None;
}

void DataSetDestination::editRow()
{
    // The row to change is the one the last successful locate() put in m_located. Columns not
    // written afterwards keep their stored values.
    m_action = Action::Edit;
    for (Cell& c : m_cells)
        c.kind = Cell::Kind::None;
}

void DataSetDestination::deleteRow()
{
    // A delete runs here and not in postRow(); with the action at None, a postRow() after it sends
    // nothing.
    m_action = Action::None;
    flush();
    ensureTransaction();
    run("DELETE FROM " + m_table + m_located);
}

void DataSetDestination::writeValue(int column, const QString& value)
{
    // Outside insertRow() or editRow() and postRow() there is no row to fill, so a stray write is
    // ignored, as is a column out of range.
    if (m_action == Action::None || column < 0 || column >= m_cells.size())
        return;
    if (!convert(column, value, m_cells[column]))
        refuse(column, value);
}

QString DataSetDestination::columnKindText(int column) const
{
    const db::Field& f = m_query->field(column);
    switch (m_classes.value(column, FieldTypeClass::NotWritten)) {
    case FieldTypeClass::DateTime:
        return importText(f.type == db::FieldType::Time   ? ids::KindTime
                          : f.type == db::FieldType::Date ? ids::KindDate
                                                          : ids::KindDateTime);
    case FieldTypeClass::Integer:
    case FieldTypeClass::Boolean:
    case FieldTypeClass::Float:
    case FieldTypeClass::Currency:
        return importText(ids::KindNumber);
    // Text and unwritten columns have no kind to name, and refuse() picks its message by this
    // empty text.
    default:
        return {};
    }
}

QString DataSetDestination::kindText(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Number:
        return importText(ids::KindNumber);
    case ValueKind::Boolean:
        return importText(ids::KindBoolean);
    case ValueKind::Date:
        return importText(ids::KindDate);
    case ValueKind::Time:
        return importText(ids::KindTime);
    case ValueKind::DateTime:
        return importText(ids::KindDateTime);
    case ValueKind::Text:
        break;
    }
    return {};
}

void DataSetDestination::refuse(int column, const QString& value) const
{
    // Throws on both paths, as refuseTyped() does. locate() depends on that: it would otherwise go
    // on to build a search term from a cell that was not converted.
    const db::Field& f = m_query->field(column);
    // A text that the settings do not read: say where they are set.
    const QString kind = columnKindText(column);
    if (kind.isEmpty())
        throw ImportError(importText(ids::ValueNotConvertible, {value, f.name}));
    throw ImportError(importText(ids::ValueNotReadable, {value, f.name, kind}));
}

void DataSetDestination::writeTypedValue(int column, const QString& value, ValueKind kind)
{
    if (m_action == Action::None || column < 0 || column >= m_cells.size())
        return;
    if (!convertTyped(column, value, kind, m_cells[column]))
        refuseTyped(column, value, kind);
}

void DataSetDestination::refuseTyped(int column, const QString& value, ValueKind kind) const
{
    const FieldTypeClass cls = m_classes.value(column, FieldTypeClass::NotWritten);
    // Three cases: a column that takes any text is reported as an untyped value would be; a
    // fitting kind means the value itself was unreadable; otherwise the message names both kinds,
    // as for a number sent to a date column.
    if (!takesKindOf(cls))
        refuse(column, value);
    const db::Field& f = m_query->field(column);
    if (takesKind(cls, kind))
        throw ImportError(importText(ids::ValueNotConvertible, {value, f.name}));
    throw ImportError(importText(ids::TypedValueOfOtherKind,
                                 {value, f.name, kindText(kind), columnKindText(column)}));
}

void DataSetDestination::writeNull(int column)
{
    if (m_action == Action::None || column < 0 || column >= m_cells.size())
        return;
    // A column that cannot hold NULL takes what an empty value gives it, as before NULLs
    // were told apart.
    if (m_query->field(column).notNull) {
        writeValue(column, QString());
        return;
    }
    Cell& cell = m_cells[column];
    cell.quoted = false;
    cell.bytes.resize(0);
    // A column that is not written must stay None, or the row would carry a NULL for it.
    cell.kind = m_classes.value(column, FieldTypeClass::NotWritten) == FieldTypeClass::NotWritten
                    ? Cell::Kind::None
                    : Cell::Kind::Null;
}

Destination::PostResult DataSetDestination::postRow()
{
    const Action action = m_action;
    // Cleared before anything can throw, so a failed post leaves no row open. Queued means the
    // outcome comes later through takeCompleted(); Done means no outcome will follow.
    m_action = Action::None;
    if (action == Action::Insert) {
        if (m_batching == Batching::Bulk) {
            // Values are bound in the order of the parameter marks, and each mark needs an entry
            // in each row, so a missing value is bound as the default.
            for (int c : m_insertColumns) {
                const Cell& cell = m_cells[c];
                if (cell.kind == Cell::Kind::None) {
                    m_bulk->addDefault();
                } else if (cell.kind == Cell::Kind::Null) {
                    m_bulk->addNull();
                } else {
                    m_bulk->addText(cell.bytes);
                }
            }
            // Whichever limit is reached first sends the batch: many short rows meet the row
            // limit, a few long ones the byte limit.
            if (m_bulk->rowCount() >= m_rowLimit || m_bulk->bufferedBytes() >= m_maxBytes)
                dispatch();
            return PostResult::Queued;
        }
        QByteArray tuple;
        tuple.reserve(16 * m_insertColumns.size());
        tuple += '(';
        for (int k = 0; k < m_insertColumns.size(); ++k) {
            if (k)
                tuple += ", ";
            appendLiteral(tuple, m_cells[m_insertColumns[k]]);
        }
        tuple += ')';
        if (m_batching == Batching::MultiRow) {
            if (m_batch.isEmpty())
                m_batch = m_insertPrefix;
            else
                m_batch += ", ";
            m_batch += tuple;
            // The tuples are kept singly beside the joined statement because replay() needs them
            // one by one if the batch fails.
            m_batchTuples.append(tuple);
            if (m_batchTuples.size() >= m_rowLimit || m_batch.size() >= m_maxBytes)
                dispatch();
            return PostResult::Queued;
        }
        // Without batching the statement runs at once, and an error is thrown to the caller
        // instead of being recorded as an outcome.
        flush();
        ensureTransaction();
        run(m_insertPrefix + tuple);
        return PostResult::Done;
    }
    if (action == Action::Edit) {
        QByteArrayList sets;
        for (int c : m_insertColumns) {
            // Leaves the column out of SET so that it keeps its stored value; a NULL cell does go
            // in. If no column has a value, no UPDATE is sent and the row still counts as done.
            if (m_cells[c].kind == Cell::Kind::None)
                continue;
            QByteArray set = m_names[c] + " = ";
            appendLiteral(set, m_cells[c]);
            sets.append(set);
        }
        if (!sets.isEmpty()) {
            flush();
            ensureTransaction();
            run("UPDATE " + m_table + " SET " + sets.join(", ") + m_located);
        }
    }
    return PostResult::Done;
}

void DataSetDestination::cancelRow()
{
    // The cells keep their old contents; the next insertRow() or editRow() resets them.
    m_action = Action::None;
}

void DataSetDestination::dispatch()
{
    // The server starts on a small batch while the next, larger ones are built.
    m_rowLimit = qMin(m_maxRows, m_rowLimit * 2);
    // Sends what is queued without waiting for its result. Bulk runs may overlap up to
    // BulkRunsInFlight, while the multi-row way below has one batch out at a time.
    if (m_batching == Batching::Bulk) {
        if (m_bulk->rowCount() == 0)
            return;
        // One batch at the server and one waiting behind it: the server goes from one to the
        // next without waiting for this thread, which meanwhile builds the one after.
        while (m_bulk->runsInFlight() >= BulkRunsInFlight)
            collectBulkRun();
        ensureTransaction();
        try {
            m_bulk->beginExecute();
        } catch (const db::DbError& e) {
            if (isFatal(e))
                fail(e);
            throw;
        }
        return;
    }
    if (m_batchTuples.isEmpty())
        return;
    // m_inFlight has room for one batch, so the one before must be settled first. That also puts
    // its outcomes ahead of those of this batch.
    collect();
    ensureTransaction();
    // Both parts of the queue are emptied before the send, so a failure cannot make the same rows
    // go out again with the next batch.
    const QByteArray sql = std::exchange(m_batch, QByteArray());
    QList<QByteArray> tuples = std::exchange(m_batchTuples, {});
    try {
        m_conn->beginExecute(sql);
    } catch (const db::DbError& e) {
        if (isFatal(e))
            fail(e);
        // The batch was refused before any result was due, so its rows are tried singly right away
        // and get their outcomes here.
        replay(tuples);
        return;
    }
    m_inFlight = std::move(tuples);
}

QList<QByteArray> DataSetDestination::sentTuples() const
{
    // Rebuilds the sent rows as SQL tuples, which m_insertPrefix can take because parameters and
    // insert columns share one order. Numbers and dates come out quoted as well, and the server
    // converts them: 5, a null and a default give ('5', NULL, DEFAULT).
    QList<QByteArray> tuples;
    const int columns = m_bulk->paramCount();
    for (int r = 0; r < m_bulk->sentRowCount(); ++r) {
        QByteArray tuple = "(";
        for (int p = 0; p < columns; ++p) {
            if (p)
                tuple += ", ";
            QByteArrayView value;
            switch (m_bulk->sentValue(r, p, &value)) {
            case db::BulkStatement::Kind::Null:
                tuple += "NULL";
                break;
            case db::BulkStatement::Kind::Default:
                tuple += "DEFAULT";
                break;
            case db::BulkStatement::Kind::Text:
                m_conn->appendQuotedBytes(tuple, value);
                break;
            }
        }
        tuple += ')';
        tuples.append(tuple);
    }
    return tuples;
}

void DataSetDestination::collectBulkRun()
{
    try {
        m_bulk->endExecute();
    } catch (const db::DbError& e) {
        if (isFatal(e))
            fail(e);
        // The statement left nothing behind: each row once more on its own, before the batches
        // behind it go out.
        replay(sentTuples());
        return;
    }
    // The batch succeeded as a whole, so each of its rows gets the default outcome, the same one
    // replay() records for a success.
    m_completed.insert(m_completed.size(), m_bulk->sentRowCount(), Outcome{});
}

void DataSetDestination::collect()
{
    if (m_bulk) {
        // Takes the results of all bulk runs still out, so that on return the connection is free
        // for other statements.
        while (m_bulk->runsInFlight() > 0)
            collectBulkRun();
    }
    if (m_inFlight.isEmpty())
        return;
    // Moved out before the result is taken, so m_inFlight is already empty when an error leads to
    // replay() or fail().
    const QList<QByteArray> tuples = std::exchange(m_inFlight, {});
    try {
        m_conn->endExecute();
    } catch (const db::DbError& e) {
        if (isFatal(e))
            fail(e);
        // Batches are used only on engines that undo a failed statement, so none of these rows is
        // in the table yet and sending them again makes no duplicates.
        replay(tuples);
        return;
    }
    for (qsizetype i = 0; i < tuples.size(); ++i)
        m_completed.append(Outcome{});
}

void DataSetDestination::replay(const QList<QByteArray>& tuples)
{
    // Sending the rows singly shows which one the server refuses: if the second of three is bad,
    // the outcomes are success, failure with the server's message, success. A fatal error stops
    // the loop, and the remaining rows get no outcome.
    for (const QByteArray& tuple : tuples) {
        try {
            m_conn->execute(text(m_insertPrefix + tuple));
            m_completed.append(Outcome{});
        } catch (const db::DbError& e) {
            if (isFatal(e))
                fail(e);
            m_completed.append(Outcome{false, e.message()});
        }
    }
}

void DataSetDestination::flush()
{
    // A broken run has nothing left to send. Otherwise dispatch() must come first, so that
    // collect() also waits for the batch it has just sent; afterwards each queued row has its
    // outcome.
    if (m_broken)
        return;
    dispatch();
    collect();
}

void DataSetDestination::commit()
{
    if (m_broken)
        return;
    flush();
    if (m_inTransaction) {
        run("COMMIT");
        // Lets ensureTransaction() open a new transaction for the next statement. What was
        // committed here is out of reach of a later endRun(false).
        m_inTransaction = false;
    }
}

QList<Destination::Outcome> DataSetDestination::takeCompleted()
{
    // Empties the list while handing it over, so an outcome is reported once. They stand in the
    // order in which the rows were queued.
    return std::exchange(m_completed, {});
}

} // namespace calvenor::importer
