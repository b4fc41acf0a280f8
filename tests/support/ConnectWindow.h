#pragma once

#include "WidgetTestSupport.h"

#include "db/ConnectionParams.h"
#include "session/Session.h"
#include "shell/ConnectDialog.h"
#include "shell/MainWindow.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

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

// What the Connect dialog shows while its connect is on its way (or not): "Connecting...", OK
// and the typed field `field` off, Cancel on.
inline void expectConnectingState(QDialog* dialog, bool connecting, const QString& field)
{
    auto* connect = qobject_cast<shell::ConnectDialog*>(dialog);
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->isConnecting(), connecting);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("lblConnecting"))->isVisible(), connecting);
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->isEnabled(), !connecting);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(field)->isEnabled(), !connecting);
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->isEnabled());
}

} // namespace calvenor::test
