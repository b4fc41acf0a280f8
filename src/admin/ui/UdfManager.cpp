#include "admin/ui/UdfManager.h"

#include "admin/AdminTexts.h"
#include "admin/ObjectStatements.h"
#include "admin/RoutineCompiler.h"
#include "admin/ui/RoutineDialogParts.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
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
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            m_fraSQL->setSQLText(buildCreateFunction());
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    m_ok = addOkCloseButtons(*this, *layout, "btnOK", "btnCancel", adminText("routines.cancel"));
    m_ok->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, &UdfManager::btnOKClick);
    auto changed = [this] { m_ok->setEnabled(true); };
    connect(m_name, &QLineEdit::textChanged, this, changed);
    connect(m_library, &QLineEdit::textChanged, this, changed);
    connect(m_returns, &QComboBox::currentIndexChanged, this, changed);
    connect(m_aggregate, &QCheckBox::toggled, this, changed);
    resize(480, 320);
}

int UdfManager::run(session::Session& session, QWidget* parent, const QString& functionName)
{
    UdfManager dialog(session, parent);
    dialog.setFunctionName(functionName);
    return dialog.exec();
}

void UdfManager::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        if (!m_functionName.isEmpty())
            loadFunction();
    }
}

void UdfManager::loadFunction()
{
    auto query =
        session::openQueryBoolean(m_session,
                                  QStringLiteral("SELECT * FROM mysql.func WHERE name = ") +
                                      m_session.connection().quoteString(m_functionName),
                                  false);
    if (!query || !query->isActive())
        return;
    for (query->first(); !query->eof(); query->next()) {
        m_name->setText(query->text(QStringLiteral("name")));
        m_library->setText(query->text(QStringLiteral("dl")));
        m_returns->setCurrentIndex(query->text(QStringLiteral("ret")).toInt());
        m_aggregate->setChecked(query->text(QStringLiteral("type")) == QLatin1String("aggregate"));
        m_ok->setEnabled(true);
    }
}

QString UdfManager::createStatement(bool orReplace) const
{
    const QString library = udfLibraryFileName(m_library->text());
    return createUdfStatement(m_name->text(), m_returns->currentIndex(), m_aggregate->isChecked(),
                              m_session.connection().quoteString(library), orReplace);
}

QString UdfManager::buildCreateFunction() const
{
    return createStatement(false);
}

void UdfManager::btnOKClick()
{
    bool done = false;
    if (m_functionName.isEmpty()) {
        done = session::executeSQL(m_session, buildCreateFunction());
    } else if (m_name->text().compare(m_functionName, Qt::CaseInsensitive) != 0) {
        // Another name: the old registration goes only once the new one exists.
        done = session::executeSQL(m_session, buildCreateFunction()) &&
               session::executeSQL(m_session, dropUdfStatement(m_functionName));
    } else if (m_useOrReplace) {
        done = session::executeSQL(m_session, createStatement(true));
    } else {
        done = session::executeSQL(m_session, dropUdfStatement(m_functionName)) &&
               session::executeSQL(m_session, buildCreateFunction());
    }
    if (done)
        accept();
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
