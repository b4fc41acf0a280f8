/*
 * Lists the recorded SQL statements in a grid, shows the current one in a read-only SQL frame and
 * hands it to the focused editor or the clipboard. showSQLHistory drives this: it notes the
 * focused editor, builds the dialog, has setHistoryTable reload and list the rows, and acts on the
 * code that exec returns. Grid and table share row numbers, so a change of the current cell leads
 * straight to the table row to show. sqlText reads the frame, so what is copied is what is on
 * show.
 */
#include "sqledit/ui/SqlHistoryDialog.h"

#include "widgets/ErrorDisplay.h"
#include "session/Session.h"
#include "widgets/DocumentHost.h"
#include "db/MemTable.h"
#include "platform/Error.h"
#include "sqledit/EditorStrings.h"
#include "session/SqlHistory.h"
#include "sqledit/ui/SqlTextFrame.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace calvenor::sqledit {

SqlHistoryDialog::SqlHistoryDialog(session::Session& session, widgets::DocumentHost* host,
                                   QWidget* parent)
    : QDialog(parent), m_fraSQL(new SqlTextFrame(session, host, this)),
      m_grid(new QTableWidget(this)),
      m_toEditor(new QRadioButton(editorText(EditorText::CopyToEditor), this)),
      m_toClipboard(new QRadioButton(editorText(EditorText::CopyToClipboard), this))
{
    setObjectName(QStringLiteral("formSQLHistory"));
    setWindowTitle(editorText(EditorText::HistoryCaption));
    resize(640, 480);
    m_fraSQL->sySQLEdit()->setReadOnly(true);
    m_grid->setObjectName(QStringLiteral("dxDBGrid1"));
    m_grid->setColumnCount(3);
    m_grid->setHorizontalHeaderLabels({editorText(EditorText::HistoryColumnSql),
                                       editorText(EditorText::HistoryColumnOwner),
                                       editorText(EditorText::HistoryColumnDate)});
    m_grid->setColumnWidth(0, 381);
    m_grid->setColumnWidth(1, 92);
    m_grid->setColumnWidth(2, 101);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The lambda takes just the signal's first argument, the new current row. It is connected
    // before the grid has rows, so the selection fillGrid makes already fills the frame.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) { showRow(row); });

    auto* group = new QGroupBox(editorText(EditorText::HistoryGroup), this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_fraSQL, 1);
    groupLayout->addWidget(m_grid, 2);

    m_toEditor->setObjectName(QStringLiteral("rbSQLEditor"));
    m_toClipboard->setObjectName(QStringLiteral("rbClipboard"));
    m_toEditor->setChecked(true);
    auto* options = new QGroupBox(editorText(EditorText::CopyOptions), this);
    auto* optionsLayout = new QHBoxLayout(options);
    optionsLayout->addWidget(m_toEditor);
    optionsLayout->addWidget(m_toClipboard);

    auto* close = new QPushButton(editorText(EditorText::ButtonClose), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto* copy = new QPushButton(editorText(EditorText::ButtonCopy), this);
    copy->setObjectName(QStringLiteral("btnCopy"));
    // Three results can reach the caller of exec: Close and Escape give 0, Copy gives Accepted (1)
    // or ResultClipboard (2).
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(copy, &QPushButton::clicked, this,
            [this] { done(m_toClipboard->isChecked() ? ResultClipboard : QDialog::Accepted); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(options, 1);
    buttons->addWidget(copy);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
}

// Keeps the table pointer without owning it, so the table has to outlive the dialog. A null
// history skips the reload, and fillGrid lists what the table holds even after a failed load.
void SqlHistoryDialog::setHistoryTable(db::MemTable* table, session::SqlHistory* history)
{
    m_table = table;
    if (history) {
        try {
            history->loadHistory();
        } catch (const Error& e) {
            widgets::showErrorMessage(e);
        }
    }
    fillGrid();
}

void SqlHistoryDialog::fillGrid()
{
    const int rows = m_table ? m_table->rowCount() : 0;
    m_grid->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < 3; ++col)
            m_grid->setItem(row, col, new QTableWidgetItem(m_table->value(row, col).toString()));
    }
    // The last row is the newest: with 5 rows, row 4 becomes current and showRow puts its
    // statement into the frame. An empty table has no row to trigger that, so the frame is cleared
    // directly.
    if (rows > 0)
        m_grid->setCurrentCell(rows - 1, 0);
    else
        m_fraSQL->setSQLText(QString());
}

// Qt reports row -1 when no cell is current; such a row, or one past the table's end, leaves the
// shown text alone.
void SqlHistoryDialog::showRow(int row)
{
    if (m_table && row >= 0 && row < m_table->rowCount())
        m_fraSQL->setSQLText(m_table->value(row, 0).toString());
}

QString SqlHistoryDialog::sqlText() const
{
    return m_fraSQL->sySQLEdit()->text();
}

void showSQLHistory(session::Session& session, widgets::DocumentHost& host)
{
    // The editor that had the focus before the dialog took it.
    QPointer<QsciScintilla> editor = qobject_cast<QsciScintilla*>(QApplication::focusWidget());
    SqlHistoryDialog dialog(session, &host, host.hostWidget());
    dialog.setHistoryTable(session.sqlHistory().table(), &session.sqlHistory());
    const int result = dialog.exec();
    // exec runs an event loop in which the editor may be destroyed; the QPointer is then null and
    // nothing is inserted. The name is the one SqlTextFrame gives its editor, and the read-only
    // test leaves out frames that merely show a statement.
    if (result == QDialog::Accepted && editor &&
        editor->objectName() == QLatin1String("sySQLEdit") && !editor->isReadOnly()) {
        editor->replaceSelectedText(dialog.sqlText());
    } else if (result == SqlHistoryDialog::ResultClipboard) {
        QApplication::clipboard()->setText(dialog.sqlText());
    }
}

} // namespace calvenor::sqledit
