/*
 * Asks for a line number in a small modal-style dialog and leaves the reading of it to the caller.
 * OK and the second button only close the dialog with their result; the entered text is not
 * checked at that point.
 */
#include "app/ui/formGotoLine.h"

#include "app/ui/DialogButtons.h"
#include "app/StrFunc.h"
#include "resources/app/AppTexts.h"
#include "resources/app/ConnectTexts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::app {

TfrmGotoLine::TfrmGotoLine(QWidget* parent) : QDialog(parent), m_edLine(new QLineEdit)
{
    setObjectName(QStringLiteral("frmGotoLine"));
    setWindowTitle(connectText(ConnectText::GotoLineCaption));
    m_edLine->setObjectName(QStringLiteral("edLine"));

    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);
    form->addRow(connectText(ConnectText::GotoLineNumber), m_edLine);

    const auto buttons = AddOkCancelButtons(this, connectText(ConnectText::Close),
                                            QStringLiteral("btnClose"));
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons.row);
    m_edLine->setFocus();
}

// Gives the text as typed, so a caller can look at it before asking for the number.
QString TfrmGotoLine::LineText() const
{
    return m_edLine->text();
}

int TfrmGotoLine::LineNumber() const
{
    // The conversion happens here and not when the dialog closes, so unsuitable text shows up only
    // in this call.
    return StrToInt(m_edLine->text());
}

} // namespace calvenor::app
