#include "app/ui/formGotoLine.h"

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

    auto* ok = new QPushButton(appText(AppText::ButtonOk), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* close = new QPushButton(connectText(ConnectText::Close), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    m_edLine->setFocus();
}

QString TfrmGotoLine::LineText() const
{
    return m_edLine->text();
}

int TfrmGotoLine::LineNumber() const
{
    return StrToInt(m_edLine->text());
}

} // namespace calvenor::app
