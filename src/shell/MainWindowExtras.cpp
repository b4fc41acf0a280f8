// Help, web site, support mail and the code generator, started from the main window's actions.

#include "shell/MainWindow.h"

#include "db/Connection.h"
#include "formatter/ui/FormatterOptionsDialog.h"
#include "platform/SystemInfo.h"
#include "resources/session/OptionNames.h"
#include "session/AppTexts.h"
#include "session/CodeGenerator.h"
#include "session/ErrorReport.h"
#include "session/MailMessage.h"
#include "session/OptionsStore.h"
#include "session/ProjectStrings.h"
#include "session/Session.h"
#include "shell/ExtraTexts.h"
#include "shell/MailManagerDialog.h"
#include "shell/NewFileDialog.h"
#include "shell/ProjectPanel.h"
#include "shell/EditorStatusBar.h"
#include "shell/FileEditorWindow.h"
#include "shell/WorkgroupMessageWindow.h"
#include "shell/WorkgroupSlot.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "session/WorkgroupMessage.h"
#include "platform/Error.h"
#include "session/ShippedFiles.h"
#include "widgets/ErrorDisplay.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QToolBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QUrl>
#include <Qsci/qsciscintilla.h>

namespace calvenor::shell {

namespace {

// The shipped manual, copied where the browser can read it; empty when it cannot be written.
QString helpManualPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString path = QDir(folder).filePath(extraText("main.helpManual"));
    // QFile::copy does not create missing folders, so the target folder has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy refuses to overwrite, so the copy from an earlier call is removed first. If it
    // cannot be removed, the copy fails and the path returned is empty.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(":/session/help/CalvenorHelp.html"), path))
        return {};
    // A file copied out of the Qt resources comes out read-only. Write permission for the owner
    // lets the next call replace it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Where support mail goes: the installation's address, else the program's own.
QString supportAddress()
{
    // Trimming makes an address of blanks count as unset, so the fallback applies.
    const QString address =
        session::readOptionString(session::opt::SupportAddress, QString()).trimmed();
    return address.isEmpty() ? extraText("main.supportAddress") : address;
}

} // namespace

void MainWindow::showHelpManual()
{
    const QString path = helpManualPath();
    if (path.isEmpty()) {
        // The second argument, which other callers fill with the system's error text, stays empty
        // because helpManualPath reports only that it failed.
        widgets::showErrorMessage(session::appText(session::AppText::CannotOpenFile)
                                      .arg(extraText("main.helpManual"), QString()));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void MainWindow::showWebSite()
{
    QDesktopServices::openUrl(QUrl(extraText("main.webSite")));
}

void MainWindow::sendSupportMail()
{
    // Without connection information the mail still opens: server version and character set are
    // left empty, and the client version comes from the static call, which needs no connection.
    const std::optional<session::ReportConnectionInfo> info = m_session->reportConnectionInfo();
    const QString body =
        session::supportMailBody(info ? info->serverVersion : QString(),
                                 info ? info->clientVersion : db::Connection::clientVersion(),
                                 info ? info->charset : QString(), calvenor::getOSVersionText());
    MailManagerDialog::run(this, supportAddress(),
                           session::projectString(session::ProjectString::ReportSubject), body);
}

void MainWindow::startCodeGenerator()
{
    const QString program = session::codeGeneratorProgram();
    // isFile is false for a missing path and also for a folder, so both end in the message.
    if (!QFileInfo(program).isFile()) {
        widgets::showErrorMessage(
            session::projectString(session::ProjectString::CodeGeneratorMoved));
        return;
    }
    // When not connected, the parameters keep their defaults and the generator is still started.
    db::ConnectionParams params;
    if (m_session->isConnected())
        params = m_session->connection().params();
    // While connected, the database comes from the session rather than from the connection
    // parameters, because the user may have changed it since connecting.
    const session::CodeGeneratorCall call = session::codeGeneratorCall(
        program, params.user, int(params.port),
        m_session->isConnected() ? m_session->currentDatabase() : params.database, params.server,
        params.password);
    // The tool's output and exit code are not used.
    auto* process = new QProcess(this);
    process->setObjectName(QStringLiteral("codeGenerator"));
    // Both output channels must be redirected before start. Otherwise QProcess would collect
    // output that nobody reads.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The process object deletes itself once the program ends, whatever its exit code.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // QProcess emits no finished signal when the program could not be started, so that case needs
    // its own deletion. Other errors, such as a crash, are followed by finished and are left to
    // the connection above.
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    // The input is copied because call is a local variable that is gone by the time the started
    // signal arrives.
    const QByteArray input = call.input;
    connect(process, &QProcess::started, process, [process, input] {
        process->write(input);
        // Closing the channel lets the program see the end of its input. Without it, a program
        // reading to the end would wait on.
        process->closeWriteChannel();
    });
    // The start comes last, after the handlers are connected, so that no signal is missed.
    process->start(call.program, call.arguments);
}

void MainWindow::newFromTemplate()
{
    const QString path = NewFileDialog::run(this);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        widgets::showErrorMessage(
            session::appText(session::AppText::CannotOpenFile).arg(path, file.errorString()));
        return;
    }
    // The whole template is read as UTF-8 before an editor is opened, so a file that cannot be
    // opened leaves no empty window behind.
    const QString text = QString::fromUtf8(file.readAll());
    // The suffix is what follows the last dot, in lower case, so Report.SQL counts as sql.
    // Suffixes other than sql and java go to the PHP editor.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("sql")) {
        // An SQL editor needs a current database, which the user may be asked for first (the
        // change goes through the session's queue): the editor opens with the template then.
        ensureCurrentDatabase([this, text](bool haveDatabase) {
            if (haveDatabase)
                sqledit::newSQLEditor(*m_session, *this, text);
        });
        return;
    }
    // The windows open beforehand are remembered so that the new one can be told apart from them
    // below.
    const QList<QMdiSubWindow*> before = m_mdi->subWindowList();
    if (suffix == QLatin1String("java"))
        openJavaEditor(QString());
    else
        openPHPEditor(QString());
    // The template goes only into the window just opened.
    QMdiSubWindow* opened = m_mdi->activeSubWindow();
    // If no new window came up, the active one is null or was already in the list. Leaving here
    // keeps the template from overwriting a document the user had open.
    if (!opened || before.contains(opened))
        return;
    if (auto* editor = opened->findChild<QsciScintilla*>())
        editor->setText(text);
}

void MainWindow::createProjectPanel()
{
    m_projectPanel = new ProjectPanel(
        m_mdi,
        [this](const QString& path) {
            try {
                // Errors from opening a file are shown here, so they do not escape into the panel
                // that made the call.
                openFileInEditor(path);
            } catch (const Error& e) {
                widgets::showErrorMessage(e);
            }
        },
        this);
    // The panel stays hidden as a plain child of the window until it asks to be shown and gets a
    // page in the tool box.
    m_projectPanel->hide();
    connect(m_projectPanel, &ProjectPanel::showRequested, this, [this] {
        // The page is added only when it is not there yet, so repeated requests just bring it to
        // the front.
        if (m_intmsBar->indexOf(m_projectPanel) < 0)
            m_intmsBar->addItem(m_projectPanel, extraText("projects.Caption"));
        m_intmsBar->setCurrentWidget(m_projectPanel);
    });
    connect(m_projectPanel, &ProjectPanel::hideRequested, this, [this] {
        const int index = m_intmsBar->indexOf(m_projectPanel);
        if (index >= 0) {
            // QToolBox::removeItem takes out the page but does not delete the widget. Making the
            // window its parent again keeps the panel for the next showRequested.
            m_intmsBar->removeItem(index);
            m_projectPanel->setParent(this);
            m_projectPanel->hide();
        }
        m_intmsBar->setCurrentIndex(0);
    });
}

quint16 MainWindow::workgroupPort() const
{
    bool ok = false;
    const uint port = session::readOptionString(session::workgroupPortOption(),
                                                QString::number(session::DefaultWorkgroupPort))
                          .toUInt(&ok);
    // Accepted ports are 1 to 65535. Text that is no number, 0 and values such as 70000 all give
    // the default port.
    return ok && port > 0 && port < 65536 ? quint16(port) : session::DefaultWorkgroupPort;
}

// The quiet flag only suppresses the error message. In both cases the menu item ends up showing
// the real state. The slot must already exist, so connectExtras has to run before this.
void MainWindow::setWorkgroupActive(bool on, bool quiet)
{
    QAction* item = findChild<QAction*>(QStringLiteral("mnuWorkgroupEnable"));
    if (!on) {
        m_workgroup->close();
    } else {
        const QString addressText =
            session::readOptionString(session::workgroupAddressOption(), QStringLiteral("0.0.0.0"));
        // Text that cannot be parsed as an address, blank text included, gives a null address,
        // which is replaced by any IPv4 address.
        QHostAddress address(addressText.trimmed());
        if (address.isNull())
            address = QHostAddress::AnyIPv4;
        try {
            m_workgroup->open(address, workgroupPort());
        } catch (const Error& e) {
            if (!quiet)
                widgets::showErrorMessage(e);
        }
    }
    if (item) {
        // The check mark follows the slot's state, not the request, so it goes off when opening
        // failed. Signals are blocked because the toggled handler would write the option and call
        // this method again. The stored option therefore survives a failed opening.
        const QSignalBlocker blocker(item);
        item->setChecked(m_workgroup->isActive());
    }
}

void MainWindow::showReceivedMessage(const QString& text)
{
    constexpr int MaxReceivedWindows = 8;
    const QString sender = session::workgroupSender(text);
    // Each sender has one window. For a new sender the subscript inserts an empty pointer, and a
    // QPointer also becomes null once its window is destroyed, so both cases continue below.
    QPointer<WorkgroupMessageWindow>& window = m_receivedWindows[sender];
    if (window) {
        window->appendReceivedMessage(text);
        window->raise();
        return;
    }
    // Only windows that still exist are counted, so the entry just inserted does not add to the
    // number.
    int open = 0;
    for (const auto& other : std::as_const(m_receivedWindows))
        open += other ? 1 : 0;
    // With eight windows open, a message from a ninth sender is dropped and its empty entry
    // removed. Senders who already have a window are still served above. The reference is invalid
    // after the removal, hence the immediate return.
    if (open >= MaxReceivedWindows) {
        m_receivedWindows.remove(sender);
        return;
    }
    window = new WorkgroupMessageWindow(m_session, workgroupPort(), this);
    // Deletion on close is what clears the QPointer, which frees a place under the limit and lets
    // the sender's next message open a new window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setMode(1);
    window->setReceivedMessage(text);
    window->show();
}

QList<WorkgroupMessageWindow*> MainWindow::receivedMessageWindows() const
{
    QList<WorkgroupMessageWindow*> out;
    // Entries of closed windows stay in the map as null pointers and are skipped.
    for (const auto& window : m_receivedWindows) {
        if (window)
            out.append(window.data());
    }
    return out;
}

void MainWindow::connectExtras()
{
    session::installShippedFiles();
    // The panel must exist before the project actions connected at the end can be triggered, since
    // their handlers use it directly.
    createProjectPanel();
    auto on = [this](const char* name, auto handler) {
        connect(action(name), &QAction::triggered, this, handler);
    };
    // Help, web site, support and the code generator.
    on("actHelpManual", &MainWindow::showHelpManual);
    on("actWebSite", &MainWindow::showWebSite);
    on("actSupport", &MainWindow::sendSupportMail);
    // The error display's "Send " opens the Mail Manager with the report, on top of the error.
    widgets::setErrorReportSender([this](const QString& subject, const QString& body) {
        // An active modal dialog blocks windows that are not its children, so it becomes the Mail
        // Manager's parent when there is one.
        QWidget* above = QApplication::activeModalWidget();
        MailManagerDialog::run(above ? above : this, supportAddress(), subject, body);
    });
    on("actCodeGenerator", &MainWindow::startCodeGenerator);
    on("actDescObj", &MainWindow::describeObject);
    on("actNew", &MainWindow::newFromTemplate);
    on("actFormatterOptions", [this] { formatter::FormatterOptionsDialog::run(this); });
    // Workgroup messages: listening is off unless the option says otherwise.
    m_workgroup = new WorkgroupSlot(this);
    connect(m_workgroup, &WorkgroupSlot::messageAvailable, this, &MainWindow::showReceivedMessage);
    on("actMessage", [this] { WorkgroupMessageWindow::run(*m_session, workgroupPort(), 1, this); });
    on("actUserMessage",
       [this] { WorkgroupMessageWindow::run(*m_session, workgroupPort(), 0, this); });
    // The PHP/Java editors' status bar, added when such a window first becomes active.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* sub) {
        // The signal also arrives with a null pointer when no window is active. Other kinds of
        // windows fail the cast and get no status bar here.
        auto* form = sub ? qobject_cast<FileEditorWindow*>(sub->widget()) : nullptr;
        if (!form)
            return;
        EditorStatusBar* bar = EditorStatusBar::attach(form, form->editor());
        bar->setPath(form->path());
        // Activation happens many times for one window, so the property marks the bar as connected
        // and prevents duplicate connections.
        if (!bar->property("followsSave").toBool()) {
            bar->setProperty("followsSave", true);
            // Saving clears the editor's modified state, so this signal is the moment to show a
            // path that may have changed with the save.
            QObject::connect(form->editor(), &QsciScintilla::modificationChanged, bar,
                             [form, bar](bool) { bar->setPath(form->path()); });
        }
    });
    // Projects.
    on("actAddPrj", [this] { m_projectPanel->askNewProject(); });
    on("actOpenProject", [this] { m_projectPanel->askOpenProject(); });
    on("actCloseProjects", [this] { m_projectPanel->closeProject(true); });
}

void MainWindow::connectExtraMenus()
{
    if (QAction* item = findChild<QAction*>(QStringLiteral("mnuWorkgroupEnable"))) {
        connect(item, &QAction::toggled, this, [this](bool checked) {
            // A change made by the user is stored first and then applied, with errors shown.
            session::writeOptionBool(session::opt::NotifyActive, checked);
            setWorkgroupActive(checked);
        });
    }
    // At startup the stored option is applied quietly, so a port that cannot be opened brings up
    // no message. The option is off when it was never stored.
    setWorkgroupActive(session::readOptionBool(session::opt::NotifyActive, false), true);
    if (QAction* help = findChild<QAction*>(QStringLiteral("mnuHelpItem"))) {
        connect(help, &QAction::triggered, this, &MainWindow::showHelpManual);
    }
}

} // namespace calvenor::shell
