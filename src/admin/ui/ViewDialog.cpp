/*
 * Collects a view's name and SELECT text on one page and previews the finished statement on a
 * second. Preview and OK both go through buildCreateView, which composes the statement afresh from
 * the two input fields, so no copy has to be kept in step.
 */
#include "admin/ui/ViewDialog.h"

#include "admin/AdminTexts.h"
#include "admin/ObjectStatements.h"
#include "admin/ui/DesignerUi.h"
#include "admin/ui/RoutineDialogParts.h"
#include "session/Session.h"
#include "sqledit/ui/SqlTextFrame.h"

#include <Qsci/qsciscintilla.h>

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace calvenor::admin {

ViewDialog::ViewDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_pages(new QTabWidget(this)),
      m_name(new QLineEdit(this)), m_memo(newSqlMemo(this, parent)),
      m_fraSQL(new sqledit::SqlTextFrame(session, nullptr, this))
{
    setObjectName(QStringLiteral("formNewView"));
    setWindowTitle(adminText("routines.newView"));
    m_pages->setObjectName(QStringLiteral("pacoView"));
    m_name->setObjectName(QStringLiteral("edName"));

    auto* general = new QWidget(this);
    auto* form = new QVBoxLayout(general);
    form->addWidget(new QLabel(adminText("routines.name"), general));
    form->addWidget(m_name);
    form->addWidget(new QLabel(adminText("routines.sql"), general));
    form->addWidget(m_memo, 1);
    m_pages->addTab(general, adminText("routines.general"));
    m_fraSQL->setObjectName(QStringLiteral("fraSQL"));
    // Text typed here would never reach the server, since OK builds from the name and memo fields.
    m_fraSQL->sySQLEdit()->setReadOnly(true);
    m_pages->addTab(m_fraSQL, adminText("routines.source"));
    // Index 1 is the source page because it is added second; reordering the addTab calls would
    // break this test. Refilling on each switch picks up edits made on the general page.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            showReadOnlyText(*m_fraSQL, buildCreateView());
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    m_ok = addOkCloseButtons(*this, *layout, "btnOk", "btnCancel", adminText("routines.close"));
    connect(m_ok, &QPushButton::clicked, this, &ViewDialog::btnOkClick);
    resize(520, 420);
}

int ViewDialog::run(session::Session& session, QWidget* parent)
{
    ViewDialog dialog(session, parent);
    return dialog.exec();
}

QString ViewDialog::buildCreateView() const
{
    return createViewStatement(m_name->text(), m_memo->text());
}

void ViewDialog::btnOkClick()
{
    // The outcome arrives through the callback, so accept() has to wait for it; with created false
    // the dialog stays open.
    applyInSession(m_session, this, m_ok, buildCreateView(), [this](bool created) {
        if (created)
            accept();
    });
}

} // namespace calvenor::admin
