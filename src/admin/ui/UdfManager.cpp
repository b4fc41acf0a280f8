/*
 * Registers a loadable function on the server, or changes an existing registration. When a
 * function name was set, the first show reads its row from mysql.func in the background and fills
 * the fields; without one the fields start empty. OK stays off until a field changes, then turns
 * the fields into one or two statements, chosen by whether the function is new, renamed or
 * replaced. They run in order in the session's queue, and the dialog closes only if all of them
 * succeed.
 */
#include "admin/ui/UdfManager.h"

#include "admin/AdminTexts.h"
#include "admin/ObjectStatements.h"
#include "admin/RoutineCompiler.h"
#include "admin/ResultRows.h"
#include "admin/ui/BackgroundRead.h"
#include "admin/ui/RoutineDialogParts.h"
#include "db/Connection.h"
#include "session/Session.h"
#include "session/SessionQueue.h"
#include "sqledit/ui/SqlTextFrame.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace calvenor::admin {

// The server version is asked for only on a connected session; without a connection, replacing
// falls back to drop and create.
UdfManager::UdfManager(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_pages(new QTabWidget(this)),
      m_name(new QLineEdit(this)), m_library(new QLineEdit(this)), m_browse(new QToolButton(this)),
      m_returns(new QComboBox(this)),
      m_aggregate(new QCheckBox(adminText("routines.aggregate"), this)),
      m_fraSQL(new sqledit::SqlTextFrame(session, nullptr, this)),
      m_useOrReplace(session.isConnected() &&
                     serverHasCreateOrReplace(session.connection().serverVersion()))
{
    setObjectName(QStringLiteral("formUDF"));
    setWindowTitle(adminText("routines.udfCaption"));
    m_pages->setObjectName(QStringLiteral("pacoUDF"));
    m_name->setObjectName(QStringLiteral("edName"));
    m_library->setObjectName(QStringLiteral("rxFilename"));
    m_browse->setText(QStringLiteral("..."));
    m_returns->setObjectName(QStringLiteral("coboretuns"));
    // The order is fixed: loadFunction uses the stored ret number as an index into this list, and
    // createStatement passes the index on. A ret of 2 therefore selects Integer.
    m_returns->addItems(
        {QStringLiteral("String"), QStringLiteral("Real"), QStringLiteral("Integer")});
    m_returns->setCurrentIndex(0);
    m_aggregate->setObjectName(QStringLiteral("chkAggrgate"));
    connect(m_browse, &QToolButton::clicked, this, &UdfManager::browseLibrary);

    auto* general = new QWidget(this);
    auto* form = new QFormLayout(general);
    form->addRow(adminText("routines.name"), m_name);
    auto* libraryRow = new QHBoxLayout;
    libraryRow->addWidget(m_library, 1);
    libraryRow->addWidget(m_browse);
    form->addRow(adminText("routines.library"), libraryRow);
    form->addRow(adminText("routines.returns"), m_returns);
    form->addRow(QString(), m_aggregate);
    m_pages->addTab(general, adminText("routines.udfGeneral"));
    m_fraSQL->setObjectName(QStringLiteral("fraSQL"));
    m_pages->addTab(m_fraSQL, adminText("routines.udfSource"));
    // The Source tab (index 1) gets the statement as the fields stand at that moment, rebuilt at
    // each visit.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            m_fraSQL->setSQLText(buildCreateFunction());
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    m_ok = addOkCloseButtons(*this, *layout, "btnOK", "btnCancel", adminText("routines.cancel"));
    m_ok->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, &UdfManager::btnOKClick);
    // Connected after the initial values are set, so building the dialog does not enable OK. A
    // changed field does, whether typed by the user or filled by loadFunction.
    auto changed = [this] { m_ok->setEnabled(true); };
    connect(m_name, &QLineEdit::textChanged, this, changed);
    connect(m_library, &QLineEdit::textChanged, this, changed);
    connect(m_returns, &QComboBox::currentIndexChanged, this, changed);
    connect(m_aggregate, &QCheckBox::toggled, this, changed);
    resize(480, 320);
}

int UdfManager::run(session::Session& session, QWidget* parent, const QString& functionName)
{
    // The name must be set before exec, because showEvent decides by it whether to read the
    // function.
    UdfManager dialog(session, parent);
    dialog.setFunctionName(functionName);
    return dialog.exec();
}

void UdfManager::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Read once only: a second show must not overwrite edits with the stored values.
    if (!m_loaded) {
        m_loaded = true;
        if (!m_functionName.isEmpty())
            loadFunction();
    }
}

void UdfManager::loadFunction()
{
    m_read = readInBackground<ResultRows>(
        m_session.connection(), this,
        [name = m_functionName](db::Connection& reader, Job&) {
            return readRows(reader, QStringLiteral("SELECT * FROM mysql.func WHERE name = ") +
                                        reader.quoteString(name));
        },
        [this](ResultRows rows) {
            m_read = nullptr;
            // If the function has no row, the loop does nothing: the fields stay empty and OK
            // stays off until something is typed.
            for (int r = 0; r < rows.rowCount(); ++r) {
                m_name->setText(rows.text(r, u"name"));
                m_library->setText(rows.text(r, u"dl"));
                m_returns->setCurrentIndex(rows.text(r, u"ret").toInt());
                m_aggregate->setChecked(rows.text(r, u"type") == QLatin1String("aggregate"));
                // Setting a field to the value it already has emits no change signal, so OK is
                // enabled explicitly here.
                m_ok->setEnabled(true);
            }
        },
        [this](const QString& error) {
            // A function that cannot be read is not an empty one: say why.
            m_read = nullptr;
            m_session.showError(error);
        });
}

// The library field may hold a full path from the file dialog; it goes through udfLibraryFileName
// before it becomes a string literal.
QString UdfManager::createStatement(bool orReplace) const
{
    const QString library = udfLibraryFileName(m_library->text());
    return createUdfStatement(m_name->text(), m_returns->currentIndex(), m_aggregate->isChecked(),
                              m_session.connection().quoteString(library), orReplace);
}

// Gives the plain CREATE form. The Source tab shows this even where OK would use OR REPLACE or
// send a DROP as well.
QString UdfManager::buildCreateFunction() const
{
    return createStatement(false);
}

void UdfManager::btnOKClick()
{
    // A second click while the statements are still queued would send them twice.
    if (m_apply)
        return;
    QStringList statements;
    // The case-insensitive comparison treats "MyFunc" and "myfunc" as one function. Creating first
    // would then fail on a name already in use, so a change of case alone goes to the replacing
    // branches.
    if (m_functionName.isEmpty()) {
        statements = {buildCreateFunction()};
    } else if (m_name->text().compare(m_functionName, Qt::CaseInsensitive) != 0) {
        // Another name: the old registration goes only once the new one exists.
        statements = {buildCreateFunction(), dropUdfStatement(m_functionName)};
    } else if (m_useOrReplace) {
        statements = {createStatement(true)};
    } else {
        // Without OR REPLACE the name is taken until the old registration is gone, so here the
        // drop has to come first.
        statements = {dropUdfStatement(m_functionName), buildCreateFunction()};
    }
    // Through the session's queue, one after the other; the first refusal stops the rest.
    m_ok->setEnabled(false);
    m_apply = m_session.queue().run(
        this,
        [statements](db::Connection& main, Job&) {
            for (const QString& sql : statements)
                main.execute(sql);
        },
        [this](const QString& error) {
            // An empty error means that all statements ran. m_apply is cleared first, so isRunning
            // is already false when the message is shown or the dialog closes.
            m_apply = nullptr;
            m_ok->setEnabled(true);
            if (!error.isEmpty()) {
                m_session.showError(error);
                return;
            }
            accept();
        });
}

void UdfManager::browseLibrary()
{
    QFileDialog dialog(this, adminText("routines.library"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(adminText("routines.libraryFilter"));
    dialog.setDefaultSuffix(QStringLiteral("so"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_library->setText(dialog.selectedFiles().constFirst());
}

} // namespace calvenor::admin
