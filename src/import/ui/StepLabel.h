#pragma once

class QLabel;
class QWidget;

namespace calvenor::importer {

// The "Step n of m" label at the top right of a wizard page laid out by hand: right-aligned, as
// tall as its font's lines.
QLabel* addPlacedStepLabel(QWidget* page, const char* objectName = "laStep");

} // namespace calvenor::importer
