/*
 * Exercises workgroup messages over real UDP sockets on loopback addresses, from a bare slot up to
 * the main window. Slots are first driven against each other, then a message window sends to a
 * plain socket that plays the recipient, and the fixture tests switch listening on from the menu
 * and send to a group. Datagrams and the process list arrive while events are being processed, so
 * a check on them has to follow a wait.
 */
#include "MainWindowFixture.h"

#include "session/OptionsStore.h"
#include "session/WorkgroupMessage.h"
#include "shell/WorkgroupMessageWindow.h"
#include "shell/WorkgroupSlot.h"
#include "SentByThread.h"

#include "platform/Error.h"

#include <QAction>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QUdpSocket>

#include <algorithm>
#include <optional>

using namespace calvenor;
using calvenor::shell::WorkgroupMessageWindow;
using calvenor::shell::WorkgroupSlot;

namespace {

// A port free on the loopback addresses used here.
quint16 freePort()
{
    // Port 0 lets the system choose. The probe closes when the function returns, which releases
    // the number for the caller to bind.
    QUdpSocket probe;
    probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    return probe.localPort();
}

// Collects texts until count of them have arrived or ten seconds have passed. The result of the
// wait is not looked at: after a timeout the shorter list goes back, and the caller's comparison
// shows what is absent.
QStringList received(WorkgroupSlot& slot, int count)
{
    QStringList texts;
    QObject::connect(&slot, &WorkgroupSlot::messageAvailable,
                     [&texts](const QString& text) { texts.append(text); });
    test::waitUntil([&] { return texts.size() >= count; }, 10000);
    return texts;
}

TEST(WorkgroupSlotTest, TwoCopiesExchangeTheBytesAndDropOversizedDatagrams)
{
    const quint16 port = freePort();
    WorkgroupSlot a;
    WorkgroupSlot b;
    // Both slots use one port, so they need different addresses to listen at the same time.
    a.open(QHostAddress(QStringLiteral("127.0.0.2")), port);
    b.open(QHostAddress(QStringLiteral("127.0.0.3")), port);
    const QByteArray bytes = session::buildWorkgroupMessage(
        QStringLiteral("ann"), QStringLiteral("pc7"), {QStringLiteral("hello"), QString()});
    // Sending one byte above the limit still returns true, so only the received list shows that
    // the datagram was dropped. Had it got through, a text of x's would stand in that list.
    EXPECT_TRUE(WorkgroupSlot::send(QStringLiteral("127.0.0.3"), port,
                                    QByteArray(session::MaxWorkgroupDatagram + 1, 'x')));
    EXPECT_TRUE(WorkgroupSlot::send(QStringLiteral("127.0.0.3"), port, bytes));
    // An empty datagram counts as a message and comes out as an empty text, so two texts are
    // expected from three sends.
    EXPECT_TRUE(WorkgroupSlot::send(QStringLiteral("127.0.0.3"), port, QByteArray()));
    const QStringList texts = received(b, 2);
    // The header ends in \n\r while the message lines are joined with \r\n, so the empty second
    // line appears as the \r\n after hello.
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral(" From ann Machine pc7\n\rhello\r\n"), QString()}));

    // A second copy on the same address and port cannot listen.
    WorkgroupSlot c;
    try {
        c.open(QHostAddress(QStringLiteral("127.0.0.3")), port);
        ADD_FAILURE() << "bound twice";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Mailslot already exists"));
    }
    EXPECT_FALSE(c.isActive());
}

TEST(WorkgroupWindowTest, UserMessageGoesToTheTypedMachine)
{
    const quint16 port = freePort();
    QUdpSocket raw;
    ASSERT_TRUE(raw.bind(QHostAddress(QStringLiteral("127.0.0.2")), port));
    // A message to one typed machine needs no session, hence the null. The port has to be the one
    // raw is bound to.
    WorkgroupMessageWindow window(nullptr, port);
    window.setMode(0);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("User Message "));
    window.findChild<QLineEdit*>(QStringLiteral("edHost"))->setText(QStringLiteral("127.0.0.2"));
    window.findChild<QPlainTextEdit*>(QStringLiteral("memMessage"))
        ->setPlainText(QStringLiteral("one\ntwo"));
    window.findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return raw.hasPendingDatagrams(); }, 10000));
    const QByteArray bytes = raw.receiveDatagram().data();
    EXPECT_TRUE(bytes.startsWith(" From ")) << bytes.constData();
    // The user name between the two checked parts is left open. The editor's \n goes out as \r\n.
    EXPECT_TRUE(
        bytes.endsWith(" Machine " + QSysInfo::machineHostName().toUtf8() + "\n\rone\r\ntwo"))
        << bytes.constData();
}

class WorkgroupMainWindowTest : public test::MainWindowFixture
{
};

TEST_F(WorkgroupMainWindowTest, ListensOnlyWhenEnabledAndShowsPlainTextPerSender)
{
    EXPECT_FALSE(m_window->workgroupSlot()->isActive());
    EXPECT_FALSE(m_window->findChild<QAction*>(QStringLiteral("mnuWorkgroupEnable"))->isChecked());
    const quint16 port = freePort();
    // Port and address are stored before the trigger, because the slot opens with the options as
    // they stand at that moment.
    session::writeOptionString(session::workgroupPortOption(), QString::number(port));
    session::writeOptionString(session::workgroupAddressOption(), QStringLiteral("127.0.0.2"));
    m_window->findChild<QAction*>(QStringLiteral("mnuWorkgroupEnable"))->trigger();
    ASSERT_TRUE(m_window->workgroupSlot()->isActive());
    // The fallback is the opposite of the expected value, false here and true at the end, so a
    // setting that was not stored fails the check.
    EXPECT_TRUE(session::readOptionBool(session::opt::NotifyActive, false));

    const QByteArray first = " From ann Machine pc7\n\r<b>bold</b>";
    const QByteArray second = " From ann Machine pc7\n\ragain";
    const QByteArray other = " From bob Machine pc8\n\rhi";
    for (const QByteArray& bytes : {first, second, other})
        ASSERT_TRUE(WorkgroupSlot::send(QStringLiteral("127.0.0.2"), port, bytes));
    ASSERT_TRUE(test::waitUntil([&] {
        // Three datagrams from two senders make two windows. The count alone would not tell
        // whether ann's second message was added to her window, so the wait also looks for its
        // text.
        const auto windows = m_window->receivedMessageWindows();
        return windows.size() == 2 &&
               std::any_of(windows.begin(), windows.end(), [](WorkgroupMessageWindow* window) {
                   return window->findChild<QPlainTextEdit*>(QStringLiteral("memMessage"))
                       ->toPlainText()
                       .contains(QStringLiteral("again"));
               });
    }));
    QStringList texts;
    for (WorkgroupMessageWindow* window : m_window->receivedMessageWindows()) {
        texts.append(
            window->findChild<QPlainTextEdit*>(QStringLiteral("memMessage"))->toPlainText());
        EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("btnSend"))->isVisible());
    }
    // The order of the windows is not relied on: once sorted, ann's text comes before bob's.
    texts.sort();
    // The tags are still there in the plain text, so the message was not read as markup.
    EXPECT_TRUE(texts.at(0).contains(QStringLiteral("<b>bold</b>")));
    EXPECT_TRUE(texts.at(0).contains(QStringLiteral("again")));
    EXPECT_TRUE(texts.at(1).endsWith(QStringLiteral("hi")));

    m_window->findChild<QAction*>(QStringLiteral("mnuWorkgroupEnable"))->trigger();
    EXPECT_FALSE(m_window->workgroupSlot()->isActive());
    EXPECT_FALSE(session::readOptionBool(session::opt::NotifyActive, true));
}

// The process list of the test server holds only this computer's sessions (the program's own
// connection among them): a group message goes to none of them.
TEST_F(WorkgroupMainWindowTest, GroupMessageSkipsThisComputersOwnSessions)
{
    const quint16 port = freePort();
    QUdpSocket raw;
    // Listens where a group message would land if this computer were not skipped, and later takes
    // the direct message.
    ASSERT_TRUE(raw.bind(QHostAddress::LocalHost, port));
    WorkgroupMessageWindow window(&m_window->session(), port);
    window.setMode(1);
    window.findChild<QPlainTextEdit*>(QStringLiteral("memMessage"))
        ->setPlainText(QStringLiteral("to all"));
    // The machines the message went to, once it went.
    auto send = [&window] {
        // The optional tells an empty list of machines, a proper result for a group, from a signal
        // that did not come.
        std::optional<QStringList> went;
        const auto sent = QObject::connect(&window, &WorkgroupMessageWindow::sent,
                                           [&went](const QStringList& to) { went = to; });
        window.send();
        test::waitUntil([&] { return went.has_value(); });
        // The connected lambda refers to the local variable went, so the connection has to end
        // before the function returns.
        QObject::disconnect(sent);
        return went.value_or(QStringList{QStringLiteral("never sent")});
    };
    test::SentByThread statements(m_window->session().connection().monitor());
    // Sent without the helper, because the helper waits and the state during sending would be over
    // by then.
    window.send();
    // The process list is read in the background, "&Send" off meanwhile.
    EXPECT_TRUE(window.isSending());
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("btnSend"))->isEnabled());
    // The first send has to finish before the helper starts the next one.
    ASSERT_TRUE(test::waitUntil([&] { return !window.isSending(); }));
    const QStringList targets = send();
    EXPECT_NE(targets, QStringList{QStringLiteral("never sent")});
    EXPECT_FALSE(targets.contains(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(targets.contains(QStringLiteral("localhost")));
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("btnSend"))->isEnabled());
    // Events still queued for this thread are delivered before the recorded statements are read.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(statements.fromWorkers.contains(QStringLiteral("show processlist ")))
        << statements.fromWorkers.join(u'\n').toStdString();
    EXPECT_TRUE(statements.fromGui.isEmpty()) << statements.fromGui.join(u'\n').toStdString();
    // A message to this computer named directly still arrives.
    window.setMode(0);
    window.findChild<QLineEdit*>(QStringLiteral("edHost"))->setText(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(send(), QStringList{QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(test::waitUntil([&] { return raw.hasPendingDatagrams(); }, 10000));
    // The editor kept its text when the mode changed, so the direct message carries the same
    // words.
    EXPECT_TRUE(raw.receiveDatagram().data().endsWith("\n\rto all"));
    // Two group sends and one direct send leave exactly one datagram, so neither group send
    // reached this address.
    EXPECT_FALSE(raw.hasPendingDatagrams());
}

} // namespace
