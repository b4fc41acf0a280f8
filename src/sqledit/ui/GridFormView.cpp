/*
 * Shows one model row as a column of line edits, filled by a QDataWidgetMapper and written back by
 * a handler on each edit. After setModel() the host has to call rebuild() to get editors for the
 * new columns, and then setCurrentRow() to fill them. The mapper holds the current row, which the
 * edit handlers read when they store a value.
 */
#include "sqledit/ui/GridFormView.h"

#include <QAbstractItemModel>
#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace calvenor::sqledit {

GridFormView::GridFormView(QWidget* parent)
    : QScrollArea(parent), m_mapper(new QDataWidgetMapper(this)), m_page(new QWidget),
      m_layout(new QFormLayout(m_page))
{
    // Only typed values go to the model: committing every editor on focus out would put an
    // unchanged record into edit mode.
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m_layout->setContentsMargins(10, 10, 10, 10);
    setWidget(m_page);
    setWidgetResizable(true);
}

void GridFormView::setModel(QAbstractItemModel* model)
{
    m_model = model;
    m_mapper->setModel(model);
}

void GridFormView::rebuild()
{
    m_mapper->clearMapping();
    // removeRow() also deletes the label and editor of the row, so the mapping is cleared before
    // and the list of pointers right after.
    while (m_layout->rowCount() > 0)
        m_layout->removeRow(0);
    m_editors.clear();
    if (!m_model)
        return;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        auto* label = new QLabel(m_model->headerData(c, Qt::Horizontal).toString(), m_page);
        label->setTextFormat(Qt::PlainText);
        auto* edit = new QLineEdit(m_page);
        edit->setObjectName(QStringLiteral("formField%1").arg(c));
        m_layout->addRow(label, edit);
        m_mapper->addMapping(edit, c);
        // editingFinished also comes on a mere loss of focus. isModified() is set by typing and
        // reset when the mapper fills the editor, so only typed text passes. Clearing the flag
        // before setData() keeps Return followed by a focus change from storing the same text
        // twice.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, c] {
            if (!edit->isModified() || !m_model)
                return;
            edit->setModified(false);
            m_model->setData(m_model->index(m_mapper->currentIndex(), c), edit->text());
        });
        m_editors.append(edit);
    }
}

void GridFormView::setCurrentRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount()) {
        for (QLineEdit* e : std::as_const(m_editors))
            e->clear();
        return;
    }
    const bool editable = m_model->flags(m_model->index(row, 0)) & Qt::ItemIsEditable;
    for (QLineEdit* e : std::as_const(m_editors))
        e->setReadOnly(!editable);
    if (m_mapper->currentIndex() == row)
        m_mapper->revert(); // show the row's values as they are now
    else
        m_mapper->setCurrentIndex(row);
}

int GridFormView::currentRow() const
{
    return m_mapper->currentIndex();
}

QLineEdit* GridFormView::editor(int column) const
{
    // Null for a column outside the editors made by the last rebuild().
    return column >= 0 && column < m_editors.size() ? m_editors[column] : nullptr;
}

} // namespace calvenor::sqledit
