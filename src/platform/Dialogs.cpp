#include "platform/Dialogs.h"

#include <QMessageBox>

namespace Dialogs {
namespace {
Handler &handler()
{
    static Handler h;
    return h;
}
} // namespace

Answer Ask(QWidget *parent, const Request &request)
{
    if (handler())
        return handler()(request);

    QMessageBox box(parent);
    box.setText(request.text);
    box.setWindowTitle(request.caption);
    switch (request.icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    switch (request.buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Closed;
    }
}

void Notice(QWidget *parent, const QString &text)
{
    Ask(parent, Request{text, QStringLiteral("Vistrella"), Buttons::Ok, Icon::Information});
}

void SetHandlerForTesting(Handler h)
{
    handler() = std::move(h);
}

} // namespace Dialogs

void ReportFailure(const QString &message)
{
    Dialogs::Ask(nullptr, {message, QStringLiteral("Vistrella"), Dialogs::Buttons::Ok, Dialogs::Icon::Critical});
}
