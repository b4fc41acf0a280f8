/*
 * Asks for the value of one named macro and keeps a list of earlier values that can be edited and
 * reused. The list lives in an in-memory table, which the history object loads and saves and the
 * grid mirrors row by row; grid edits go into that table first and reach the file when the dialog
 * is destroyed. OK takes the value either from the list or from the input fields, formats it if a
 * connection is set, and may add it to the list. installParameterManager ties this to a session by
 * creating a new dialog for each question.
 */
#include "sqledit/ui/ParameterManagerDialog.h"

#include "session/OptionsStore.h"
#include "widgets/ErrorDisplay.h"
#include "session/Session.h"
#include "db/MemTable.h"
#include "platform/Error.h"
#include "sqledit/EditorStrings.h"
#include "sqledit/SqlEditStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace calvenor::sqledit {

namespace {

// Where the state of "Use Old Param" is kept between runs.
const QString PlacementKey = QStringLiteral("\\Forms\\TformParamsManager");
const QString UseOldParamValue = QStringLiteral("cbUseOldParam");

} // namespace

ParameterManagerDialog::ParameterManagerDialog(QWidget* parent, const QString& directory)
    : QDialog(parent), m_vitaParams(new db::MemTable(this)), m_grid(new QTableWidget(this)),
      m_type(new QComboBox(this)), m_name(new QLineEdit(this)), m_value(new QLineEdit(this)),
      m_save(new QCheckBox(editorText(EditorText::ParamsSaveVariable), this)),
      m_useOld(new QCheckBox(editorText(EditorText::ParamsUseOldParam), this))
{
    setObjectName(QStringLiteral("formParamsManager"));
    setWindowTitle(editorText(EditorText::ParamsCaption));
    m_vitaParams->setObjectName(QStringLiteral("vitaParams"));
    // The fields have to be defined before loadParams below fills the table.
    m_vitaParams->setFields(ParameterHistory::fieldDefs());

    m_grid->setObjectName(QStringLiteral("dxDBGrid1"));
    m_grid->setColumnCount(3);
    m_grid->setHorizontalHeaderLabels({editorText(EditorText::ParamsColumnName),
                                       editorText(EditorText::ParamsColumnValue),
                                       editorText(EditorText::ParamsColumnType)});
    m_grid->setColumnWidth(0, 100);
    m_grid->setColumnWidth(1, 179);
    m_grid->setColumnWidth(2, 110);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click is left out of the edit triggers because it copies the row's value into the
    // input field.
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    auto* insert = new QPushButton(editorText(EditorText::ParamsInsert), this);
    insert->setObjectName(QStringLiteral("btnInsert"));
    auto* remove = new QPushButton(editorText(EditorText::ParamsDelete), this);
    remove->setObjectName(QStringLiteral("btnDelete"));
    auto* navigator = new QHBoxLayout;
    navigator->addWidget(insert);
    navigator->addWidget(remove);
    navigator->addStretch();
    auto* oldValues = new QGroupBox(editorText(EditorText::ParamsOldValues), this);
    auto* oldLayout = new QVBoxLayout(oldValues);
    oldLayout->addWidget(m_grid);
    oldLayout->addLayout(navigator);

    m_type->setObjectName(QStringLiteral("cbDataType"));
    m_type->addItems(paramTypeNames());
    m_type->setCurrentText(defaultParamType());
    m_name->setObjectName(QStringLiteral("edName"));
    // Name and value are limited to the lengths the history uses, so the input fields take nothing
    // longer than that.
    m_name->setMaxLength(ParameterHistory::NameLength);
    m_value->setObjectName(QStringLiteral("edValue"));
    m_value->setMaxLength(ParameterHistory::ValueLength);
    auto* newVar = new QGroupBox(editorText(EditorText::ParamsNewVar), this);
    auto* form = new QFormLayout(newVar);
    form->addRow(editorText(EditorText::ParamsDataType), m_type);
    form->addRow(editorText(EditorText::ParamsName), m_name);
    form->addRow(editorText(EditorText::ParamsValue), m_value);

    m_save->setObjectName(QStringLiteral("cbSaveVariable"));
    m_save->setChecked(true);
    m_useOld->setObjectName(QStringLiteral("cbUseOldParam"));
    auto* options = new QGroupBox(editorText(EditorText::ParamsOptions), this);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(m_save);
    optionsLayout->addWidget(m_useOld);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok =
        buttons->addButton(editorText(EditorText::ButtonOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(editorText(EditorText::ButtonCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(oldValues);
    layout->addWidget(newVar);
    layout->addWidget(options);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &ParameterManagerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ParameterManagerDialog::reject);
    // textEdited comes from typing only. A typed value is meant to be used, so it unticks "Use Old
    // Param", while setText from a double click leaves the box alone.
    connect(m_value, &QLineEdit::textEdited, this, [this] { m_useOld->setChecked(false); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { gridDoubleClicked(row); });
    // This signal also fires when code sets an item, which is why fillGrid raises m_filling.
    connect(m_grid, &QTableWidget::cellChanged, this, &ParameterManagerDialog::gridEdited);
    connect(insert, &QPushButton::clicked, this, &ParameterManagerDialog::insertRow);
    connect(remove, &QPushButton::clicked, this, &ParameterManagerDialog::deleteRow);

    try {
        m_useOld->setChecked(session::regReadBool(PlacementKey, UseOldParamValue, false));
    } catch (const Error&) {
        // a damaged placement value leaves the box unticked
    }
    m_params.setDirectory(directory);
    m_params.setTable(m_vitaParams);
    // An exception here leaves the constructor, so the destructor does not run and a file that
    // could not be read is not overwritten by it.
    m_params.loadParams(); // file errors reach the caller
    fillGrid();
    m_value->setFocus();
}

// Runs after OK and Cancel alike, so changes to the list are kept even when no value was given.
// The table is a child object and is deleted only after this body, so it can still be saved here.
ParameterManagerDialog::~ParameterManagerDialog()
{
    session::regWriteBool(PlacementKey, UseOldParamValue, m_useOld->isChecked());
    // An exception leaving a destructor would end the program, so a failed save is shown instead.
    try {
        m_params.saveParams();
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

void ParameterManagerDialog::setParamName(const QString& name)
{
    m_name->setText(name);
}

// Rebuilds the grid from the table, columns 0 to 2 being name, value and type. Grid row n is table
// row n, and the other methods rely on that when they pass a grid row to the table, so this must
// follow each insertion or removal.
void ParameterManagerDialog::fillGrid()
{
    // Without the flag each setItem would call gridEdited and write the cell back into the table.
    m_filling = true;
    m_grid->setRowCount(m_vitaParams->rowCount());
    for (int row = 0; row < m_vitaParams->rowCount(); ++row) {
        for (int col = 0; col < 3; ++col)
            m_grid->setItem(row, col,
                            new QTableWidgetItem(m_vitaParams->value(row, col).toString()));
    }
    m_filling = false;
}

// Takes an edit made by the user into the table, as text. A row beyond the table is ignored.
void ParameterManagerDialog::gridEdited(int row, int column)
{
    if (m_filling || row >= m_vitaParams->rowCount())
        return;
    m_vitaParams->setValue(row, column, m_grid->item(row, column)->text());
}

void ParameterManagerDialog::gridDoubleClicked(int row)
{
    if (row < 0 || row >= m_vitaParams->rowCount())
        return;
    // Copies the value only; the name and type inputs stay as they are. Rows without a name, such
    // as freshly inserted ones, are passed over.
    if (!m_vitaParams->value(row, 0).toString().isEmpty())
        m_value->setText(m_vitaParams->value(row, 1).toString());
}

void ParameterManagerDialog::insertRow()
{
    m_vitaParams->append({QString(), QString(), defaultParamType()});
    fillGrid();
    // The new row is the last: with three rows before, the table now has four and row 3 becomes
    // current, at its name.
    m_grid->setCurrentCell(m_vitaParams->rowCount() - 1, 0);
}

void ParameterManagerDialog::deleteRow()
{
    const int row = m_grid->currentRow();
    // currentRow is -1 when no cell is current, and then nothing is removed.
    if (row < 0 || row >= m_vitaParams->rowCount())
        return;
    m_vitaParams->removeRow(row);
    fillGrid();
}

// Works out the result before closing, since the caller reads paramValue once exec returns. With
// "Use Old Param" ticked, the name is looked up in the list and the value field is ignored.
void ParameterManagerDialog::accept()
{
    const bool useOld = m_useOld->isChecked();
    if (useOld) {
        // The whole list is searched, whichever row is current.
        const int row = m_params.findParam(m_name->text(), 0);
        if (row < 0) {
            QMessageBox::information(this, windowTitle(), text(TextId::VariableNotFound));
            // Returning without QDialog::accept keeps the dialog open, so another name or a new
            // value can be given.
            return;
        }
        // A stored value is formatted by the history when a connection is set; otherwise its text
        // is returned unchanged.
        m_paramValue = m_connection ? m_params.storedValue(row, QLocale::system(), *m_connection)
                                    : m_vitaParams->value(row, 1).toString();
    } else {
        m_paramValue = m_connection ? formatParamValue(m_value->text(), m_type->currentText(),
                                                       QLocale::system(), *m_connection)
                                    : m_value->text();
    }
    // A reused value is in the list already, so only new ones are added. They reach the file when
    // the dialog is destroyed.
    if (m_save->isChecked() && !useOld) {
        try {
            m_params.addParam(m_name->text(), m_value->text(), m_type->currentText());
            fillGrid();
        } catch (const Error& e) {
            // Failing to remember the value does not block OK, as the result is already set.
            widgets::showErrorMessage(e);
        }
    }
    QDialog::accept();
}

ParameterInputCancelled::ParameterInputCancelled() : Error(QString())
{
    setReported();
}

void installParameterManager(session::Session& session, QWidget* parent)
{
    // The callback keeps a reference to the session and the parent pointer, so both must stay
    // alive while it can be called. The connection is fetched at each question, not once at
    // installation.
    session.setParameterAsker([&session, parent](const QString& name) {
        ParameterManagerDialog dialog(parent);
        dialog.setQuotingConnection(&session.connection());
        dialog.setParamName(name);
        // The throw destroys the dialog on its way out, so the destructor still saves the list.
        if (dialog.exec() != QDialog::Accepted)
            throw ParameterInputCancelled();
        // The lambda returns a QString by value, so the text is copied before the dialog that
        // holds it goes.
        return dialog.paramValue();
    });
}

} // namespace calvenor::sqledit
