#pragma once

#include <QString>
#include <exception>

namespace bravikon {

// Base of every error the game lets reach the application's default error handler.
// Message is what the error box shows.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : Message(std::move(message)), m_utf8(Message.toUtf8()) {}
    const char* what() const noexcept override { return m_utf8.constData(); }

    QString Message;

private:
    QByteArray m_utf8;
};

// A question file or picture exists but cannot be opened, read or closed.
// The message carries the operating system's (or the file server's) reason.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

} // namespace bravikon
