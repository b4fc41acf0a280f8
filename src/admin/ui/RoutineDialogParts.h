#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;
class QsciScintilla;

namespace calvenor::sqledit {
class SqlTextFrame;
}

namespace calvenor::admin {

// Pieces the view, trigger and UDF dialogs share.

// An SQL editor ("synMemo") with the main window's SQL highlighter when host (the dialog's
// owner) holds it, else one of its own.
QsciScintilla* newSqlMemo(QWidget* parent, QWidget* host);
// Puts text into the read-only editor of a Source tab.
void showReadOnlyText(sqledit::SqlTextFrame& frame, const QString& text);
// The "&Ok" button (default) and the cancel button (caption given) at the bottom right of the
// dialog's layout; cancel rejects the dialog. Returns the Ok button; its click is the caller's.
QPushButton* addOkCloseButtons(QDialog& dialog, QBoxLayout& layout, const char* okName,
                               const char* cancelName, const QString& cancelCaption);

} // namespace calvenor::admin
