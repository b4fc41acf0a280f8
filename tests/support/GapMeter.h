#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace calvenor::test {

// Measures how long the GUI thread stops answering: a fast timer on the thread that creates the
// meter, and the longest gap between two of its ticks since start(). Work that holds the thread
// (a statement sent from it and waited for) shows as a gap of at least that long; a thread that
// only waits in its event loop shows gaps of about one tick.
class GapMeter : public QObject
{
public:
    explicit GapMeter(int tickMs = 2)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(tickMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    // Forgets what was measured and starts measuring from now.
    void start()
    {
        m_longestNs = 0;
        m_since.start();
        m_timer.start();
    }

    // Ends the measure (counting the gap up to now) and returns the longest gap in ms.
    double stop()
    {
        if (m_timer.isActive()) {
            tick();
            m_timer.stop();
        }
        return longestMs();
    }

    double longestMs() const { return double(m_longestNs) / 1e6; }

private:
    void tick()
    {
        m_longestNs = std::max(m_longestNs, m_since.nsecsElapsed());
        m_since.start();
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longestNs = 0;
};

} // namespace calvenor::test
