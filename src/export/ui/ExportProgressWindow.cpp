/*
 * Shows the progress of an export and passes on the user's wish to abort it. Reports arrive as
 * single codes in post, as totals in setCounts, or as an error in fail; these update the counters
 * and the timer and call setState, which sets the texts. A one-second timer drives tick, which
 * advances the clock and recomputes the speed. The window does not stop the run itself: the button
 * emits abortRequested, and the Aborted state comes only when the Abort code is posted.
 */
#include "export/ui/ExportProgressWindow.h"

#include "export/ExportTexts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace calvenor::exporter {

namespace {

// Ids of the texts to load. TxtSpeedFormat is a template that showTime fills in through
// exportText.
enum : int
{
    TxtCaption = 34491,
    TxtStatus = 34492,
    TxtTime = 34493,
    TxtSpeed = 34494,
    TxtPreparing = 34495,
    TxtSkipping = 34496,
    TxtSkipped = 34497,
    TxtExporting = 34498,
    TxtExported = 34499,
    TxtFetching = 34500,
    TxtFetched = 34501,
    TxtPause = 34502,
    TxtCancel = 34503,
    TxtOk = 34504,
    TxtAborted = 34505,
    TxtFinished = 34506,
    TxtSpeedFormat = 34507,
    TxtFailed = ExportText::RunFailed,
};

QLabel* makeLabel(QWidget* parent, const char* name, bool centred)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    if (centred)
        l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

ExportProgressWindow::ExportProgressWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmZIvivid3Progress"));
    setWindowTitle(loadExportString(TxtCaption));
    setModal(false);
    resize(301, 140);

    auto* info = new QWidget(this);
    info->setObjectName(QStringLiteral("paInfo"));
    auto* form = new QFormLayout(info);
    auto* status = makeLabel(info, "laStatus", false);
    m_statusValue = makeLabel(info, "laStatusValue", true);
    m_exportedLabel = makeLabel(info, "laExported", false);
    m_exportedValue = makeLabel(info, "laExportedValue", true);
    auto* time = makeLabel(info, "laTime", false);
    m_timeValue = makeLabel(info, "laTimeValue", true);
    auto* speed = makeLabel(info, "laSpeed", false);
    m_speedValue = makeLabel(info, "laSpeedValue", true);
    form->addRow(status, m_statusValue);
    form->addRow(m_exportedLabel, m_exportedValue);
    form->addRow(time, m_timeValue);
    form->addRow(speed, m_speedValue);
    status->setText(loadExportString(TxtStatus));
    time->setText(loadExportString(TxtTime));
    speed->setText(loadExportString(TxtSpeed));
    m_exportedLabel->setText(loadExportString(TxtExported));
    m_exportedValue->setText(QStringLiteral("0"));

    // Stays hidden until fail() has a reason to show; reason() relies on that visibility.
    m_reason = makeLabel(this, "laReason", false);
    m_reason->setWordWrap(true);
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_reason->hide();

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("paButtons"));
    auto* row = new QHBoxLayout(buttons);
    m_button = new QPushButton(loadExportString(TxtCancel), buttons);
    m_button->setObjectName(QStringLiteral("bButton"));
    row->addStretch();
    row->addWidget(m_button);
    row->addStretch();
    connect(m_button, &QPushButton::clicked, this, &ExportProgressWindow::buttonClicked);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(m_reason);
    layout->addWidget(buttons);

    // The timer is created stopped. Begin, the record codes, Resume or setCounts start it, so time
    // spent waiting before the run is not counted.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tmTimer"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ExportProgressWindow::tick);
    // These two calls write to the labels and the button, so they must follow their creation. They
    // show 0:00:00, a speed of 0 and the preparing state before any report arrives.
    showTime();
    setState(State::Preparing);
}

void ExportProgressWindow::showEvent(QShowEvent* event)
{
    setWindowTitle(loadExportString(TxtCaption));
    QDialog::showEvent(event);
}

void ExportProgressWindow::reject()
{
    // Escape and the close box act as the button does.
    buttonClicked();
}

bool ExportProgressWindow::isTimerActive() const
{
    return m_timer->isActive();
}

// Changes texts only; the timer and the numbers are the callers' business. A case sets just what
// differs, so the button or the record label may keep the text of an earlier state: Paused, for
// example, leaves the label that matches the number on show.
void ExportProgressWindow::setState(State state)
{
    m_state = state;
    switch (state) {
    case State::Preparing:
        m_statusValue->setText(loadExportString(TxtPreparing));
        m_button->setText(loadExportString(TxtCancel));
        break;
    case State::Skipping:
        m_statusValue->setText(loadExportString(TxtSkipping));
        m_exportedLabel->setText(loadExportString(TxtSkipped));
        break;
    case State::Fetching:
        m_statusValue->setText(loadExportString(TxtFetching));
        m_exportedLabel->setText(loadExportString(TxtFetched));
        break;
    case State::Exporting:
        m_statusValue->setText(loadExportString(TxtExporting));
        m_exportedLabel->setText(loadExportString(TxtExported));
        break;
    case State::Paused:
        m_statusValue->setText(loadExportString(TxtPause));
        break;
    // Reads like Exporting on screen but is a state of its own, which setCounts checks.
    case State::Resumed:
        m_statusValue->setText(loadExportString(TxtExporting));
        m_button->setText(loadExportString(TxtCancel));
        break;
    case State::Aborted:
        m_statusValue->setText(loadExportString(TxtAborted));
        m_button->setText(loadExportString(TxtOk));
        break;
    case State::Finished:
        m_statusValue->setText(loadExportString(TxtFinished));
        m_button->setText(loadExportString(TxtOk));
        break;
    case State::Failed:
        m_statusValue->setText(loadExportString(TxtFailed));
        m_button->setText(loadExportString(TxtOk));
        break;
    }
}

// The only way into Failed, as no code of post leads there. Stopping the timer freezes the time
// and speed at their last values.
void ExportProgressWindow::fail(const QString& reason)
{
    m_timer->stop();
    setState(State::Failed);
    m_reason->setText(reason);
    m_reason->setVisible(!reason.isEmpty());
}

QString ExportProgressWindow::reason() const
{
    // isVisible() is true only while the window itself is on screen too, so a hidden window
    // reports no reason.
    return m_reason->isVisible() ? m_reason->text() : QString();
}

// Record codes count one record at a time: the counter goes up first and is then shown, so the
// first Fetched shows 1. The three counters share one value label, and setState names the counter
// on show. Unknown codes are ignored.
void ExportProgressWindow::post(int code)
{
    switch (code) {
    case Begin:
        m_timer->start();
        setState(State::Preparing);
        break;
    case Fetched:
        m_timer->start();
        setState(State::Fetching);
        m_exportedValue->setNum(++m_fetched);
        break;
    case Skipped:
        m_timer->start();
        setState(State::Skipping);
        m_exportedValue->setNum(++m_skipped);
        break;
    case Exported:
        m_timer->start();
        setState(State::Exporting);
        m_exportedValue->setNum(++m_exported);
        break;
    case Pause:
        m_timer->stop();
        setState(State::Paused);
        break;
    case Resume:
        m_timer->start();
        setState(State::Resumed);
        break;
    case Abort:
        m_timer->stop();
        setState(State::Aborted);
        break;
    case Finish:
        m_timer->stop();
        setState(State::Finished);
        break;
    // QDialog passes the close of a visible window to reject(), which acts as the button. The
    // window therefore goes away after an end, while in a state such as Exporting the request
    // becomes abortRequested.
    case Close:
        close();
        break;
    default:
        break;
    }
}

// Takes totals, not increments. A total that has not grown changes nothing, so a late or repeated
// report cannot turn a counter back.
void ExportProgressWindow::setCounts(int fetched, int skipped, int exported)
{
    if (m_state == State::Paused || m_state == State::Aborted || m_state == State::Finished ||
        m_state == State::Failed) {
        // Rows written after the pause or the abort was shown count too.
        if (exported > m_exported) {
            m_exported = exported;
            m_exportedLabel->setText(loadExportString(TxtExported));
            m_exportedValue->setNum(m_exported);
        }
        m_fetched = qMax(m_fetched, fetched);
        m_skipped = qMax(m_skipped, skipped);
        return;
    }
    // Starting an active timer begins its interval anew; with reports several times a second the
    // tick would then never come.
    if (!m_timer->isActive())
        m_timer->start();
    // After a resume, growing exported rows leave the state at Resumed; newly skipped or fetched
    // rows end it.
    const bool resumed = m_state == State::Resumed;
    // One counter is taken per call, exported first, then skipped, then fetched. From zero, a
    // report of 10 fetched and 5 exported shows 5 exported; m_fetched stays 0 until a later call
    // in which neither of the other two has grown.
    if (exported > m_exported) {
        m_exported = exported;
        if (!resumed)
            setState(State::Exporting);
        m_exportedValue->setNum(m_exported);
    } else if (skipped > m_skipped) {
        m_skipped = skipped;
        setState(State::Skipping);
        m_exportedValue->setNum(m_skipped);
    } else if (fetched > m_fetched) {
        m_fetched = fetched;
        setState(State::Fetching);
        m_exportedValue->setNum(m_fetched);
    }
}

// Seconds are counted ticks, not clock time, so a pause, which stops the timer, is left out of
// both the time and the speed.
void ExportProgressWindow::tick()
{
    ++m_seconds;
    showTime();
}

void ExportProgressWindow::showTime()
{
    // 3725 seconds give 3725 / 3600 = 1, 62 % 60 = 2 and 5, shown as 1:02:05.
    const int h = m_seconds / 3600;
    const int n = (m_seconds / 60) % 60;
    const int s = m_seconds % 60;
    m_timeValue->setText(QStringLiteral("%1:%2:%3")
                             .arg(h)
                             .arg(n, 2, 10, QLatin1Char('0'))
                             .arg(s, 2, 10, QLatin1Char('0')));
    // The speed is the sum of the three counters per second since the start: 100 fetched and 50
    // exported in 4 seconds give 37.5, rounded to 38. At second 0 it is 0, which avoids the
    // division.
    const int rows = m_fetched + m_exported + m_skipped;
    const int speed = m_seconds > 0 ? int(std::lround(double(rows) / m_seconds)) : 0;
    m_speedValue->setText(exportText(TxtSpeedFormat, {QString::number(speed)}));
}

// For the states listed, the click only asks: it changes no state and leaves the window open.
void ExportProgressWindow::buttonClicked()
{
    switch (m_state) {
    case State::Preparing:
    case State::Fetching:
    case State::Exporting:
    case State::Resumed:
        emit abortRequested();
        break;
    default:
        accept();
        break;
    }
}

} // namespace calvenor::exporter
