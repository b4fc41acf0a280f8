/*
 * Lets the user edit one search text, its replacement and a case option in a modal dialog.
 * editReplacement copies the caller's values into the fields, runs the dialog and copies them back
 * after OK. OK goes through accept, which refuses an empty search text, so a successful edit has
 * something to search for.
 */
#include "import/ui/ReplacementEditor.h"

#include "import/ImportWizardModel.h"

#include "widgets/ErrorDisplay.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace calvenor::importer {

// The fields are created before the buttons, and Qt's default tab order follows creation: search
// text, replacement, case option, OK, Cancel.
ReplacementEditor::ReplacementEditor(QWidget* parent)
    : QDialog(parent), m_find(new QLineEdit(this)), m_replace(new QLineEdit(this)),
      m_ignoreCase(new QCheckBox(wizardText("wizard.ignoreCase"), this))
{
    setObjectName(QStringLiteral("fmZErevaz2ReplacementEdit"));
    setWindowTitle(wizardText("wizard.replacement"));
    m_find->setObjectName(QStringLiteral("edTextToFind"));
    m_replace->setObjectName(QStringLiteral("edReplaceWith"));
    m_ignoreCase->setObjectName(QStringLiteral("chIgnoreCase"));
    auto* ok = new QPushButton(wizardText("wizard.ok"), this);
    ok->setObjectName(QStringLiteral("bOk"));
    // The default button is the one that Enter presses.
    ok->setDefault(true);
    auto* cancel = new QPushButton(wizardText("wizard.cancelButton"), this);
    cancel->setObjectName(QStringLiteral("bCancel"));
    connect(ok, &QPushButton::clicked, this, &ReplacementEditor::accept);
    connect(cancel, &QPushButton::clicked, this, &ReplacementEditor::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(wizardText("wizard.textToFind"), this), 0, 0);
    layout->addWidget(m_find, 1, 0);
    layout->addWidget(new QLabel(wizardText("wizard.replaceWith"), this), 2, 0);
    layout->addWidget(m_replace, 3, 0);
    layout->addWidget(m_ignoreCase, 4, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 5, 0);
    resize(314, 150);
    m_find->setFocus();
}

void ReplacementEditor::accept()
{
    // Only the search text is required, and it is not trimmed, so a single space passes; an empty
    // replacement is accepted too. Returning without calling QDialog::accept keeps the dialog open
    // with its contents.
    if (m_find->text().isEmpty()) {
        widgets::showErrorMessage(wizardText("wizard.textToFindMissing"));
        return;
    }
    QDialog::accept();
}

bool ReplacementEditor::editReplacement(QString& textToFind, QString& replaceWith, bool& ignoreCase,
                                        QWidget* parent)
{
    ReplacementEditor editor(parent);
    editor.m_find->setText(textToFind);
    editor.m_replace->setText(replaceWith);
    editor.m_ignoreCase->setChecked(ignoreCase);
    // Escape and closing the window count as Cancel here, and the caller's variables are still
    // untouched at this point.
    if (editor.exec() != QDialog::Accepted)
        return false;
    textToFind = editor.m_find->text();
    replaceWith = editor.m_replace->text();
    ignoreCase = editor.m_ignoreCase->isChecked();
    return true;
}

} // namespace calvenor::importer
