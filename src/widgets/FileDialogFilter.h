#pragma once

#include <QString>

namespace calvenor::widgets {

// A filter of the string tables, "Label (*.a;*.b)|*.a;*.b|All files|*.*", as a file dialog's
// name filter, "Label (*.a *.b);;All files (*)". "*.*" becomes "*" so files without an
// extension are listed too.
QString fileDialogFilter(const QString& filter);

} // namespace calvenor::widgets
