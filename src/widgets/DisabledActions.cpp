#include "widgets/DisabledActions.h"

#include <QAction>

namespace calvenor::widgets {

DisabledActions::DisabledActions(const QList<QAction*>& actions)
{
    for (QAction* action : actions) {
        if (!action)
            continue;
        m_actions.append({QPointer<QAction>(action), action->isEnabled()});
        action->setEnabled(false);
    }
}

DisabledActions::~DisabledActions()
{
    for (const auto& [action, enabled] : std::as_const(m_actions)) {
        if (action)
            action->setEnabled(enabled);
    }
}

} // namespace calvenor::widgets
