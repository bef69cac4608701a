#include "wizard/WizardForm.h"

#include "platform/PageClient.h"
#include "platform/ProgramError.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>

// The wizard's one request under way: its start, its answer, and its end when the user
// leaves it (Escape, Close, hiding the window, another action).

void Twizzard::buildRequestStatus()
{
    // Beside Close, on the row of the editor's action button, where no other control is.
    requestStatus = new QLabel(QStringLiteral("Connecting..."), userWizardGroup);
    requestStatus->setObjectName(QStringLiteral("requestStatus"));
    requestStatus->setGeometry(292, 388, 258, 25);
    requestStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    requestStatus->setToolTip(QStringLiteral("Press Escape to cancel."));
    requestStatus->hide();
}

void Twizzard::keyPressEvent(QKeyEvent *event)
{
    // Reaches the window from whichever control has the keyboard, as none of them takes
    // Escape for itself. Without a request under way it means nothing here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && request_) {
        CancelRequest();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Twizzard::CancelRequest()
{
    // As a handler, so the lists activation asked to read are read after it.
    guarded([this] { dropRequest(); });
}

void Twizzard::fetchPageThen(const QString &url, const QList<QWidget *> &held,
                             std::function<void(const PageAnswer &)> then)
{
    dropRequest();
    if (!pageClient_) {
        // Told as the failure of the request, in the order a request's answer would be.
        then(PageAnswer{QString(), std::make_exception_ptr(ProgramError(
                                       QStringLiteral("Vistrella cannot fetch %1: there is no connection to the web.")
                                           .arg(url)))});
        return;
    }

    request_ = std::make_unique<QObject>();
    QObject *const request = request_.get();
    for (QWidget *widget : held) {
        heldControls_.append({widget, !widget->testAttribute(Qt::WA_ForceDisabled)});
        widget->setEnabled(false);
    }
    requestStatus->show();

    // No redirect handler: a redirect of the wizard's own requests is no video for the
    // main window to play.
    pageClient_->Fetch(url, request, nullptr, [this, request, then = std::move(then)](const PageAnswer &answer) {
        if (request_.get() != request)
            return; // dropped (the client does not answer then; this only makes sure)
        dropRequest();
        guarded([&] { then(answer); });
    });
}

void Twizzard::dropRequest()
{
    if (!request_)
        return;
    // Destroying what the request was for aborts it; its answer is never delivered.
    request_.reset();
    for (const auto &[widget, wasEnabled] : std::as_const(heldControls_))
        if (widget)
            widget->setEnabled(wasEnabled);
    heldControls_.clear();
    requestStatus->hide();
}
