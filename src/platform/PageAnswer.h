#pragma once
#include <QString>
#include <exception>
#include <functional>

// How a request made without waiting ended: the decoded body, or the error the waiting
// form of the same request throws (HttpStatusError, ProgramError).
struct PageAnswer {
    QString body;
    std::exception_ptr error;

    bool ok() const { return !error; }
    // The body, or the error thrown.
    QString take() const
    {
        if (error)
            std::rethrow_exception(error);
        return body;
    }
};

using PageDone = std::function<void(const PageAnswer &answer)>;
