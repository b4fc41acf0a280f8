#include "widgets/DialogButtons.h"

#include "session/AppTexts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace calvenor::widgets {

DialogButtons addOkCancelButtons(QDialog* dialog, const QString& cancelCaption,
                                 const QString& cancelName)
{
    auto* ok = new QPushButton(session::appText(session::AppText::ButtonOk), dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(
        cancelCaption.isEmpty() ? session::appText(session::AppText::ButtonCancel) : cancelCaption,
        dialog);
    cancel->setObjectName(cancelName.isEmpty() ? QStringLiteral("btnCancel") : cancelName);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return {row, ok, cancel};
}

} // namespace calvenor::widgets
