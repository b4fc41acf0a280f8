#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace calvenor::widgets {

// The "Error Manager" dialog: an icon, the message as plain text (read-only, its lines as the
// text breaks them), "&Send " to mail an error report and "&Close", which has the focus.
class ErrorDialog : public QDialog
{
    Q_OBJECT
public:
    enum IconKind
    {
        Warning = 0,
        ErrorIcon = 1,
        Information = 2,
        Question = 3
    };

    explicit ErrorDialog(QWidget* parent = nullptr);

    // Puts the text into the box (never read as rich text) and shows the error icon.
    void setMessage(const QString& text);
    // 0 warning, 1 error, 2 information, 3 question; any other number leaves the icon.
    void setIconKind(int kind);
    QString message() const;
    int iconKind() const { return m_iconKind; }
    // The report "&Send " mails: the message, the connection's versions while connected, the OS.
    QString errorReport() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnSendClick();

    QLabel* m_imgType;
    QPlainTextEdit* m_memoError;
    QPushButton* m_btnSend;
    QPushButton* m_btnClose;
    int m_iconKind = -1;
};

} // namespace calvenor::widgets
