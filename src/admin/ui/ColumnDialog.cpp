#include "admin/ui/ColumnDialog.h"

#include "db/Connection.h"
#include "platform/Error.h"
#include "session/Session.h"
#include "widgets/DialogButtons.h"
#include "widgets/ErrorDisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::admin {

ColumnDialog::ColumnDialog(session::Session& session, const QString& database, const QString& table,
                           const QString& column, QWidget* parent)
    : QDialog(parent), m_session(session), m_database(database), m_table(table), m_column(column)
{
    setObjectName(QStringLiteral("frmAlterTable"));
    setWindowTitle(designerText("designer.columnCaption"));
    auto* group = new QGroupBox(QStringLiteral("Field Options"), this);
    m_entries.columnDialog = true;
    m_entries.create(group, QStringLiteral("edValues"));
    m_after = new QComboBox(group);
    m_after->setObjectName(QStringLiteral("cobotherFields"));
    m_key = new QCheckBox(QStringLiteral("Key"), group);
    m_key->setObjectName(QStringLiteral("chkKey"));
    m_key->hide();
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Name"), m_entries.name);
    form->addRow(QStringLiteral("Data Type"), m_entries.type);
    form->addRow(QStringLiteral("Length"), m_entries.length);
    form->addRow(QStringLiteral("Decimals"), m_entries.scale);
    form->addRow(QStringLiteral("Default Value"), m_entries.defaultValue);
    form->addRow(QStringLiteral("Values"), m_entries.values);
    form->addRow(QStringLiteral("Collation"), m_entries.collation);
    form->addRow(QStringLiteral("Comment"), m_entries.comment);
    form->addRow(QStringLiteral("Position After"), m_after);
    auto* checks = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_entries.notNull, m_entries.autoIncrement,
                                                      m_entries.isUnsigned, m_entries.zeroFill,
                                                      m_entries.binary, m_key})
        checks->addWidget(w);
    form->addRow(checks);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    const widgets::DialogButtons buttons =
        widgets::addOkCancelButtons(this, QStringLiteral("&Close"), QStringLiteral("btnClose"));
    layout->addLayout(buttons.row);
    connect(buttons.ok, &QPushButton::clicked, this, &ColumnDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_entries.collation->addItem(QString());
    m_entries.collation->addItems(readColumn(session, QStringLiteral("SHOW COLLATION")));
    std::vector<ColumnDefinition> columns;
    try {
        columns = readColumnDefinitions(session.connection(), database, table);
    } catch (const Error& e) {
        if (!e.isReported())
            widgets::showErrorMessage(e);
    }
    if (column.isEmpty()) {
        QStringList names;
        for (const ColumnDefinition& c : columns)
            names.append(c.name);
        setComboItems(m_after, names);
        m_after->setCurrentIndex(int(names.size()) - 1);
        m_entries.applyTypeRules();
        return;
    }
    m_after->setEnabled(false);
    for (const ColumnDefinition& c : columns)
        if (c.name == column) {
            m_original = c;
            m_entries.show(c);
            if (c.primaryKey) {
                m_key->setChecked(true);
                m_key->show();
                m_key->setEnabled(false);
            }
            break;
        }
}

QString ColumnDialog::statement() const
{
    const ColumnDefinition column = m_entries.read(m_original);
    const db::Connection& connection = m_session.connection();
    if (m_column.isEmpty())
        return addColumnStatement(m_database, m_table, column, m_after->currentText(), connection);
    return changeColumnStatement(m_database, m_table, m_column, column, connection);
}

void ColumnDialog::accept()
{
    // A refused statement leaves the dialog open with what was entered.
    if (runStatement(m_session, statement()))
        QDialog::accept();
}

} // namespace calvenor::admin
