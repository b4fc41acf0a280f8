/*
 * Builds the small widget groups that several dialogs share, leaving to the caller what is
 * specific to one dialog, such as the action behind the Ok button.
 */
#include "admin/ui/RoutineDialogParts.h"

#include "admin/AdminTexts.h"
#include "sqledit/ui/SqlTextFrame.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace calvenor::admin {

QsciScintilla* newSqlMemo(QWidget* parent, QWidget* host)
{
    auto* memo = new QsciScintilla(parent);
    memo->setObjectName(QStringLiteral("synMemo"));
    // findChild() searches the whole tree below host. A lexer found there stays owned by the
    // host's side, while the fallback is a child of the memo and goes with it.
    QsciLexer* shared = host ? host->findChild<QsciLexer*>(QStringLiteral("sySqlSync")) : nullptr;
    memo->setLexer(shared ? shared : new QsciLexerSQL(memo));
    memo->setUtf8(true);
    return memo;
}

void showReadOnlyText(sqledit::SqlTextFrame& frame, const QString& text)
{
    QsciScintilla* editor = frame.sySQLEdit();
    // The editor refuses changes while read-only, so the lock is lifted for the refill and put
    // back at the end.
    editor->setReadOnly(false);
    editor->clear();
    frame.setSQLText(text);
    editor->setReadOnly(true);
}

QPushButton* addOkCloseButtons(QDialog& dialog, QBoxLayout& layout, const char* okName,
                               const char* cancelName, const QString& cancelCaption)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Left unconnected on purpose of the return value: the dialog does not close on Ok until the
    // caller connects it.
    auto* ok = new QPushButton(adminText("routines.ok"), &dialog);
    ok->setObjectName(QString::fromLatin1(okName));
    ok->setDefault(true);
    auto* cancel = new QPushButton(cancelCaption, &dialog);
    cancel->setObjectName(QString::fromLatin1(cancelName));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout.addLayout(row);
    return ok;
}

} // namespace calvenor::admin
