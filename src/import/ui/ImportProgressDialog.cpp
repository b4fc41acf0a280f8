/*
 * Displays the progress of an import that reports through message and addRecords. Both update
 * counters and a position, and refresh then rewrites the labels from those members; a one-second
 * timer supplies the elapsed time. A nonzero Total reveals the percentage and the bar, which step
 * moves in thousandths. Until Finish arrives the button, Escape and the window frame ask for
 * cancellation and leave the dialog open; afterwards they close it as accepted.
 */
#include "import/ui/ImportProgressDialog.h"

#include "import/ImportWizardModel.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace calvenor::importer {

namespace {

QLabel* addPair(QGridLayout* grid, int row, const char* textId, const char* name, QWidget* parent)
{
    grid->addWidget(new QLabel(wizardText(textId), parent), row, 0);
    auto* value = new QLabel(parent);
    value->setObjectName(QLatin1String(name));
    grid->addWidget(value, row, 1);
    return value;
}

} // namespace

ImportProgressDialog::ImportProgressDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmZErevaz2ProgressDlg"));
    setWindowTitle(wizardText("wizard.progress.caption"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    m_status = addPair(grid, 0, "wizard.progress.status", "laStatusValue", this);
    m_processed = addPair(grid, 1, "wizard.progress.processed", "laProcessedValue", this);
    m_insertedLabel = addPair(grid, 2, "wizard.progress.inserted", "laInsertedValue", this);
    m_updatedLabel = addPair(grid, 3, "wizard.progress.updated", "laUpdatedValue", this);
    m_deletedLabel = addPair(grid, 4, "wizard.progress.deleted", "laDeletedValue", this);
    m_errorsLabel = addPair(grid, 5, "wizard.progress.errors", "laErrorsValue", this);
    m_committedLabel = addPair(grid, 6, "wizard.progress.commited", "laCommitedValue", this);
    m_time = addPair(grid, 7, "wizard.progress.time", "laTimeValue", this);
    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("laPercent"));
    m_percent->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_percent);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pbProgress"));
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 0);
    layout->addWidget(m_bar);
    m_reasonsCaption = new QLabel(wizardText("wizard.progress.reasons"), this);
    layout->addWidget(m_reasonsCaption);
    m_reasons = new QPlainTextEdit(this);
    m_reasons->setObjectName(QStringLiteral("memoErrorReasons"));
    m_reasons->setReadOnly(true);
    m_reasons->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(m_reasons);
    m_reasonsCaption->hide();
    m_reasons->hide();
    m_button = new QPushButton(wizardText("wizard.cancelButton"), this);
    m_button->setObjectName(QStringLiteral("bCancel"));
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    connect(m_button, &QPushButton::clicked, this, &ImportProgressDialog::buttonClicked);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ImportProgressDialog::tick);
    m_percent->hide();
    m_bar->hide();
    // A range of 0 to 0 makes QProgressBar show a busy indicator; a maximum of 1 ends that. The
    // bar stays hidden until a nonzero Total.
    m_bar->setMaximum(1);
    m_timer->start();
    refresh();
}

void ImportProgressDialog::showErrorReasons(const QStringList& reasons)
{
    m_reasons->setPlainText(reasons.join(QLatin1Char('\n')));
    m_reasonsCaption->setVisible(!reasons.isEmpty());
    m_reasons->setVisible(!reasons.isEmpty());
}

QString ImportProgressDialog::errorReasonsText() const
{
    // isVisible also depends on the dialog being shown, so reasons set beforehand read as empty
    // until then.
    return m_reasons->isVisible() ? m_reasons->toPlainText() : QString();
}

QString ImportProgressDialog::statusText() const
{
    switch (m_state) {
    case Preparing:
        return wizardText("wizard.progress.preparing");
    case Importing:
    case Resumed:
        return wizardText("wizard.progress.importing");
    case Aborted:
        return wizardText("wizard.progress.aborted");
    case Finished:
        return wizardText("wizard.progress.finishedState");
    case Paused:
        return wizardText("wizard.progress.paused");
    default:
        return QString();
    }
}

// Names are case-sensitive and must be spelled as here, including "Commited"; others give an empty
// string.
QString ImportProgressDialog::valueText(const char* name) const
{
    const QString n = QLatin1String(name);
    if (n == QLatin1String("Status"))
        return m_status->text();
    if (n == QLatin1String("Processed"))
        return m_processed->text();
    if (n == QLatin1String("Inserted"))
        return m_insertedLabel->text();
    if (n == QLatin1String("Updated"))
        return m_updatedLabel->text();
    if (n == QLatin1String("Deleted"))
        return m_deletedLabel->text();
    if (n == QLatin1String("Errors"))
        return m_errorsLabel->text();
    if (n == QLatin1String("Commited"))
        return m_committedLabel->text();
    if (n == QLatin1String("Time"))
        return m_time->text();
    return QString();
}

QString ImportProgressDialog::percentText() const
{
    return m_percent->text();
}

bool ImportProgressDialog::progressVisible() const
{
    // Unlike isVisible, isHidden looks at the bar's own state, so the answer holds before the
    // dialog is shown.
    return !m_bar->isHidden();
}

void ImportProgressDialog::refresh()
{
    m_status->setText(statusText());
    m_processed->setText(QString::number(m_inserted + m_updated + m_deleted + m_other + m_errors));
    m_insertedLabel->setText(QString::number(m_inserted));
    m_updatedLabel->setText(QString::number(m_updated));
    m_deletedLabel->setText(QString::number(m_deleted));
    m_errorsLabel->setText(QString::number(m_errors));
    m_committedLabel->setText(QString::number(m_committed));
    // Hours are neither padded nor wrapped: 3725 seconds gives 1:02:05.
    m_time->setText(QStringLiteral("%1:%2:%3")
                        .arg(m_seconds / 3600)
                        .arg(m_seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(m_seconds % 60, 2, 10, QLatin1Char('0')));
    // Also avoids dividing by a zero total. Halves round up, so 1 of 200 shows 1%; the figure is
    // not capped at 100.
    if (m_position == 0 || m_total == 0)
        m_percent->setText(QStringLiteral("0%"));
    else
        m_percent->setText(
            QString::number(std::llround(double(m_position) * 100.0 / double(m_total))) +
            QLatin1Char('%'));
}

// Positions may arrive before the total; they are added up and the bar catches up at the next step
// after Total. With 1 of 3 it stands at 333, and a position beyond the total keeps it at 1000.
void ImportProgressDialog::step(qint64 n)
{
    m_position += n;
    if (m_total > 0)
        m_bar->setValue(int(qMin(m_position, m_total) * 1000 / m_total));
}

void ImportProgressDialog::message(int code, qint64 value)
{
    switch (code) {
    case State: {
        // The state is the low byte of value; higher bits are ignored.
        m_state = int(value & 0xFF);
        if (m_state == Preparing || m_state == Importing) {
            m_button->setText(wizardText("wizard.cancelButton"));
            // Starting again after a Finish gives the button back its cancel role. This has to
            // come before the timer test below, which reads the flag.
            m_finished = false;
            setWindowTitle(wizardText("wizard.progress.caption"));
        }
        // Time spent paused is not counted, and Resumed starts the timer again. After Finish it
        // stays stopped until Preparing or Importing clears the flag.
        if (m_state == Aborted || m_state == Finished || m_state == Paused)
            m_timer->stop();
        else if (!m_finished)
            m_timer->start();
        break;
    }
    case Errors:
        m_errors += value;
        // One message moves the position by one record, whatever number of errors it carries.
        step(1);
        break;
    case Record:
        switch (value & 0xFF) {
        case 0:
            ++m_other;
            break;
        case 1:
            ++m_inserted;
            break;
        case 2:
            ++m_updated;
            break;
        case 3:
            ++m_deleted;
            break;
        // An unknown kind joins no counter but still advances the position.
        default:
            break;
        }
        step(1);
        break;
    case Commit:
        // A negative value means that everything applied so far is committed: 5 inserted, 2
        // updated and 1 deleted give 8. Errors and kind 0 stay out.
        m_committed = value >= 0 ? value : m_inserted + m_updated + m_deleted;
        break;
    case Finish:
        // From here on the button accepts and closes. The status line is untouched, since it
        // depends on State messages.
        m_finished = true;
        m_button->setText(wizardText("wizard.ok"));
        setWindowTitle(wizardText("wizard.progress.finished"));
        m_timer->stop();
        break;
    case Total:
        m_total = value;
        m_percent->setVisible(value != 0);
        m_bar->setVisible(value != 0);
        m_bar->setRange(0, 1000);
        break;
    default:
        // Unknown codes change nothing, so the labels need no refresh.
        return;
    }
    refresh();
}

// Batch form of the Record and Errors messages, with a single refresh. Here the position moves by
// the full error count.
void ImportProgressDialog::addRecords(qint64 none, qint64 inserted, qint64 updated, qint64 deleted,
                                      qint64 errors)
{
    m_other += none;
    m_inserted += inserted;
    m_updated += updated;
    m_deleted += deleted;
    m_errors += errors;
    step(none + inserted + updated + deleted + errors);
    refresh();
}

void ImportProgressDialog::tick()
{
    // Time is counted in timer ticks, not read from a clock.
    ++m_seconds;
    refresh();
}

void ImportProgressDialog::showEvent(QShowEvent* event)
{
    refresh();
    QDialog::showEvent(event);
}

void ImportProgressDialog::buttonClicked()
{
    if (m_finished) {
        setResult(QDialog::Accepted);
        accept();
        return;
    }
    // The dialog stays open after a cancel request, so the import can still report its end; the
    // user closes it once Finish has arrived.
    setResult(QDialog::Rejected);
    if (cancelImport)
        cancelImport();
}

// QDialog::reject is not called, as it would hide the dialog while the import is still running.
void ImportProgressDialog::reject()
{
    // Escape and the window's frame act as the button does.
    buttonClicked();
}

void ImportProgressDialog::closeEvent(QCloseEvent* event)
{
    if (!m_finished) {
        event->ignore();
        buttonClicked();
        return;
    }
    // The base class calls reject on a visible dialog, which leads to buttonClicked, so closing by
    // the frame after Finish also yields Accepted.
    QDialog::closeEvent(event);
}

} // namespace calvenor::importer
