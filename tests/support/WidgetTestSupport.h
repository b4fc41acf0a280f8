#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItem>

#include <functional>

namespace calvenor::test {

// Answers the modal dialogs that open while it lives, as a user would. An "Error Manager" is
// read and closed; a dialog with a handler registered for its title is given to the handler,
// which must close it; any other dialog is cancelled. Nested dialogs are answered as well.
class DialogDriver : public QObject
{
public:
    using Handler = std::function<void(QDialog* dialog)>;

    DialogDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogDriver::poll);
        m_timer.start(10);
    }

    void on(const QString& title, Handler handler) { m_handlers.insert(title, std::move(handler)); }

    QStringList titles; // every dialog seen, in order
    QStringList errors; // the messages of the error dialogs

private:
    void poll()
    {
        QWidget* widget = QApplication::activeModalWidget();
        if (!widget || widget->property("answeredByTest").toBool())
            return;
        widget->setProperty("answeredByTest", true);
        titles.append(widget->windowTitle());
        // Answer from the dialog's own event loop, so a dialog it opens is seen by poll() too.
        QPointer<QWidget> guard(widget);
        QTimer::singleShot(0, this, [this, guard] {
            if (guard)
                answer(guard);
        });
    }

    void answer(QWidget* widget)
    {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (widget->windowTitle() == QLatin1String("Error Manager")) {
            errors.append(
                widget->findChild<QPlainTextEdit*>(QStringLiteral("memoError"))->toPlainText());
            widget->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
            return;
        }
        const auto handler = m_handlers.constFind(widget->windowTitle());
        if (handler != m_handlers.constEnd() && dialog)
            (*handler)(dialog);
        else if (dialog)
            dialog->reject();
        else
            widget->close();
    }

    QTimer m_timer;
    QHash<QString, Handler> m_handlers;
};

// Keeps the event loop running until `done` is true or `limitMs` have passed; returns done().
// For work that ends through the event loop (jobs), not a measure of its speed.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 60000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// The texts of a tree node's children, top to bottom.
inline QStringList childTexts(const QTreeWidgetItem* node)
{
    QStringList out;
    for (int i = 0; node && i < node->childCount(); ++i)
        out.append(node->child(i)->text(0));
    return out;
}

} // namespace calvenor::test
