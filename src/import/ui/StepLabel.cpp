/*
 * Creates a label at a fixed place on a page, which owns it; 16 pixels is its least height, and
 * larger fonts raise it.
 */
#include "import/ui/StepLabel.h"

#include <QLabel>

namespace calvenor::importer {

QLabel* addPlacedStepLabel(QWidget* page, const char* objectName)
{
    auto* label = new QLabel(page);
    label->setObjectName(QLatin1String(objectName));
    label->setAlignment(Qt::AlignRight);
    label->setGeometry(400, 2, 160, qMax(16, label->fontMetrics().height()));
    return label;
}

} // namespace calvenor::importer
