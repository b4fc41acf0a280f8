/*
 * Shows message boxes and a pick list with their text format forced to plain, so that names
 * containing markup appear literally. Both functions block until the user answers.
 */
#include "widgets/PlainMessageBox.h"

#include <QInputDialog>
#include <QLabel>

namespace calvenor::widgets {

QMessageBox::StandardButton showPlainMessage(QWidget* parent, QMessageBox::Icon icon,
                                             const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // Reported as Cancel even if the box had no such button, so callers should test for the button
    // that means consent.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

QString choosePlainItem(QWidget* parent, const QString& title, const QString& label,
                        const QStringList& items, bool* ok)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    // Set before the loop below, which can only change a label that already exists.
    dialog.setLabelText(label);
    // The dialog's label takes markup-like text as rich text.
    for (QLabel* shown : dialog.findChildren<QLabel*>())
        shown->setTextFormat(Qt::PlainText);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // Preselects the first item; an empty list has none to take.
    if (!items.isEmpty())
        dialog.setTextValue(items.first());
    *ok = dialog.exec() == QDialog::Accepted;
    return *ok ? dialog.textValue() : QString();
}

} // namespace calvenor::widgets
