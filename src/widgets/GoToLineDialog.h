#pragma once

#include <QDialog>

class QLineEdit;

namespace calvenor::widgets {

// "Go to line number": the line number the user types (edLine, focused); "&Ok" accepts and
// "&Close" cancels. The main window's "Go to line" action reads the number.
class GoToLineDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GoToLineDialog(QWidget* parent = nullptr);
    QString lineText() const;
    // The typed number; throws calvenor::Error "'x' is not a valid integer value" otherwise.
    int lineNumber() const;

private:
    QLineEdit* m_edLine;
};

} // namespace calvenor::widgets
