#pragma once

#include "WidgetTestSupport.h"

#include "db/ConnectionParams.h"
#include "session/Session.h"
#include "shell/ConnectDialog.h"
#include "shell/MainWindow.h"

#include <QDialog>
#include <QPushButton>

namespace calvenor::test {

// Connects the main window as its Connect dialog does (the login runs in the background) and
// keeps the event loop running until the connect ended; true when the session is connected.
inline bool connectWindow(shell::MainWindow& window, const db::ConnectionParams& params)
{
    if (!window.startConnect(params))
        return false;
    if (!waitUntil([&] { return !window.isConnecting(); }))
        return false;
    return window.session().isConnected();
}

// Clicks "&Ok" of the Connect dialog as the user does and keeps the event loop running until
// the connect it started ended (the dialog has then closed, or shows why it did not connect).
inline void clickConnect(QDialog* dialog)
{
    dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    auto* connect = qobject_cast<shell::ConnectDialog*>(dialog);
    waitUntil([&] { return !connect || !connect->isConnecting(); });
}

} // namespace calvenor::test
