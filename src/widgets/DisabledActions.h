#pragma once

#include <QList>
#include <QPointer>

#include <utility>

class QAction;

namespace calvenor::widgets {

// Disables actions for the life of a scope (or of the object that holds it, such as the state
// of a running job) and gives each back the enabled state it had, on every way out. Actions
// destroyed meanwhile are skipped.
class DisabledActions
{
public:
    explicit DisabledActions(const QList<QAction*>& actions);
    ~DisabledActions();
    DisabledActions(const DisabledActions&) = delete;
    DisabledActions& operator=(const DisabledActions&) = delete;

private:
    QList<std::pair<QPointer<QAction>, bool>> m_actions;
};

} // namespace calvenor::widgets
