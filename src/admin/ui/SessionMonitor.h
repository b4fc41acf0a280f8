#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QChart;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QValueAxis;

namespace calvenor {
class Job;
}
namespace calvenor::session {
class Session;
}
namespace calvenor::widgets {
class DocumentHost;
}

namespace calvenor::admin {

// "Session Monitor": the server's sessions (SHOW PROCESSLIST) refreshed on demand or on a timer,
// kill of a chosen session or of its running statement (asked first; never offered for the
// monitor's own connections), line charts of the server's status counters (one point per series
// and refresh, counters as per-second rates), and the server's variables and status.
//
// Every read runs in the background on a reader connection: the lists show "Loading..." until
// the first one arrives, Refresh is disabled while a read is on its way (a timer tick then adds
// none), and closing the window stops the read. A kill runs there too; the kill buttons are
// disabled until it has been done, then the list is read again.
class SessionMonitor : public QWidget
{
    Q_OBJECT
public:
    explicit SessionMonitor(session::Session& session, QWidget* parent = nullptr);
    ~SessionMonitor() override;

    // Opens the monitor as a maximised document window of the host.
    static SessionMonitor* show(session::Session& session, widgets::DocumentHost& host);

    // Reads the process list and the counters again (nothing when a read is on its way).
    void refresh();
    // A read is on its way.
    bool isReading() const { return !m_read.isNull(); }
    // A kill is on its way.
    bool isKilling() const { return !m_kill.isNull(); }
    // The series of one counter ("Com_select", "Threads_connected", ...); nullptr when unknown.
    QLineSeries* series(const QString& counter) const;
    QTreeWidget* processList() const { return m_fradata; }
    // Points a series keeps at most (the oldest go first).
    static constexpr int MaxPoints = 3600;

private:
    struct SeriesInfo
    {
        QLineSeries* series;
        QChart* chart;
        bool rate;
        double divisor;
        double lastValue = 0;
        bool hasLast = false;
    };

    struct Snapshot;

    void buildCharts();
    void startRead(bool withLists);
    void apply(const Snapshot& snapshot);
    void fillProcessList(const Snapshot& snapshot);
    void addStatusPoints(const Snapshot& snapshot);
    void updateKillButtons();
    void kill(bool queryOnly);
    qint64 selectedId() const;

    session::Session& m_session;
    QTreeWidget* m_fradata;
    QPushButton* m_butRefresh;
    QPushButton* m_buKill;
    QPushButton* m_buKillQuery;
    QSpinBox* m_ediAutoRefresh;
    QTabWidget* m_pacoStatistic;
    QTreeWidget* m_fraVars;
    QTreeWidget* m_fraServer;
    QTimer* m_tmrRefresh;
    QHash<QString, SeriesInfo> m_series;
    QHash<QChart*, QPair<QValueAxis*, QValueAxis*>> m_axes;
    QElapsedTimer m_clock;
    double m_lastSeconds = 0;
    int m_idColumn = 0;
    int m_commandColumn = -1;
    int m_userColumn = -1;
    QPointer<Job> m_read;
    QPointer<Job> m_kill;
    unsigned long m_readerId = 0; // the reader that read the process list shown
};

} // namespace calvenor::admin
