#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace calvenor::widgets {

// A modal message box whose text is shown as it is. QMessageBox's own functions take a text
// that starts like markup for rich text, so a question naming a server's object ("<i>x") would
// show another name; every text that holds a name or a message from the server goes through
// this. Returns the button the user chose.
QMessageBox::StandardButton
showPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The same as a question: Yes and No unless other buttons are given.
inline QMessageBox::StandardButton
askPlain(QWidget* parent, const QString& title, const QString& text,
         QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    return showPlainMessage(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

// One of `items` chosen from a list that cannot be edited, under a label shown as it is (it
// may hold a name from the server). `ok` tells whether the user chose.
QString choosePlainItem(QWidget* parent, const QString& title, const QString& label,
                        const QStringList& items, bool* ok);

} // namespace calvenor::widgets
