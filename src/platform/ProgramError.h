#pragma once
#include <QString>
#include <stdexcept>

// A failure of a file or network operation. It ends the handler it happens in and
// reaches the user as a message box with its text; the program goes on.
class ProgramError : public std::runtime_error
{
public:
    explicit ProgramError(const QString &message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }

    const QString &message() const { return message_; }

private:
    QString message_;
};

// A failed HTTP request that got an answer with an error status.
class HttpStatusError : public ProgramError
{
public:
    HttpStatusError(int status, const QString &message)
        : ProgramError(message)
        , status_(status)
    {
    }

    int status() const { return status_; }

private:
    int status_;
};
