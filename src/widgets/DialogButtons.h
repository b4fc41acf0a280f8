#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace calvenor::widgets {

// The "&Ok" (btnOk, default) and "&Cancel" (btnCancel) buttons of a small dialog, right-aligned
// in a row for the dialog's layout. The caller connects them. Dialogs whose second button reads
// otherwise (a "Close" button) pass its caption and object name.
struct DialogButtons
{
    QHBoxLayout* row;
    QPushButton* ok;
    QPushButton* cancel;
};
DialogButtons addOkCancelButtons(QDialog* dialog, const QString& cancelCaption = {},
                                 const QString& cancelName = {});

} // namespace calvenor::widgets
