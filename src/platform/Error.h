#pragma once

#include <QString>

#include <exception>

namespace calvenor {

// The project's one error type: every failure that reaches a user action derives from it and
// carries the text to show. what() gives the UTF-8 form for logs and test output.
class Error : public std::exception
{
public:
    explicit Error(QString message);

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    // Set once the error has been shown to the user, so that callers further up show it no
    // second time.
    bool isReported() const noexcept { return m_reported; }
    void setReported(bool reported = true) noexcept { m_reported = reported; }

private:
    QString m_message;
    QByteArray m_utf8;
    bool m_reported = false;
};

} // namespace calvenor
