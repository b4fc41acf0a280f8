#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace calvenor::app {

// The "&Ok" (btnOk, default) and "&Cancel" (btnCancel) buttons of a small dialog, right-aligned
// in a row for the dialog's layout. The caller connects them.
struct DialogButtons
{
    QHBoxLayout* row;
    QPushButton* ok;
    QPushButton* cancel;
};
DialogButtons AddOkCancelButtons(QDialog* dialog);

} // namespace calvenor::app
