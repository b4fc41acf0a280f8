/*
 * Lets the user choose two files and starts an external diff program on them as a separate
 * process. Each change of an edit, typed or made by its browse button, runs updateCompareButton(),
 * so the compare button can be clicked only if both paths named existing files at the last change.
 * The window's geometry is read from an INI store at the end of the constructor and written back
 * in the destructor.
 */
#include "shell/VisualCompareDialog.h"

#include "widgets/ErrorDisplay.h"
#include "session/ConnectTexts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

namespace calvenor::shell {

namespace {

const QString PlacementKey = QStringLiteral("forVisualCompare/Geometry");

// QSettings cannot be copied, so the object has to be built directly in the return expression;
// returning a named local would not compile.
QSettings placementStore()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Drovane"),
                     QStringLiteral("MySQL Calvenor"));
}

} // namespace

// Starts from the program's folder, not the working folder, so a QCoreApplication must exist
// before the call.
QString diffToolPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') +
           session::connectText(session::ConnectText::CompareToolPath);
}

QStringList diffToolArguments(const QString& file1, const QString& file2)
{
    return {QStringLiteral("/s:") + file1, QStringLiteral("/t:") + file2,
            QStringLiteral("/autostart")};
}

VisualCompareDialog::VisualCompareDialog(QWidget* parent)
    : QDialog(parent), m_edFile1(new QLineEdit), m_edFile2(new QLineEdit),
      m_btnCompare(new QPushButton(session::connectText(session::ConnectText::CompareButton)))
{
    setObjectName(QStringLiteral("forVisualCompare"));
    setWindowTitle(session::connectText(session::ConnectText::CompareCaption));
    m_edFile1->setObjectName(QStringLiteral("edFile1"));
    m_edFile2->setObjectName(QStringLiteral("edFile2"));
    m_btnCompare->setObjectName(QStringLiteral("btnCompare"));
    m_btnCompare->setDefault(true);
    // Both edits start empty, so there is nothing to compare until textChanged reports two files.
    m_btnCompare->setEnabled(false);
    auto* close = new QPushButton(session::connectText(session::ConnectText::CompareClose), this);
    close->setObjectName(QStringLiteral("btnClose"));

    auto* form = new QFormLayout;
    form->addRow(session::connectText(session::ConnectText::CompareFile1), fileEdit(m_edFile1));
    form->addRow(session::connectText(session::ConnectText::CompareFile2), fileEdit(m_edFile2));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnCompare);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_edFile1, &QLineEdit::textChanged, this, &VisualCompareDialog::updateCompareButton);
    connect(m_edFile2, &QLineEdit::textChanged, this, &VisualCompareDialog::updateCompareButton);
    connect(m_btnCompare, &QPushButton::clicked, this, &VisualCompareDialog::btnCompareClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // On a first run the stored value is empty; restoreGeometry() then returns false and the
    // default size stays.
    restoreGeometry(placementStore().value(PlacementKey).toByteArray());
}

// Saves here rather than in a close handler, so each way of leaving the dialog is covered. The
// widget part still exists while this body runs, which saveGeometry() needs.
VisualCompareDialog::~VisualCompareDialog()
{
    QSettings store = placementStore();
    store.setValue(PlacementKey, saveGeometry());
}

// Puts the edit and its browse button into one widget, because a form row takes a single field.
// The row layout also gives the edit, created without a parent, its owner.
QWidget* VisualCompareDialog::fileEdit(QLineEdit* edit)
{
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* browse = new QToolButton(box);
    browse->setText(session::connectText(session::ConnectText::Browse));
    connect(browse, &QToolButton::clicked, this, [this, edit] {
        const QString path =
            QFileDialog::getOpenFileName(this, QString(), edit->text(),
                                         session::connectText(session::ConnectText::CompareFilter));
        // A cancelled file dialog returns an empty path; the earlier entry is then kept.
        if (!path.isEmpty())
            edit->setText(path);
    });
    row->addWidget(edit, 1);
    row->addWidget(browse);
    return box;
}

void VisualCompareDialog::updateCompareButton()
{
    m_btnCompare->setEnabled(QFileInfo(m_edFile1->text()).isFile() &&
                             QFileInfo(m_edFile2->text()).isFile());
}

void VisualCompareDialog::btnCompareClick()
{
    // An argument list, never a shell line: file names with blanks or quotes stay whole.
    const QString tool = diffToolPath();
    // False means only that the process could not be started. What the tool does afterwards, its
    // exit code included, is not seen here.
    if (!QProcess::startDetached(tool, diffToolArguments(m_edFile1->text(), m_edFile2->text())))
        widgets::showErrorMessage(
            session::connectText(session::ConnectText::CompareStartFailed).arg(tool));
}

} // namespace calvenor::shell
