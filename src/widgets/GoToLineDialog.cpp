/*
 * Asks for a line number in one text field. Ok accepts whatever was typed, without a check; the
 * caller then reads it as text or as a number, and a bad entry shows up only in that conversion.
 */
#include "widgets/GoToLineDialog.h"

#include "widgets/DialogButtons.h"
#include "session/MacroTemplate.h"
#include "session/AppTexts.h"
#include "session/ConnectTexts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::widgets {

GoToLineDialog::GoToLineDialog(QWidget* parent) : QDialog(parent), m_edLine(new QLineEdit)
{
    setObjectName(QStringLiteral("frmGotoLine"));
    setWindowTitle(session::connectText(session::ConnectText::GotoLineCaption));
    m_edLine->setObjectName(QStringLiteral("edLine"));

    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);
    // The field was created without a parent; adding the row places it in the group box, which
    // then owns it.
    form->addRow(session::connectText(session::ConnectText::GotoLineNumber), m_edLine);

    const auto buttons = addOkCancelButtons(this, session::connectText(session::ConnectText::Close),
                                            QStringLiteral("btnClose"));
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons.row);
    m_edLine->setFocus();
}

QString GoToLineDialog::lineText() const
{
    return m_edLine->text();
}

int GoToLineDialog::lineNumber() const
{
    // Converts anew on each call, after the dialog has accepted the text, so the caller must be
    // ready for the error.
    return session::strToInt(m_edLine->text());
}

} // namespace calvenor::widgets
