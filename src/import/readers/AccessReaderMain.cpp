// calvenor-access-reader --list FILE | --table FILE NAME | --query FILE SQL
//
// Reads a Microsoft Access database through mdbtools' library and writes what it finds in the
// frames of AccessReaderProtocol.h. The import runs the library in this process of its own, so
// that a damaged file on which the library fails (it may abort or exhaust memory) ends this
// process, which the import reports as an error, and not the program.
#include "import/readers/AccessReaderProtocol.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

extern "C" {
#include <mdbsql.h>
#include <mdbtools.h>
}

namespace ar = calvenor::importer::accessreader;

namespace {

// Values up to this size are read whole (memos included).
constexpr size_t BindSize = 256 * 1024;

QFile out;

void writeFrame(const QByteArray& payload)
{
    QDataStream s(&out);
    s.setVersion(ar::StreamVersion);
    s << payload;
}

[[noreturn]] void fail(const char* id, const QStringList& args = {})
{
    QByteArray payload;
    QDataStream s(&payload, QIODevice::WriteOnly);
    s.setVersion(ar::StreamVersion);
    s << qint8(ar::Failure) << QString::fromLatin1(id) << args;
    writeFrame(payload);
    out.flush();
    std::_Exit(1);
}

quint8 kindOf(int type)
{
    switch (type) {
    case MDB_DATETIME:
        return ar::DateTimeKind;
    case MDB_MEMO:
    case MDB_OLE:
        return ar::MemoKind;
    case MDB_BOOL:
        return ar::BooleanKind;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
    case MDB_COMPLEX:
        return ar::NumberKind;
    default:
        return ar::PlainKind;
    }
}

MdbHandle* openDatabase(const QString& file)
{
    MdbHandle* mdb = mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
    if (!mdb)
        fail("access.openFailed", {file});
    mdb_set_bind_size(mdb, BindSize);
    mdb_set_boolean_fmt_numbers(mdb);
    if (!mdb_read_catalog(mdb, MDB_ANY))
        fail("access.openFailed", {file});
    return mdb;
}

void list(const QString& file)
{
    MdbHandle* mdb = openDatabase(file);
    QList<QByteArray> queries;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        const QString name = QString::fromUtf8(entry->object_name);
        QByteArray payload;
        QDataStream s(&payload, QIODevice::WriteOnly);
        s.setVersion(ar::StreamVersion);
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry)) {
            s << qint8(ar::Object) << quint8(0) << name;
            writeFrame(payload);
        } else if (entry->object_type == MDB_QUERY && !name.startsWith(QLatin1Char('~'))) {
            // Queries whose names begin with "~" hold the record sources of forms and reports.
            s << qint8(ar::Object) << quint8(1) << name;
            queries.append(payload);
        }
    }
    for (const QByteArray& q : queries)
        writeFrame(q);
    writeFrame(QByteArray(1, ar::End));
    mdb_close(mdb);
}

struct Bound
{
    // Left untouched where no value reaches: a table of many columns does not hold their whole
    // size in memory (the program stops a reader that grows without sending anything).
    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<int> lengths;
    std::vector<MdbColumn*> sources; // the table column of each result column
    std::vector<int> sourceIndexes;  // its place in the table, -1 none
    std::vector<quint8> kinds;
};

// The library binds a NULL and a zero-length text alike, as the empty string: the null mask of
// the row just fetched (the table's row before cur_row, on the page in pg_buf) tells them
// apart. Per table column, 1 for NULL; empty when the row cannot be read again.
std::vector<char> fetchedNulls(MdbHandle* mdb, MdbTableDef* table)
{
    int start = 0;
    size_t size = 0;
    if (!table || table->cur_row == 0 || table->num_cols == 0 ||
        mdb_find_row(mdb, int(table->cur_row) - 1, &start, &size) != 0)
        return {};
    std::vector<MdbField> fields(table->num_cols);
    if (mdb_crack_row(table, start & 0x1fff, size, fields.data()) < 0)
        return {};
    std::vector<char> nulls(table->num_cols, 0);
    for (const MdbField& f : fields) {
        if (f.colnum >= 0 && unsigned(f.colnum) < table->num_cols)
            nulls[size_t(f.colnum)] = char(f.is_null);
    }
    return nulls;
}

void writeColumns(const QStringList& names, const std::vector<int>& types, Bound& b)
{
    QByteArray payload;
    QDataStream s(&payload, QIODevice::WriteOnly);
    s.setVersion(ar::StreamVersion);
    s << qint8(ar::Columns) << quint32(names.size());
    for (int i = 0; i < names.size(); ++i) {
        b.kinds.push_back(kindOf(types[size_t(i)]));
        s << names[i] << qint32(types[size_t(i)]) << b.kinds.back();
    }
    writeFrame(payload);
}

void allocate(Bound& b, unsigned count)
{
    b.buffers.clear();
    for (unsigned i = 0; i < count; ++i) {
        b.buffers.push_back(std::make_unique_for_overwrite<char[]>(BindSize + 1));
        b.buffers.back()[0] = 0;
    }
    b.lengths.assign(count, 0);
}

void writeRows(MdbHandle* rowHandle, MdbTableDef* table, Bound& b,
               const std::function<bool()>& fetch)
{
    for (;;) {
        for (size_t i = 0; i < b.buffers.size(); ++i) {
            b.buffers[i][0] = 0;
            b.lengths[i] = 0;
        }
        if (!fetch())
            break;
        const std::vector<char> nulls = fetchedNulls(rowHandle, table);
        QByteArray payload;
        QDataStream s(&payload, QIODevice::WriteOnly);
        s.setVersion(ar::StreamVersion);
        s << qint8(ar::Row);
        for (size_t i = 0; i < b.buffers.size(); ++i) {
            char* buffer = b.buffers[i].get();
            buffer[BindSize] = 0;
            const size_t length = std::strlen(buffer);
            MdbColumn* col = b.sources[i];
            const int source = b.sourceIndexes[i];
            // A Yes/No field keeps its value in the null mask and is never NULL.
            const bool known =
                source >= 0 && size_t(source) < nulls.size() && b.kinds[i] != ar::BooleanKind;
            const bool null = known ? nulls[size_t(source)] != 0 : b.lengths[i] == 0 && length == 0;
            if (null) {
                s << ar::Null;
            } else if (b.kinds[i] == ar::DateTimeKind) {
                // mdbtools prints no date before 1900 or after 9998: the value is sent as it is,
                // and one that is no date-time as the library's text (the program refuses it).
                if (col && col->cur_value_len == 8 && col->cur_value_start >= 0 &&
                    size_t(col->cur_value_start) + 8 <= sizeof rowHandle->pg_buf) {
                    s << ar::Date
                      << qFromLittleEndian<double>(rowHandle->pg_buf + col->cur_value_start);
                } else {
                    s << ar::Text << QString::fromUtf8(buffer, qsizetype(length));
                }
            } else {
                s << ar::Text << QString::fromUtf8(buffer, qsizetype(length));
            }
        }
        writeFrame(payload);
    }
    writeFrame(QByteArray(1, ar::End));
}

void readTable(const QString& file, const QString& name)
{
    MdbHandle* mdb = openDatabase(file);
    QByteArray wanted = name.toUtf8();
    MdbTableDef* table = mdb_read_table_by_name(mdb, wanted.data(), MDB_TABLE);
    if (!table)
        fail("access.noTable", {name});
    if (table->num_cols > MDB_MAX_COLS || !mdb_read_columns(table) ||
        table->columns->len != table->num_cols)
        fail("access.readFailed", {name});
    mdb_rewind_table(table);
    Bound b;
    allocate(b, table->num_cols);
    QStringList names;
    std::vector<int> types;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        names.append(QString::fromUtf8(col->name));
        types.push_back(col->col_type);
        b.sources.push_back(col);
        b.sourceIndexes.push_back(int(i));
        mdb_bind_column(table, int(i) + 1, b.buffers[i].get(), &b.lengths[i]);
    }
    writeColumns(names, types, b);
    writeRows(mdb, table, b, [table] { return mdb_fetch_row(table) != 0; });
    mdb_free_tabledef(table);
    mdb_close(mdb);
}

// The query as the library's parser takes it: line breaks and tabs between the words become
// blanks; quoted values and bracketed names keep every character as typed.
QString oneLine(const QString& sql)
{
    QString text = sql;
    QChar closing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!closing.isNull()) {
            if (c == closing)
                closing = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            closing = c;
        } else if (c == QLatin1Char('[')) {
            closing = QLatin1Char(']');
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) {
            text[i] = QLatin1Char(' ');
        }
    }
    return text.trimmed();
}

void runQuery(const QString& file, const QString& sql)
{
    MdbSQL* run = mdb_sql_init();
    QByteArray path = QFile::encodeName(file);
    if (!mdb_sql_open(run, path.data()) || !run->mdb)
        fail("access.openFailed", {file});
    mdb_set_bind_size(run->mdb, BindSize);
    mdb_set_boolean_fmt_numbers(run->mdb);
    const QByteArray text = oneLine(sql).toUtf8();
    mdb_sql_run_query(run, text.constData());
    if (mdb_sql_has_error(run))
        fail("access.queryFailed", {QString::fromUtf8(mdb_sql_last_error(run)).trimmed()});
    MdbTableDef* table = run->cur_table;
    if (!table)
        fail("access.queryFailed", {QStringLiteral("-")});
    if (run->num_columns > MDB_MAX_COLS || table->num_cols > MDB_MAX_COLS)
        fail("access.readFailed", {file});
    Bound b;
    allocate(b, run->num_columns);
    QStringList names;
    std::vector<int> types;
    for (unsigned i = 0; i < run->num_columns; ++i) {
        auto* sqlColumn = static_cast<MdbSQLColumn*>(g_ptr_array_index(run->columns, i));
        const QString name = QString::fromUtf8(sqlColumn->name);
        MdbColumn* source = nullptr;
        int sourceIndex = -1;
        for (unsigned j = 0; j < table->num_cols; ++j) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, j));
            if (name.compare(QString::fromUtf8(col->name), Qt::CaseInsensitive) == 0) {
                source = col;
                sourceIndex = int(j);
                break;
            }
        }
        names.append(source ? QString::fromUtf8(source->name) : name);
        types.push_back(source ? source->col_type : MDB_TEXT);
        b.sources.push_back(source);
        b.sourceIndexes.push_back(sourceIndex);
        mdb_sql_bind_column(run, int(i) + 1, b.buffers[i].get(), &b.lengths[i]);
    }
    writeColumns(names, types, b);
    writeRows(run->mdb, table, b, [run] { return mdb_sql_fetch_row(run, run->cur_table) != 0; });
    mdb_sql_exit(run);
}

} // namespace

int main(int argc, char** argv)
{
#if !defined(__SANITIZE_ADDRESS__)
    // A damaged file must not take the machine's memory: the library fails here instead.
    const rlimit memory{ar::AddressSpaceLimit, ar::AddressSpaceLimit};
    setrlimit(RLIMIT_AS, &memory);
#endif
    // Nor run without end on one: ten minutes of processor time read any table there is.
    const rlimit cpu{600, 600};
    setrlimit(RLIMIT_CPU, &cpu);
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 2;
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString file = argc > 2 ? QFile::decodeName(argv[2]) : QString();
    const QString what = argc > 3 ? QString::fromUtf8(argv[3]) : QString();
    if (mode == QLatin1String("--list") && argc == 3)
        list(file);
    else if (mode == QLatin1String("--table") && argc == 4)
        readTable(file, what);
    else if (mode == QLatin1String("--query") && argc == 4)
        runQuery(file, what);
    else {
        std::fputs(
            "usage: calvenor-access-reader --list FILE | --table FILE NAME | --query FILE SQL\n",
            stderr);
        return 2;
    }
    out.flush();
    return 0;
}
