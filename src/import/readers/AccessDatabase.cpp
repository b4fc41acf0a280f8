#include "import/readers/AccessDatabase.h"

#include "import/ImportTexts.h"
#include "import/readers/AccessReaderProtocol.h"
#include "platform/TextTable.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimeZone>

#include <cmath>

#include <sys/resource.h>
#include <unistd.h>

namespace calvenor::importer {

namespace ar = accessreader;

namespace {

QString accessText(const QString& id, const QStringList& args = {})
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("import"));
    const QString text = table.text(id);
    return args.isEmpty() ? text : formatText(text, args);
}

QString accessText(const char* id, const QStringList& args = {})
{
    return accessText(QString::fromLatin1(id), args);
}

// The helper process: beside the program (the build puts both in its bin folder); a program
// built elsewhere, such as a test, takes the helper's path in that folder.
QString helperPath()
{
    const QString name = QStringLiteral("calvenor-access-reader");
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return QStringLiteral(CALVENOR_ACCESS_READER);
}

// A damaged file can make the library allocate without end or never finish a row: the helper
// runs in a capped address space, and a helper that sends nothing for this long is stopped.
constexpr int FrameTimeoutSeconds = 20;
// How often a wait for the helper asks whether to stop.
constexpr int StopPollMs = 50;
// A damaged file can also make the library allocate while it sends nothing: a helper that grows
// by this much without sending a frame, or past the second bound, is stopped at once. Rows read
// in place; the largest that grow the helper are memos of a few MiB.
constexpr qint64 GrowthBound = qint64(64) << 20;
constexpr qint64 ResidentBound = qint64(384) << 20;
constexpr int MemoryPollMs = 200;

// The resident memory of a process in bytes, -1 when it cannot be read.
qint64 residentBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readLine(128).split(' ');
    bool ok = false;
    const qint64 pages = fields.value(1).toLongLong(&ok);
    return ok ? pages * qint64(sysconf(_SC_PAGESIZE)) : -1;
}

} // namespace

// The memory of a helper, looked at while a frame is waited for.
struct HelperWatch
{
    QElapsedTimer sinceCheck;
    qint64 baseline = -1; // resident bytes when frames last came
    bool framesCame = false;

    // The resident bytes when the helper grew past the bounds, else 0.
    qint64 overgrown(const QProcess& p)
    {
        if (sinceCheck.isValid() && sinceCheck.elapsed() < MemoryPollMs)
            return 0;
        sinceCheck.start();
        const qint64 now = residentBytes(p.processId());
        if (now < 0)
            return 0;
        if (baseline < 0 || framesCame) {
            baseline = now;
            framesCame = false;
        }
        return now > ResidentBound || now - baseline > GrowthBound ? now : 0;
    }
};

struct AccessDatabase::State
{
    std::unique_ptr<QProcess> rows;
    HelperWatch watch;
    QStringList values;
    QList<bool> nulls;
    QList<QDateTime> dates;
};

// Starts the helper; its frames are then read with readFrame.
static std::unique_ptr<QProcess> startHelper(const QStringList& args, const QString& fileName)
{
    auto p = std::make_unique<QProcess>();
    p->setProgram(helperPath());
    p->setArguments(args);
    p->setStandardErrorFile(QProcess::nullDevice());
#if !defined(__SANITIZE_ADDRESS__)
    p->setChildProcessModifier([] {
        const rlimit limit{ar::AddressSpaceLimit, ar::AddressSpaceLimit};
        setrlimit(RLIMIT_AS, &limit);
    });
#endif
    p->start(QIODevice::ReadOnly);
    if (!p->waitForStarted(30000))
        throw ImportError(accessText("access.helperMissing", {p->program(), fileName}));
    return p;
}

// The next frame; throws the helper's error, a "reader stopped" error when it ended without
// one, a "damaged" error when it sends no frame in time and a "cancelled" error when `stop` says
// so while waiting (the helper is ended in both cases).
static QByteArray readFrame(QProcess& p, const QString& fileName,
                            const AccessDatabase::StopCheck& stop, HelperWatch& watch)
{
    QDataStream s(&p);
    s.setVersion(ar::StreamVersion);
    QByteArray payload;
    const QDeadlineTimer deadline{std::chrono::seconds(FrameTimeoutSeconds)};
    for (;;) {
        s.startTransaction();
        s >> payload;
        if (s.commitTransaction())
            break;
        if (stop && stop()) {
            p.kill();
            p.waitForFinished(30000);
            throw ImportError(accessText("access.cancelled", {fileName}));
        }
        if (const qint64 grown = watch.overgrown(p)) {
            p.kill();
            p.waitForFinished(30000);
            throw ImportError(
                accessText("access.readerMemory", {QString::number(grown >> 20), fileName}));
        }
        const int slice = int(qBound<qint64>(1, deadline.remainingTime(), qint64(StopPollMs)));
        if (!p.waitForReadyRead(slice)) {
            if (p.state() == QProcess::Running && deadline.hasExpired()) {
                p.kill();
                p.waitForFinished(30000);
                throw ImportError(accessText("access.readerTimeout",
                                             {fileName, QString::number(FrameTimeoutSeconds)}));
            }
            if (p.state() == QProcess::Running)
                continue;
            // The helper ended: what it wrote is all there is.
            s.startTransaction();
            s >> payload;
            if (s.commitTransaction())
                break;
            throw ImportError(accessText("access.readerStopped", {fileName}));
        }
    }
    watch.framesCame = true;
    if (payload.isEmpty())
        throw ImportError(accessText("access.readerStopped", {fileName}));
    if (payload[0] == ar::Failure) {
        QDataStream in(payload);
        in.setVersion(ar::StreamVersion);
        qint8 tag = 0;
        QString id;
        QStringList args;
        in >> tag >> id >> args;
        throw ImportError(accessText(id, args));
    }
    return payload;
}

static AccessDatabase::ColumnKind columnKind(quint8 kind)
{
    switch (kind) {
    case ar::DateTimeKind:
        return AccessDatabase::ColumnKind::DateTime;
    case ar::MemoKind:
        return AccessDatabase::ColumnKind::Memo;
    case ar::BooleanKind:
        return AccessDatabase::ColumnKind::Boolean;
    case ar::NumberKind:
        return AccessDatabase::ColumnKind::Number;
    default:
        return AccessDatabase::ColumnKind::Plain;
    }
}

static void stopHelper(std::unique_ptr<QProcess>& p)
{
    if (!p)
        return;
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(30000);
    }
    p.reset();
}

AccessDatabase::AccessDatabase(const QString& fileName, const QString& password, StopCheck stop)
    : m_state(std::make_unique<State>()), m_fileName(fileName), m_stop(std::move(stop))
{
    // The library reads databases without checking their password.
    Q_UNUSED(password)
    if (!QFileInfo(fileName).isFile())
        throw ImportError(accessText("access.notFound", {fileName}));
    std::unique_ptr<QProcess> p = startHelper({QStringLiteral("--list"), fileName}, fileName);
    HelperWatch watch;
    try {
        for (;;) {
            const QByteArray frame = readFrame(*p, fileName, m_stop, watch);
            if (frame[0] == ar::End)
                break;
            if (frame[0] != ar::Object)
                throw ImportError(accessText("access.readerStopped", {fileName}));
            QDataStream in(frame);
            in.setVersion(ar::StreamVersion);
            qint8 tag = 0;
            quint8 kind = 0;
            QString name;
            in >> tag >> kind >> name;
            m_objects.append({name, kind == 1 ? ObjectKind::Query : ObjectKind::Table});
        }
    } catch (...) {
        stopHelper(p);
        throw;
    }
    stopHelper(p);
}

AccessDatabase::~AccessDatabase()
{
    stopHelper(m_state->rows);
}

QStringList AccessDatabase::tableNames() const
{
    QStringList names;
    for (const Object& o : m_objects) {
        if (o.kind == ObjectKind::Table)
            names.append(o.name);
    }
    return names;
}

bool AccessDatabase::findObject(const QString& name, Object& found) const
{
    for (const Object& o : m_objects) {
        if (o.name.compare(name, Qt::CaseInsensitive) == 0) {
            found = o;
            return true;
        }
    }
    return false;
}

void AccessDatabase::close()
{
    stopHelper(m_state->rows);
    m_columns.clear();
    m_state->values.clear();
    m_state->nulls.clear();
    m_state->dates.clear();
}

void AccessDatabase::openTable(const QString& name)
{
    close();
    Object object;
    if (!findObject(name, object))
        throw ImportError(accessText("access.noTable", {name}));
    if (object.kind == ObjectKind::Query)
        throw ImportError(accessText("access.queryNotSupported", {object.name}));
    openRows({QStringLiteral("--table"), m_fileName, object.name});
}

void AccessDatabase::openQuery(const QString& sql)
{
    close();
    openRows({QStringLiteral("--query"), m_fileName, sql});
}

void AccessDatabase::openRows(const QStringList& args)
{
    m_state->rows = startHelper(args, m_fileName);
    m_state->watch = HelperWatch();
    try {
        const QByteArray frame = readFrame(*m_state->rows, m_fileName, m_stop, m_state->watch);
        if (frame[0] != ar::Columns)
            throw ImportError(accessText("access.readerStopped", {m_fileName}));
        QDataStream in(frame);
        in.setVersion(ar::StreamVersion);
        qint8 tag = 0;
        quint32 count = 0;
        in >> tag >> count;
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            QString name;
            qint32 type = 0;
            quint8 kind = 0;
            in >> name >> type >> kind;
            m_columns.append({name, type, columnKind(kind)});
        }
    } catch (...) {
        close();
        throw;
    }
    const int n = int(m_columns.size());
    m_state->values = QStringList(n);
    m_state->nulls = QList<bool>(n, true);
    m_state->dates = QList<QDateTime>(n);
}

QStringList AccessDatabase::columnNames() const
{
    QStringList names;
    for (const Column& c : m_columns)
        names.append(c.name);
    return names;
}

int AccessDatabase::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool AccessDatabase::fetch()
{
    State& s = *m_state;
    if (!s.rows)
        return false;
    const QByteArray frame = readFrame(*s.rows, m_fileName, m_stop, s.watch);
    if (frame[0] == ar::End) {
        stopHelper(s.rows);
        return false;
    }
    if (frame[0] != ar::Row)
        throw ImportError(accessText("access.readerStopped", {m_fileName}));
    QDataStream in(frame);
    in.setVersion(ar::StreamVersion);
    qint8 tag = 0;
    in >> tag;
    for (int i = 0; i < m_columns.size(); ++i) {
        quint8 flag = ar::Null;
        in >> flag;
        s.values[i].clear();
        s.dates[i] = QDateTime();
        s.nulls[i] = true;
        if (flag == ar::Text) {
            in >> s.values[i];
            s.nulls[i] = false;
        } else if (flag == ar::Date) {
            double serial = 0;
            in >> serial;
            s.dates[i] = fromSerial(serial);
            s.nulls[i] = false;
            // A serial outside Access's years keeps its number, for the reason that refuses it.
            s.values[i] = s.dates[i].isValid()
                              ? s.dates[i].toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                              : QString::number(serial, 'g', 17);
        }
    }
    if (in.status() != QDataStream::Ok)
        throw ImportError(accessText("access.readerStopped", {m_fileName}));
    return true;
}

bool AccessDatabase::isNull(int column) const
{
    return m_state->nulls.value(column, true);
}

QString AccessDatabase::text(int column) const
{
    return m_state->values.value(column);
}

QDateTime AccessDatabase::dateTime(int column) const
{
    return m_state->dates.value(column);
}

QDateTime AccessDatabase::fromSerial(double serial)
{
    if (!std::isfinite(serial) || serial < -657434.0 || serial >= 2958466.0)
        return QDateTime();
    // The whole part counts days from day zero, the fraction (also for days before it) is the
    // time of day.
    const double days = std::trunc(serial);
    qint64 seconds = std::llround(std::fabs(serial - days) * 86400.0);
    qint64 day = qint64(days);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    if (!date.isValid() || date.year() > 9999)
        return QDateTime();
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)), QTimeZone::utc());
}

} // namespace calvenor::importer
