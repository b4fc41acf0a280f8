/*
 * Lets the user choose an Access table or a query as the import source and keeps the wizard model
 * in step with the widgets. User edits go into the model and then to the changed callback, while
 * showModel writes the model back into the widgets. During that write m_filling is set, so the
 * list and the query box do not report it as an edit. Queries can also be loaded from and saved to
 * a UTF-8 file.
 */
#include "import/ui/AccessTablePage.h"
#include "import/ui/StepLabel.h"

#include "import/ImportConstants.h"
#include "import/ImportTexts.h"
#include "widgets/FileDialogFilter.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <QStringDecoder>
#include <QToolButton>

namespace calvenor::importer {

namespace {

QToolButton* toolButton(const char* name, const char* hintId, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(wizardText(hintId));
    b->setText(QStringLiteral("..."));
    return b;
}

} // namespace

AccessTablePage::AccessTablePage(ImportWizardModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("tsAccessOptions_01"));
    m_step = addPlacedStepLabel(this);

    m_fromTable = new QRadioButton(wizardText("access.fromTable"), this);
    m_fromTable->setObjectName(QStringLiteral("rbtAccessTable"));
    m_fromTable->setGeometry(6, 24, 400, 20);
    m_tables = new QListWidget(this);
    m_tables->setObjectName(QStringLiteral("lbAccessTables"));
    m_tables->setGeometry(24, 48, 539, 140);
    m_fromSql = new QRadioButton(wizardText("access.fromSql"), this);
    m_fromSql->setObjectName(QStringLiteral("rbtAccessSQL"));
    m_fromSql->setGeometry(6, 196, 400, 20);
    m_sql = new QPlainTextEdit(this);
    m_sql->setObjectName(QStringLiteral("memAccessSQL"));
    m_sql->setGeometry(24, 220, 505, 150);
    m_load = toolButton("tbtAccessSQLLoad", "access.loadQuery", this);
    m_load->setGeometry(535, 220, 28, 25);
    m_save = toolButton("tbtAccessSQLSave", "access.saveQuery", this);
    m_save->setGeometry(535, 250, 28, 25);

    // setChecked does not emit clicked, so showModel can set these buttons without coming back
    // into setSource.
    connect(m_fromTable, &QRadioButton::clicked, this,
            [this] { setSource(ImportWizardModel::AccessSource::Table); });
    connect(m_fromSql, &QRadioButton::clicked, this,
            [this] { setSource(ImportWizardModel::AccessSource::Query); });
    connect(m_tables, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        if (m_filling)
            return;
        m_model.setAccessTable(name);
        notify();
    });
    connect(m_sql, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling)
            return;
        // An empty box gives a list of one empty line, not an empty list; joined again, both give
        // the same empty text.
        m_model.setAccessSql(m_sql->toPlainText().split(QLatin1Char('\n')));
        notify();
    });
    connect(m_load, &QToolButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QString(), QString(),
            widgets::fileDialogFilter(wizardText("access.queryFilter")));
        if (!path.isEmpty())
            loadQuery(path);
    });
    connect(m_save, &QToolButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QString(), QString(),
            widgets::fileDialogFilter(wizardText("access.queryFilter")));
        if (!path.isEmpty())
            saveQuery(path);
    });
    // The signals are connected by now, and m_filling keeps this first fill from being taken for
    // edits.
    showModel();
}

void AccessTablePage::setSource(ImportWizardModel::AccessSource source)
{
    // The model must change first, since showModel reads the source back from it.
    m_model.setAccessSource(source);
    showModel();
    notify();
}

void AccessTablePage::notify()
{
    if (changed)
        changed();
}

void AccessTablePage::showModel()
{
    m_filling = true;
    const bool table = m_model.accessSource() == ImportWizardModel::AccessSource::Table;
    // Radio buttons of one parent exclude each other, and the checked one ignores
    // setChecked(false); it goes off when the other is checked, so both calls are needed.
    m_fromTable->setChecked(table);
    m_fromSql->setChecked(!table);
    m_tables->setEnabled(table);
    m_sql->setEnabled(!table);
    m_load->setEnabled(!table);
    m_save->setEnabled(!table);
    QStringList shown;
    for (int i = 0; i < m_tables->count(); ++i)
        shown.append(m_tables->item(i)->text());
    if (shown != m_model.accessTables) {
        // Clearing the list changes its current text. Without m_filling that would overwrite the
        // model's table name before it is looked up below.
        m_tables->clear();
        m_tables->addItems(m_model.accessTables);
    }
    const QList<QListWidgetItem*> selected =
        m_tables->findItems(m_model.accessTable(), Qt::MatchExactly);
    // A table name missing from the list leaves nothing selected, but the model keeps it.
    if (!selected.isEmpty())
        m_tables->setCurrentItem(selected.first());
    else
        m_tables->setCurrentRow(-1);
    const QString sql = m_model.accessSql().join(QLatin1Char('\n'));
    // setPlainText resets the cursor and the undo history, so a text that already matches is left
    // alone.
    if (m_sql->toPlainText() != sql)
        m_sql->setPlainText(sql);
    m_filling = false;
}

void AccessTablePage::loadQuery(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportError(importText(ids::FileReadError, {path, file.errorString()}));
    QString text = QString::fromUtf8(file.readAll());
    // The model splits the text at line feeds, so a carriage return left here would end up in its
    // lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Takes off the one line feed that saveQuery adds, so saving and loading do not lengthen the
    // query; further blank lines at the end stay.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // m_filling is not set here, so textChanged carries the loaded query into the model and
    // notifies.
    m_sql->setPlainText(text);
}

void AccessTablePage::saveQuery(const QString& path)
{
    QString name = path;
    // A name without an extension gets one: "orders" becomes "orders.sql", while "orders.txt"
    // stays.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".sql");
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        throw ImportError(wizardText("access.writeFailed", {name, file.errorString()}));
    file.write(m_sql->toPlainText().toUtf8() + '\n');
    // QSaveFile replaces the target only on commit, which also fails after an earlier write error,
    // so the result of write needs no check and a failure leaves the old file as it was.
    if (!file.commit())
        throw ImportError(wizardText("access.writeFailed", {name, file.errorString()}));
}

} // namespace calvenor::importer
