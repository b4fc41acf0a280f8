#include "import/DataSetDestination.h"

#include "import/ZErevaz2Convert.h"
#include "import/ZErevaz2Formats.h"
#include "import/ZErevazConsts.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"

namespace calvenor::importer {

namespace {

constexpr int DeadlockCode = 1213;
constexpr int LockWaitTimeoutCode = 1205;

bool isBinary(const db::Field& f)
{
    return f.type == db::FieldType::Bytes || f.type == db::FieldType::Blob;
}

QString dateLiteralText(const db::Field& f, const QDateTime& dt)
{
    const QTime t = dt.time();
    const QString time = t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz")
                                             : QStringLiteral("hh:mm:ss"));
    switch (f.type) {
    case db::FieldType::Date:
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    case db::FieldType::Time:
        return time;
    default:
        return dt.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time;
    }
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
    m_maxRows = qMax(1, rows);
    m_maxBytes = qMax(1024, bytes);
}

int DataSetDestination::columnIndex(const QString& name) const
{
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
    return m_conn->decodesUtf8() ? text.toUtf8() : text.toLatin1();
}

QString DataSetDestination::text(const QByteArray& b) const
{
    return m_conn->decodesUtf8() ? QString::fromUtf8(b) : QString::fromLatin1(b);
}

bool DataSetDestination::isFatal(const db::DbError& e) const
{
    return e.isConnectionLost() || e.code() == DeadlockCode || e.code() == LockWaitTimeoutCode;
}

void DataSetDestination::fail(const db::DbError& error)
{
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
    if (m_inTransaction)
        return;
    run("START TRANSACTION");
    m_inTransaction = true;
}

void DataSetDestination::beginRun(const RunSettings& settings)
{
    if (!isActive())
        throw EZErevazError(ZErevazLoadStr(ids::DataSetNotOpen));
    const QString table = m_query->writeTable();
    if (table.isEmpty())
        throw EZErevazError(ZErevazLoadStr(ids::DataSetNotWritable));
    m_conn = m_query->connection()->mainConnection();
    m_settings = settings;
    m_broken = false;
    m_inTransaction = false;
    m_action = Action::None;
    m_completed.clear();
    m_batch.clear();
    m_batchTuples.clear();
    m_inFlight.clear();
    const QString database = m_query->writeDatabase();
    m_table = bytes(db::quoteQualified(database, table));

    const db::FieldList& fields = m_query->fields();
    m_names.clear();
    m_classes.clear();
    for (const db::Field& f : fields) {
        const bool ofTable = f.originalTable.isEmpty() ? false : f.originalTable == table;
        const FieldTypeClass cls = ofTable ? fieldTypeClass(f) : FieldTypeClass::NotWritten;
        m_classes.append(cls);
        m_names.append(cls == FieldTypeClass::NotWritten
                           ? QByteArray()
                           : bytes(db::quoteIdentifier(f.originalName.isEmpty() ? f.name
                                                                                : f.originalName)));
    }
    m_values = QList<QByteArray>(fields.size());

    m_insertColumns.clear();
    QByteArrayList names;
    for (int c : settings.columns) {
        if (c >= 0 && c < fields.size() && !m_names[c].isEmpty() && !m_insertColumns.contains(c)) {
            m_insertColumns.append(c);
            names.append(m_names[c]);
        }
    }
    m_insertPrefix = "INSERT INTO " + m_table + " (" + names.join(", ") + ") VALUES ";

    m_handlerWasPaused = m_conn->isErrorHandlerPaused();
    m_conn->setErrorHandlerPaused(true);
    m_running = true;
    try {
        m_primaryKey = m_query->primaryKeyFields();
        for (int c : m_primaryKey) {
            if (m_names[c].isEmpty())
                m_primaryKey.clear(); // a key column the query renames or computes
        }
        const QString charset = m_conn->params().charset.isEmpty() ? QStringLiteral("utf8mb4")
                                                                   : m_conn->params().charset;
        m_binaryCollation = bytes(charset + QStringLiteral("_bin"));

        db::Query info(m_conn);
        info.setMacroCheck(false);
        info.setSql(QStringLiteral("SELECT e.TRANSACTIONS, @@max_allowed_packet FROM "
                                   "information_schema.TABLES t JOIN information_schema.ENGINES e "
                                   "ON e.ENGINE = t.ENGINE WHERE t.TABLE_SCHEMA = %1 AND "
                                   "t.TABLE_NAME = %2")
                        .arg(m_conn->quoteString(database.isEmpty() ? m_conn->database() : database),
                             m_conn->quoteString(table)));
        info.setFetchAll(true);
        info.open();
        const bool transactional =
            info.rowCount() > 0 && info.text(0, 0).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
        if (info.rowCount() > 0) {
            const qint64 packet = info.text(0, 1).toLongLong();
            if (packet > 0)
                m_maxBytes = int(qMin<qint64>(m_maxBytes, packet / 2));
        }
        // A failed multi-row INSERT leaves no row behind only where the engine undoes statements.
        m_batching = settings.mode == TZErevazMode::qimInsertAll && transactional &&
                     !m_insertColumns.isEmpty();
    } catch (const db::DbError& e) {
        endRun(false);
        if (isFatal(e))
            throw DestinationFailure(e.message());
        throw;
    }
}

void DataSetDestination::endRun(bool keep)
{
    if (!m_running)
        return;
    m_running = false;
    try {
        if (keep && !m_broken) {
            flush();
            if (m_inTransaction)
                run("COMMIT");
        } else if (m_inTransaction && m_conn->isConnected()) {
            m_conn->execute(QStringLiteral("ROLLBACK"));
        }
    } catch (...) {
        m_inTransaction = false;
        m_conn->setErrorHandlerPaused(m_handlerWasPaused);
        throw;
    }
    m_inTransaction = false;
    m_conn->setErrorHandlerPaused(m_handlerWasPaused);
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

DataSetDestination::Literal DataSetDestination::literalFor(int column, const QString& value,
                                                          QByteArray& out) const
{
    const db::Field& f = m_query->field(column);
    const FieldTypeClass cls = m_classes.value(column, FieldTypeClass::NotWritten);
    out.clear();
    if (cls == FieldTypeClass::NotWritten)
        return Literal::Unset;
    const QString trimmed = trimControls(value);
    if (m_settings.formats->nullValues.contains(trimmed)) {
        out = "NULL";
        return Literal::Value;
    }
    if (cls == FieldTypeClass::Text) {
        m_conn->appendQuoted(out, value);
        return Literal::Value;
    }
    // An empty text gives no value: the column keeps its default (insert) or value (update).
    if (trimmed.isEmpty())
        return Literal::Unset;
    switch (cls) {
    case FieldTypeClass::Integer:
        if (const auto n = integerFieldText(trimmed, *m_settings.formats)) {
            out = n->toLatin1();
            return Literal::Value;
        }
        break;
    case FieldTypeClass::Float:
    case FieldTypeClass::Currency:
        if (const auto n = floatFieldText(trimmed, *m_settings.formats)) {
            out = n->toLatin1();
            return Literal::Value;
        }
        break;
    case FieldTypeClass::Boolean:
        out = booleanFieldValue(trimmed, *m_settings.formats) ? "1" : "0";
        return Literal::Value;
    case FieldTypeClass::DateTime:
        if (const auto dt = TextToDateTime(trimmed, *m_settings.formats)) {
            out = '\'' + dateLiteralText(f, *dt).toLatin1() + '\'';
            return Literal::Value;
        }
        break;
    default:
        break;
    }
    return Literal::Failed;
}

bool DataSetDestination::locate(const QList<int>& columns, const QStringList& values,
                                bool caseSensitive)
{
    if (m_broken || columns.isEmpty())
        return false;
    flush(); // rows still queued must be found too
    QByteArrayList terms;
    for (int k = 0; k < columns.size(); ++k) {
        const int c = columns[k];
        if (c < 0 || c >= m_names.size() || m_names[c].isEmpty())
            return false;
        QByteArray literal;
        const Literal kind = literalFor(c, values.value(k), literal);
        if (kind == Literal::Failed)
            return false;
        if (kind == Literal::Unset || literal == "NULL") {
            terms.append(m_names[c] + " IS NULL");
        } else if (caseSensitive && m_classes[c] == FieldTypeClass::Text &&
                   !isBinary(m_query->field(c))) {
            terms.append(m_names[c] + " = " + literal + " COLLATE " + m_binaryCollation);
        } else {
            terms.append(m_names[c] + " = " + literal);
        }
    }
    const QByteArray where = " WHERE " + terms.join(" AND ");
    QByteArrayList keyNames;
    for (int c : m_primaryKey)
        keyNames.append(m_names[c]);
    ensureTransaction();
    db::Query q(m_conn);
    q.setMacroCheck(false);
    q.setFetchAll(true);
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
    if (keyNames.isEmpty()) {
        m_located = where + " LIMIT 1";
        return true;
    }
    QByteArrayList keyTerms;
    for (int k = 0; k < m_primaryKey.size(); ++k) {
        const db::Field& f = m_query->field(m_primaryKey[k]);
        QByteArray literal;
        if (isBinary(f))
            literal = "X'" + q.cell(0, k).toByteArray().toHex() + '\'';
        else
            m_conn->appendQuoted(literal, q.text(0, k));
        keyTerms.append(keyNames[k] + " = " + literal);
    }
    m_located = " WHERE " + keyTerms.join(" AND ");
    return true;
}

void DataSetDestination::insertRow()
{
    m_action = Action::Insert;
    m_values.fill(QByteArray());
}

void DataSetDestination::editRow()
{
    m_action = Action::Edit;
    m_values.fill(QByteArray());
}

void DataSetDestination::deleteRow()
{
    m_action = Action::None;
    flush();
    ensureTransaction();
    run("DELETE FROM " + m_table + m_located);
}

void DataSetDestination::writeValue(int column, const QString& value)
{
    if (m_action == Action::None || column < 0 || column >= m_values.size())
        return;
    QByteArray literal;
    if (literalFor(column, value, literal) == Literal::Failed) {
        throw EZErevazError(
            ZErevazLoadStr(ids::ValueNotConvertible, {value, m_query->field(column).name}));
    }
    m_values[column] = literal;
}

Destination::PostResult DataSetDestination::postRow()
{
    const Action action = m_action;
    m_action = Action::None;
    if (action == Action::Insert) {
        QByteArray tuple;
        tuple.reserve(16 * m_insertColumns.size());
        tuple += '(';
        for (int k = 0; k < m_insertColumns.size(); ++k) {
            if (k)
                tuple += ", ";
            const QByteArray& v = m_values[m_insertColumns[k]];
            tuple += v.isEmpty() ? QByteArray("DEFAULT") : v;
        }
        tuple += ')';
        if (m_batching) {
            if (m_batch.isEmpty())
                m_batch = m_insertPrefix;
            else
                m_batch += ", ";
            m_batch += tuple;
            m_batchTuples.append(tuple);
            if (m_batchTuples.size() >= m_maxRows || m_batch.size() >= m_maxBytes)
                dispatch();
            return PostResult::Queued;
        }
        flush();
        ensureTransaction();
        run(m_insertPrefix + tuple);
        return PostResult::Done;
    }
    if (action == Action::Edit) {
        QByteArrayList sets;
        for (int c : m_insertColumns) {
            if (!m_values[c].isEmpty())
                sets.append(m_names[c] + " = " + m_values[c]);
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
    m_action = Action::None;
}

void DataSetDestination::dispatch()
{
    if (m_batchTuples.isEmpty())
        return;
    collect();
    ensureTransaction();
    const QByteArray sql = std::exchange(m_batch, QByteArray());
    QList<QByteArray> tuples = std::exchange(m_batchTuples, {});
    try {
        m_conn->beginExecute(sql);
    } catch (const db::DbError& e) {
        if (isFatal(e))
            fail(e);
        replay(tuples);
        return;
    }
    m_inFlight = std::move(tuples);
}

void DataSetDestination::collect()
{
    if (m_inFlight.isEmpty())
        return;
    const QList<QByteArray> tuples = std::exchange(m_inFlight, {});
    try {
        m_conn->endExecute();
    } catch (const db::DbError& e) {
        if (isFatal(e))
            fail(e);
        // The statement left nothing behind: each row once more on its own.
        replay(tuples);
        return;
    }
    for (qsizetype i = 0; i < tuples.size(); ++i)
        m_completed.append(Outcome{});
}

void DataSetDestination::replay(const QList<QByteArray>& tuples)
{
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
        m_inTransaction = false;
    }
}

QList<Destination::Outcome> DataSetDestination::takeCompleted()
{
    return std::exchange(m_completed, {});
}

} // namespace calvenor::importer
