/*
 * Edits the name and the description of a code template, and offers OK only while the name can be
 * stored. The check is isStorableTemplateName, the same one the file writer applies, so an
 * accepted name is not refused later on writing.
 */
#include "shell/CodeTemplateDialog.h"

#include "shell/CodeTemplateFile.h"
#include "shell/OptionsTexts.h"
#include "widgets/DialogButtons.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::shell {

CodeTemplateDialog::CodeTemplateDialog(const QString& caption, const QString& name,
                                       const QString& description, QWidget* parent)
    : QDialog(parent), m_edShortcut(new QLineEdit(name)),
      m_edDescription(new QLineEdit(description))
{
    setObjectName(QStringLiteral("AutoCompleteDialog"));
    setWindowTitle(caption);
    m_edShortcut->setObjectName(QStringLiteral("edShortcut"));
    m_edDescription->setObjectName(QStringLiteral("edDescription"));
    auto* form = new QFormLayout;
    // The buddy lets the label's shortcut key move the focus to its edit.
    auto addRow = [form](const char* id, QLineEdit* edit) {
        auto* label = new QLabel(optionsText(id));
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    addRow("lblShortcut", m_edShortcut);
    addRow("lblDescription", m_edDescription);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const widgets::DialogButtons buttons =
        widgets::addOkCancelButtons(this, optionsText("ButtonCancel"));
    // Must be set before update() runs below, which uses it.
    m_ok = buttons.ok;
    m_ok->setText(optionsText("ButtonOk"));
    layout->addLayout(buttons.row);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto update = [this] { m_ok->setEnabled(isStorableTemplateName(m_edShortcut->text())); };
    connect(m_edShortcut, &QLineEdit::textChanged, this, update);
    // The starting name was set before the signal was connected, so the first check is made by
    // hand; an empty name starts with OK disabled.
    update();
}

QString CodeTemplateDialog::name() const
{
    // Trimmed as in the check that enables OK: " sel " is returned as "sel".
    return m_edShortcut->text().trimmed();
}

QString CodeTemplateDialog::description() const
{
    return m_edDescription->text();
}

} // namespace calvenor::shell
