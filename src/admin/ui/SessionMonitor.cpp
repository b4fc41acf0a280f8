/*
 * Shows the server's sessions, live charts of its status counters and its variables, and can end a
 * session or its running statement. Every refresh is one background read that fills a Snapshot,
 * which apply() spreads over the widgets on the GUI thread. m_read lets one such read run at a
 * time, and m_kill does the same for kills. buildCharts() has to run before the first read,
 * because the counters asked for are the keys of m_series. A finished kill, failed or not, leads
 * back into refresh().
 */
#include "admin/ui/SessionMonitor.h"

#include "admin/AdminTexts.h"
#include "admin/ResultRows.h"
#include "admin/ui/LoadingState.h"
#include "db/Connection.h"
#include "db/SqlText.h"
#include "platform/Job.h"
#include "admin/ui/BackgroundRead.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
#include "widgets/DocumentHost.h"
#include "widgets/PlainMessageBox.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace calvenor::admin {

// What one read brings: the process list and the counters, and at open the variables and the
// server status.
struct SessionMonitor::Snapshot
{
    // The two lists are set only by the opening read; left unset, they tell apply() to keep what
    // the lists already show.
    std::optional<ResultRows> variables;
    std::optional<ResultRows> status;
    ResultRows processes;
    ResultRows counters;
    // The connection id of the reader that took the snapshot; that reader can turn up in its own
    // process list, and updateKillButtons() compares against it.
    unsigned long readerId = 0;
};

namespace {

// One line of a chart: label is the name shown for it, counter the server status variable it
// follows and its key in m_series.
struct SeriesSpec
{
    const char* label;
    const char* counter;
    Qt::GlobalColor color;
};

// One chart tab; tab and title are text keys. The counter's value is divided by divisor and, with
// rate set, plotted as the change per second since the previous snapshot instead of as the value
// itself.
struct ChartSpec
{
    const char* tab;
    const char* title;
    bool rate;
    double divisor;
    std::initializer_list<SeriesSpec> series;
};

// Adding a line here is enough to have its counter read and plotted. Each counter should stand in
// one chart only: addStatusPoints() updates the single entry it finds under the name. Tab keys
// need their "monitor." prefix, which buildCharts() cuts off.
const ChartSpec Charts[] = {
    {"monitor.tabNetwork",
     "monitor.chartNetwork",
     true,
     1024.0,
     {{"KBytes_received", "Bytes_received", Qt::red}, {"KBytes_sent", "Bytes_sent", Qt::green}}},
    {"monitor.tabThreads",
     "monitor.chartThreads",
     false,
     1.0,
     {{"Threads_connected", "Threads_connected", Qt::red},
      {"Threads_running", "Threads_running", Qt::green}}},
    {"monitor.tabDml",
     "monitor.chartDml",
     true,
     1.0,
     {{"Delete", "Com_delete", Qt::magenta},
      {"Insert", "Com_insert", Qt::red},
      {"Select", "Com_select", Qt::blue},
      {"Update", "Com_update", Qt::green}}},
    {"monitor.tabDdl",
     "monitor.chartDdl",
     true,
     1.0,
     {{"Alter_table", "Com_alter_table", Qt::magenta},
      {"Create_db", "Com_create_db", Qt::red},
      {"Create_index", "Com_create_index", Qt::blue},
      {"create_table", "Com_create_table", Qt::green},
      {"Drop_db", "Com_drop_db", Qt::yellow},
      {"Drop_index", "Com_drop_index", Qt::gray},
      {"Drop_table", "Com_drop_table", Qt::darkCyan}}},
    {"monitor.tabDisk",
     "monitor.chartDisk",
     true,
     1.0,
     {{"Handler_delete", "Handler_delete", Qt::magenta},
      {"Handler_read_first", "Handler_read_first", Qt::red},
      {"Handler_read_key", "Handler_read_key", Qt::blue},
      {"Handler_update", "Handler_update", Qt::green},
      {"Handler_write", "Handler_write", Qt::yellow}}},
};

QTreeWidget* nameValueList(const char* name)
{
    auto* list = new QTreeWidget;
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({adminText("monitor.variableName"), adminText("monitor.value")});
    list->setColumnWidth(0, 100);
    return list;
}

QLabel* legend(const char* text, const QColor& color)
{
    auto* label = new QLabel(adminText(text));
    // A label does not paint its background by itself, so without this the legend colour would not
    // show. The text is fixed to black to stay readable on these colours under a dark theme.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

// The colours repeat those of the legend labels in the constructor, so a change has to be made in
// both places. Other commands give an invalid colour, which fillProcessList() takes as "leave the
// row as it is".
QColor commandColor(const QString& command)
{
    if (command == QLatin1String("Query"))
        return Qt::cyan;
    if (command == QLatin1String("Sleep"))
        return QColor(0xff, 0xff, 0xe1);
    if (command == QLatin1String("Killed"))
        return Qt::red;
    return {};
}

} // namespace

SessionMonitor::SessionMonitor(session::Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_fradata(new QTreeWidget),
      m_butRefresh(new QPushButton(adminText("monitor.refresh"))),
      m_buKill(new QPushButton(adminText("monitor.kill"))),
      m_buKillQuery(new QPushButton(adminText("monitor.killQuery"))),
      m_ediAutoRefresh(new QSpinBox), m_pacoStatistic(new QTabWidget),
      m_fraVars(nameValueList("fraVars")), m_fraServer(nameValueList("fraServer")),
      m_tmrRefresh(new QTimer(this))
{
    setObjectName(QStringLiteral("frmSessions"));
    setWindowTitle(adminText("monitor.caption"));
    m_fradata->setObjectName(QStringLiteral("fradata"));
    m_fradata->setRootIsDecorated(false);
    m_fradata->setSelectionMode(QAbstractItemView::SingleSelection);
    m_butRefresh->setObjectName(QStringLiteral("butRefresh"));
    m_buKill->setObjectName(QStringLiteral("buKill"));
    m_buKillQuery->setObjectName(QStringLiteral("buKillQuery"));
    m_ediAutoRefresh->setObjectName(QStringLiteral("ediAutoRefresh"));
    // Seconds between automatic refreshes. A spin box starts at 0 here, which means off, so
    // nothing is polled until the user sets a value.
    m_ediAutoRefresh->setRange(0, 3600);
    m_ediAutoRefresh->setToolTip(adminText("monitor.autoRefresh"));
    m_pacoStatistic->setObjectName(QStringLiteral("pacoStatistic"));
    m_pacoStatistic->setTabPosition(QTabWidget::South);
    m_tmrRefresh->setObjectName(QStringLiteral("tmrRefresh"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_butRefresh);
    bar->addWidget(m_ediAutoRefresh);
    bar->addWidget(m_buKill);
    bar->addWidget(m_buKillQuery);
    bar->addSpacing(20);
    bar->addWidget(new QLabel(adminText("monitor.status")));
    bar->addWidget(legend("monitor.killed", Qt::red));
    bar->addWidget(legend("monitor.sleep", QColor(0xff, 0xff, 0xe1)));
    bar->addWidget(legend("monitor.query", Qt::cyan));
    bar->addStretch();

    buildCharts();
    m_pacoStatistic->addTab(m_fraVars, adminText("monitor.tabVariables"));
    m_pacoStatistic->addTab(m_fraServer, adminText("monitor.tabServer"));

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_fradata);
    splitter->addWidget(m_pacoStatistic);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(splitter);

    connect(m_butRefresh, &QPushButton::clicked, this, &SessionMonitor::refresh);
    connect(m_tmrRefresh, &QTimer::timeout, this, &SessionMonitor::refresh);
    // Each change restarts the interval from now; 3600 gives 3,600,000 ms, well within an int.
    connect(m_ediAutoRefresh, &QSpinBox::valueChanged, this, [this](int seconds) {
        if (seconds > 0)
            m_tmrRefresh->start(seconds * 1000);
        else
            m_tmrRefresh->stop();
    });
    connect(m_buKill, &QPushButton::clicked, this, [this] { kill(false); });
    connect(m_buKillQuery, &QPushButton::clicked, this, [this] { kill(true); });
    connect(m_fradata, &QTreeWidget::itemSelectionChanged, this,
            &SessionMonitor::updateKillButtons);

    // Started before the first read, as the time on the charts is counted in seconds from here.
    m_clock.start();
    for (QTreeWidget* list : {m_fradata, m_fraVars, m_fraServer})
        showLoadingRow(list);
    // Nothing is selected yet, so this switches both kill buttons off until a row is chosen.
    updateKillButtons();
    startRead(true);
}

SessionMonitor::~SessionMonitor() = default;

SessionMonitor* SessionMonitor::show(session::Session& session, widgets::DocumentHost& host)
{
    auto* monitor = new SessionMonitor(session);
    QMdiSubWindow* window = host.documentArea()->addSubWindow(monitor);
    // Closing the sub-window deletes the monitor too, so the returned pointer is valid only while
    // it is open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
    return monitor;
}

void SessionMonitor::buildCharts()
{
    for (const ChartSpec& spec : Charts) {
        auto* chart = new QChart;
        chart->setTitle(adminText(spec.title));
        chart->setBackgroundBrush(Qt::white);
        auto* x = new QValueAxis;
        auto* y = new QValueAxis;
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        // Kept by chart, so that addStatusPoints() can rescale the axes of just the charts that
        // got a point.
        m_axes.insert(chart, {x, y});
        for (const SeriesSpec& s : spec.series) {
            auto* series = new QLineSeries;
            series->setName(QLatin1String(s.label));
            series->setColor(s.color);
            // A series can be attached to an axis only once it belongs to the chart, and the axes
            // have to be in the chart before that as well.
            chart->addSeries(series);
            series->attachAxis(x);
            series->attachAxis(y);
            m_series.insert(QLatin1String(s.counter),
                            SeriesInfo{series, chart, spec.rate, spec.divisor});
        }
        auto* view = new QChartView(chart);
        // Drops the eight characters of "monitor.": the key "monitor.tabNetwork" gives the object
        // name "tabNetwork".
        view->setObjectName(QLatin1String(spec.tab).mid(int(qstrlen("monitor."))));
        m_pacoStatistic->addTab(view, adminText(spec.tab));
    }
}

// Null for a counter that no chart follows.
QLineSeries* SessionMonitor::series(const QString& counter) const
{
    const auto it = m_series.constFind(counter);
    return it == m_series.constEnd() ? nullptr : it->series;
}

void SessionMonitor::refresh()
{
    // Variables and server status are not read again, so their lists keep the values from when the
    // monitor was opened.
    startRead(false);
}

void SessionMonitor::startRead(bool withLists)
{
    // A timer tick or click during a read is dropped, not queued, so a slow server does not pile
    // up reads.
    if (m_read)
        return;
    // Joins the keys into a quoted list, such as 'Com_insert','Com_delete', so the server returns
    // just the charted counters. The names go in unescaped, so a name in Charts must not contain a
    // quote.
    QString names;
    for (auto it = m_series.cbegin(); it != m_series.cend(); ++it)
        names += (names.isEmpty() ? QString() : QStringLiteral(",")) + QLatin1Char('\'') +
                 it.key() + QLatin1Char('\'');
    const QString countersSql =
        QStringLiteral("SHOW GLOBAL STATUS WHERE Variable_name IN (") + names + QLatin1Char(')');
    m_butRefresh->setEnabled(false);
    m_read = readInBackground<Snapshot>(
        m_session.connection(), this,
        [withLists, countersSql](db::Connection& reader, Job& job) {
            Snapshot snapshot;
            snapshot.readerId = reader.threadId();
            if (withLists) {
                snapshot.variables = readRows(reader, QStringLiteral("SHOW GLOBAL VARIABLES"));
                snapshot.status = readRows(reader, QStringLiteral("SHOW GLOBAL STATUS"));
            }
            // A cancelled job skips the statements still to come and returns the snapshot with
            // those parts empty.
            if (!job.isCancelled())
                snapshot.processes = readRows(reader, QStringLiteral("SHOW PROCESSLIST"));
            if (!job.isCancelled())
                snapshot.counters = readRows(reader, countersSql);
            return snapshot;
        },
        [this](Snapshot snapshot) {
            // Cleared in both callbacks: left set, it would make startRead() turn away every later
            // refresh.
            m_read = nullptr;
            m_butRefresh->setEnabled(true);
            apply(snapshot);
        },
        [this](const QString& error) {
            m_read = nullptr;
            m_butRefresh->setEnabled(true);
            m_session.showError(error);
        });
}

void SessionMonitor::apply(const Snapshot& snapshot)
{
    const std::pair<QTreeWidget*, const std::optional<ResultRows>*> lists[] = {
        {m_fraVars, &snapshot.variables}, {m_fraServer, &snapshot.status}};
    for (const auto& [list, rows] : lists) {
        if (!rows->has_value())
            continue;
        list->clear();
        // Rows are gathered first and added in one call, which spares the view an update for each
        // of the several hundred entries.
        QList<QTreeWidgetItem*> items;
        for (const QStringList& row : (*rows)->rows)
            items.append(new QTreeWidgetItem(QStringList{row.value(0), row.value(1)}));
        list->addTopLevelItems(items);
    }
    fillProcessList(snapshot);
    addStatusPoints(snapshot);
}

void SessionMonitor::fillProcessList(const Snapshot& snapshot)
{
    // Has to come before clear() and before m_idColumn changes, since it reads the old rows by the
    // old column.
    const qint64 selected = selectedId();
    const ResultRows& query = snapshot.processes;
    const int fieldCount = int(query.columns.size());
    m_fradata->clear();
    m_fradata->setHeaderLabels(query.columns);
    m_readerId = snapshot.readerId;
    // Without an Id column the first one is used, which keeps the index valid for selectedId().
    // The other columns may stay at -1 and are tested before use.
    m_idColumn = std::max(0, query.column(u"Id"));
    m_commandColumn = query.column(u"Command");
    m_userColumn = query.column(u"User");
    const int infoColumn = query.column(u"Info");
    QTreeWidgetItem* reselect = nullptr;
    for (int r = 0; r < query.rowCount(); ++r) {
        auto* item = new QTreeWidgetItem;
        // Other sessions' statements may carry passwords: never shown in clear.
        for (int c = 0; c < fieldCount; ++c)
            item->setText(c,
                          c == infoColumn ? db::maskPasswords(query.text(r, c)) : query.text(r, c));
        const QColor color =
            m_commandColumn >= 0 ? commandColor(query.text(r, m_commandColumn)) : QColor();
        if (color.isValid())
            for (int c = 0; c < fieldCount; ++c)
                item->setBackground(c, color);
        m_fradata->addTopLevelItem(item);
        // The selection is restored by id, as rows may move between reads. If that session is
        // gone, nothing is selected and the kill buttons go off.
        if (selected >= 0 && item->text(m_idColumn).toLongLong() == selected)
            reselect = item;
    }
    if (reselect)
        m_fradata->setCurrentItem(reselect);
    // Called even when the selection came back unchanged, because m_readerId may be a different
    // connection now.
    updateKillButtons();
}

// Adds one point to the series of each counter found and rescales the charts concerned. For a
// rate, Bytes_received going from 2,048,000 to 4,096,000 in 5 seconds is 2000 and then 4000 after
// division by 1024, so the point is 2000 / 5 = 400.
void SessionMonitor::addStatusPoints(const Snapshot& snapshot)
{
    const ResultRows* query = &snapshot.counters;
    const double now = double(m_clock.elapsed()) / 1000.0;
    const double elapsed = now - m_lastSeconds;
    QSet<QChart*> changed;
    for (int r = 0; r < query->rowCount(); ++r) {
        const auto it = m_series.find(query->text(r, 0));
        if (it == m_series.end())
            continue;
        SeriesInfo& info = *it;
        const double value = query->text(r, 1).toDouble() / info.divisor;
        double point = value;
        // The first snapshot has nothing to compare with and plots 0. A counter that fell, as
        // after a server restart, would give a negative rate and is held at 0.
        if (info.rate)
            point =
                info.hasLast && elapsed > 0 ? std::max(0.0, value - info.lastValue) / elapsed : 0.0;
        info.lastValue = value;
        info.hasLast = true;
        // Drops the oldest point once the limit is reached, so the chart becomes a moving window
        // and memory stays bounded.
        if (info.series->count() >= MaxPoints)
            info.series->remove(0);
        info.series->append(now, point);
        changed.insert(info.chart);
    }
    // Moved on only after the loop, since all series of a snapshot share the same elapsed time.
    m_lastSeconds = now;
    for (QChart* chart : changed) {
        // Starting maxY at 1 keeps the axis from collapsing when all values are 0: it then runs to
        // 1.1, while a peak of 50 gives 55.
        double minX = now, maxX = now, maxY = 1;
        for (QAbstractSeries* s : chart->series()) {
            // The cast holds because buildCharts() puts only QLineSeries into these charts;
            // another kind of series would need a check here.
            const auto* line = static_cast<QLineSeries*>(s);
            if (line->count() == 0)
                continue;
            // Points are appended in time order, so the first one is the oldest of its line.
            minX = std::min(minX, line->at(0).x());
            for (const QPointF& p : line->points())
                maxY = std::max(maxY, p.y());
        }
        const auto axes = m_axes.value(chart);
        // At least one second wide: a lone point at 2.5 gives the range 2.5 to 3.5 instead of an
        // empty one.
        axes.first->setRange(minX, std::max(maxX, minX + 1));
        axes.second->setRange(0, maxY * 1.1);
    }
}

// The id in the selected row, or -1 if there is none. A current item can be unselected, and a
// disabled row does not stand for a session, so both are ruled out; text that is not a number
// gives -1 too.
qint64 SessionMonitor::selectedId() const
{
    const QTreeWidgetItem* item = m_fradata->currentItem();
    if (!item || !item->isSelected() || !(item->flags() & Qt::ItemIsEnabled))
        return -1;
    bool ok = false;
    const qint64 id = item->text(m_idColumn).toLongLong(&ok);
    return ok ? id : -1;
}

void SessionMonitor::updateKillButtons()
{
    const qint64 id = selectedId();
    // Neither the session's own connection nor the reader the monitor reads on.
    const bool allowed = id >= 0 && quint64(id) != m_session.connection().threadId() &&
                         quint64(id) != m_readerId && !m_kill;
    m_buKill->setEnabled(allowed);
    m_buKillQuery->setEnabled(allowed);
}

// With queryOnly only the session's running statement is ended and its connection stays; otherwise
// the connection goes as well.
void SessionMonitor::kill(bool queryOnly)
{
    // Id and user are taken before the question, so the statement names the session that was asked
    // about even if the list is refilled meanwhile.
    const qint64 id = selectedId();
    if (id < 0 || !m_buKill->isEnabled())
        return;
    const QString user =
        m_userColumn >= 0 ? m_fradata->currentItem()->text(m_userColumn) : QString();
    // The user name is filled in last, so a percent sign in it is not taken for a placeholder.
    const QString question =
        adminText(queryOnly ? "monitor.confirmKillQuery" : "monitor.confirmKill").arg(id).arg(user);
    if (widgets::askPlain(this, windowTitle(), question) != QMessageBox::Yes)
        return;
    // Another session's kill does not depend on this session's state: a reader sends it.
    const QString sql =
        (queryOnly ? QStringLiteral("KILL QUERY ") : QStringLiteral("KILL ")) + QString::number(id);
    // Shared by success and failure. m_kill is cleared first because updateKillButtons() keeps the
    // buttons off while it is set. The refresh shows what became of the session, unless a read is
    // already running, in which case that one is left to finish.
    auto ended = [this] {
        m_kill = nullptr;
        updateKillButtons();
        refresh();
    };
    m_kill = readInBackground<bool>(
        m_session.connection(), this,
        [sql](db::Connection& reader, Job&) {
            reader.execute(sql);
            return true;
        },
        [ended](bool) { ended(); },
        [this, ended](const QString& error) {
            m_session.showError(error);
            ended();
        });
    // m_kill is set by now, so this turns the buttons off until the kill has ended and no second
    // one can be started.
    updateKillButtons();
}

} // namespace calvenor::admin
