#include "admin/ui/TriggerDialog.h"

#include "admin/AdminTexts.h"
#include "admin/ObjectStatements.h"
#include "admin/ui/RoutineDialogParts.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "widgets/ListFillers.h"
#include "widgets/WaitCursor.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace calvenor::admin {

namespace {

QComboBox* editableCombo(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

TriggerDialog::TriggerDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_pages(new QTabWidget(this)),
      m_database(editableCombo("cobodb", this)), m_table(editableCombo("coboTable", this)),
      m_name(new QLineEdit(this)), m_time(editableCombo("cobotrgtime", this)),
      m_event(editableCombo("cobotrgEvent", this)), m_memo(newSqlMemo(this, parent)),
      m_fraSQL(new sqledit::SqlTextFrame(session, nullptr, this))
{
    setObjectName(QStringLiteral("formTrgMgr"));
    setWindowTitle(adminText("routines.newTrigger"));
    m_pages->setObjectName(QStringLiteral("pacoTrg"));
    m_name->setObjectName(QStringLiteral("edName"));
    m_time->addItems({QStringLiteral("BEFORE"), QStringLiteral("AFTER")});
    m_time->setCurrentIndex(-1);
    m_event->addItems(
        {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")});
    m_event->setCurrentIndex(-1);

    auto* general = new QWidget(this);
    auto* generalLayout = new QVBoxLayout(general);
    auto* dbGroup = new QGroupBox(adminText("routines.databaseOptions"), general);
    auto* dbForm = new QFormLayout(dbGroup);
    dbForm->addRow(adminText("routines.database"), m_database);
    dbForm->addRow(adminText("routines.table"), m_table);
    auto* infoGroup = new QGroupBox(adminText("routines.triggerInfo"), general);
    auto* infoForm = new QFormLayout(infoGroup);
    infoForm->addRow(adminText("routines.name"), m_name);
    infoForm->addRow(adminText("routines.triggerTime"), m_time);
    infoForm->addRow(adminText("routines.triggerEvent"), m_event);
    generalLayout->addWidget(dbGroup);
    generalLayout->addWidget(infoGroup);
    generalLayout->addWidget(new QLabel(adminText("routines.sql"), general));
    generalLayout->addWidget(m_memo, 1);
    m_pages->addTab(general, adminText("routines.general"));
    m_fraSQL->setObjectName(QStringLiteral("fraSQL"));
    m_fraSQL->sySQLEdit()->setReadOnly(true);
    m_pages->addTab(m_fraSQL, adminText("routines.source"));
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            showReadOnlyText(*m_fraSQL, buildCreateTrigger());
    });
    connect(m_database, &QComboBox::activated, this, [this] { cobodbChange(); });
    // A database typed in (rather than picked) gets its tables once the typing is done.
    connect(m_database->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (m_database->currentText() != m_tablesOf)
            cobodbChange();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    m_ok = addOkCloseButtons(*this, *layout, "btnOk", "btnCancel", adminText("routines.close"));
    connect(m_ok, &QPushButton::clicked, this, &TriggerDialog::btnOkClick);
    resize(560, 520);
}

int TriggerDialog::run(session::Session& session, QWidget* parent)
{
    TriggerDialog dialog(session, parent);
    return dialog.exec();
}

void TriggerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_filled) {
        m_filled = true;
        fillDatabases();
    }
}

void TriggerDialog::fillDatabases()
{
    widgets::WaitCursor wait;
    m_database->clear();
    if (auto query = session::openQuery(m_session, QStringLiteral("Show databases ")))
        widgets::fillComboFromField(m_database, *query, QStringLiteral("database"));
    const int current = widgets::indexOfComboItem(m_database, m_session.currentDatabase());
    m_database->setCurrentIndex(current >= 0 ? current : (m_database->count() > 0 ? 0 : -1));
    cobodbChange();
}

void TriggerDialog::cobodbChange()
{
    widgets::WaitCursor wait;
    m_table->clear();
    m_tablesOf = m_database->currentText();
    auto query = session::openQuery(m_session, QStringLiteral("show table status ") +
                                                   QStringLiteral(" from ") +
                                                   db::quoteIdentifier(m_database->currentText()));
    if (query && query->isActive()) {
        // A trigger belongs to a base table: views (comment "VIEW") are left out.
        const int comment = query->fieldIndex(u"Comment");
        for (query->first(); !query->eof(); query->next()) {
            if (comment < 0 || query->text(comment) != QLatin1String("VIEW"))
                m_table->addItem(query->text(0));
        }
    }
    m_table->setCurrentIndex(m_table->count() > 0 ? 0 : -1);
}

QString TriggerDialog::buildCreateTrigger() const
{
    return createTriggerStatement(m_database->currentText(), m_name->text(), m_time->currentText(),
                                  m_event->currentText(), m_table->currentText(), m_memo->text());
}

void TriggerDialog::btnOkClick()
{
    // The table list must be the typed database's before its table is taken.
    if (m_database->currentText() != m_tablesOf) {
        cobodbChange();
        return;
    }
    if (session::executeSQL(m_session, buildCreateTrigger()))
        accept();
}

} // namespace calvenor::admin
