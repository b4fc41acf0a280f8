/*
 * Builds a row of six style-list buttons and connects them to the caller's functions. Add, delete
 * and the moves run their action and then `after`; load and save first ask for a path and do
 * nothing if it is empty. An Error from either file action is shown to the user and goes no
 * further.
 */
#include "export/ui/StripStyleToolbar.h"

#include "platform/Error.h"
#include "widgets/ErrorDisplay.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>

namespace calvenor::exporter {

StripStyleToolbar createStripStyleToolbar(
    QWidget* parent, const StripStyleToolbarSpec& spec, StripStyleActions actions,
    std::function<QString(bool save, const QString& filter)> choose, std::function<void()> after)
{
    StripStyleToolbar bar;
    bar.row = new QHBoxLayout;
    // The order must match that of the names and texts in the spec, as all three are paired by
    // index.
    QToolButton** buttons[] = {&bar.add, &bar.remove, &bar.up, &bar.down, &bar.load, &bar.save};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QLatin1String(spec.objectNames[i]));
        b->setText(spec.texts[i]);
        b->setToolTip(spec.texts[i]);
        bar.row->addWidget(b);
        *buttons[i] = b;
    }
    bar.row->addStretch();

    // Captures copies, because the handlers run long after this function has returned.
    auto change = [after](const std::function<void()>& edit) {
        return [edit, after] {
            edit();
            after();
        };
    };
    QObject::connect(bar.add, &QToolButton::clicked, parent, change(actions.add));
    QObject::connect(bar.remove, &QToolButton::clicked, parent, change(actions.remove));
    QObject::connect(bar.up, &QToolButton::clicked, parent, change(actions.moveUp));
    QObject::connect(bar.down, &QToolButton::clicked, parent, change(actions.moveDown));
    // With `parent` as context the connection ends when it is destroyed.
    QObject::connect(bar.load, &QToolButton::clicked, parent,
                     [choose, after, load = actions.load, filter = spec.fileFilter] {
                         const QString path = choose(false, filter);
                         if (path.isEmpty())
                             return;
                         try {
                             load(path);
                         } catch (const Error& e) {
                             // A load that failed may still have changed the list, so it is shown
                             // again before the message.
                             after();
                             widgets::showErrorMessage(e);
                             return;
                         }
                         after();
                     });
    QObject::connect(bar.save, &QToolButton::clicked, parent,
                     [choose, save = actions.save, filter = spec.fileFilter, suffix = spec.suffix] {
                         QString path = choose(true, filter);
                         if (path.isEmpty())
                             return;
                         // The suffix brings its own dot: with ".rst", "report" becomes
                         // "report.rst", while "report.txt" stays as it is.
                         if (QFileInfo(path).suffix().isEmpty())
                             path += suffix;
                         try {
                             save(path);
                         } catch (const Error& e) {
                             widgets::showErrorMessage(e);
                         }
                     });
    return bar;
}

} // namespace calvenor::exporter
