/*
 * Builds the error window and gathers the report that its Send button passes on. setMessage puts
 * the text into the read-only box, and from then on the box is the place it is kept: message and
 * errorReport read it back from there. A click on Send joins that text with the connection details
 * and the system version and hands the result to sendErrorReport. Sending does not close the
 * dialog; Close ends it through reject.
 */
#include "widgets/ErrorDialog.h"

#include "session/ErrorReport.h"
#include "platform/SystemInfo.h"
#include "widgets/ErrorDisplay.h"
#include "session/AppTexts.h"
#include "session/ProjectStrings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace calvenor::widgets {

ErrorDialog::ErrorDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formError"));
    setWindowTitle(session::appText(session::AppText::ErrorManagerCaption));

    m_imgType = new QLabel(this);
    m_imgType->setObjectName(QStringLiteral("imgType"));
    m_imgType->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* group = new QGroupBox(this);
    m_memoError = new QPlainTextEdit(group);
    m_memoError->setObjectName(QStringLiteral("memoError"));
    m_memoError->setReadOnly(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_memoError);

    m_btnSend = new QPushButton(session::appText(session::AppText::ErrorSend), this);
    m_btnSend->setObjectName(QStringLiteral("btnSend"));
    // Push buttons in a dialog are auto-default, so a focused Send would take over the Enter key.
    // With this off, Enter stays with Close.
    m_btnSend->setAutoDefault(false);
    m_btnClose = new QPushButton(session::appText(session::AppText::ErrorClose), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_btnClose->setDefault(true);
    connect(m_btnSend, &QPushButton::clicked, this, &ErrorDialog::btnSendClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(m_imgType);
    top->addWidget(group, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnSend);
    buttons->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(480, 260);
}

void ErrorDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done at each show, so a dialog that is shown again starts on Close whatever had the focus
    // before.
    m_btnClose->setFocus();
}

void ErrorDialog::setMessage(const QString& text)
{
    QString lines = text;
    // The pairs must go first: replacing single "\r" first would turn "a\r\nb" into "a\n\nb", with
    // a blank line between.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_memoError->setPlainText(lines);
    // Resets the icon each time, so a caller that wants another one calls setIconKind after
    // setMessage.
    setIconKind(ErrorIcon);
}

void ErrorDialog::setIconKind(int kind)
{
    // Indexed by IconKind, so both must keep the same order: kind 1, ErrorIcon, takes
    // SP_MessageBoxCritical.
    static const QStyle::StandardPixmap icons[] = {
        QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
        QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};
    if (kind < 0 || kind > 3)
        return;
    m_iconKind = kind;
    m_imgType->setPixmap(style()->standardIcon(icons[kind]).pixmap(32, 32));
}

QString ErrorDialog::message() const
{
    return m_memoError->toPlainText();
}

QString ErrorDialog::errorReport() const
{
    // Stays empty when the source throws, just as when none is installed.
    std::optional<session::ReportConnectionInfo> connection;
    try {
        connection = reportConnectionInfo();
    } catch (...) {
        // the report goes out with what could be gathered
    }
    return session::buildErrorReport(message(), connection, calvenor::getOSVersionText());
}

void ErrorDialog::btnSendClick()
{
    sendErrorReport(session::projectString(session::ProjectString::ReportSubject), errorReport());
}

} // namespace calvenor::widgets
