/*
 * Implements a self-hiding notice label and the text shown when the engine cannot play an item.
 * The constructor styles the label and wires a single-shot timer to hide. ShowNotice sets the
 * text, places the label against its parent, raises it and restarts that timer, so a second notice
 * extends the showing time. A click stops the timer and hides the label at once.
 */
#include "playback/PlaybackNotice.h"

#include <QMouseEvent>
#include <QTimer>

TPlaybackNotice::TPlaybackNotice(QWidget *parent)
    : QLabel(parent)
    , hideTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("playbackNotice"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setStyleSheet(QStringLiteral("QLabel { background: rgba(16, 20, 27, 230); color: #eef3fb;"
                                 " border: 1px solid #3a4658; border-radius: 6px; padding: 10px 16px; }"));
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void TPlaybackNotice::ShowNotice(const QString &text, int milliseconds)
{
    setText(text);
    PlaceInParent();
    show();
    raise();
    hideTimer_->start(milliseconds);
}

void TPlaybackNotice::PlaceInParent()
{
    const QWidget *area = parentWidget();
    if (!area)
        return;
    // The width is the parent's width less 24, kept between 120 and 420: a 300-wide parent gives
    // 276, and a 100-wide parent gives 120.
    const int width = qMax(120, qMin(area->width() - 24, 420));
    // Where the label gives no positive height for that width, the size hint's height is used.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    // Centred across the parent and 24 pixels above its bottom edge, but never above its top.
    setGeometry((area->width() - width) / 2, qMax(0, area->height() - height - 24), width, height);
}

void TPlaybackNotice::mouseReleaseEvent(QMouseEvent *event)
{
    hideTimer_->stop();
    hide();
    // Accepted, so the click does not go on to the parent.
    event->accept();
}

QString PlaybackFailureText(EngineFailure why, const QString &address)
{
    // Only the two server-answer messages append this, and an empty address leaves them without a
    // colon.
    const QString where = address.isEmpty() ? QString() : QStringLiteral(":\n") + address;
    switch (why) {
    case EngineFailure::FileNotFound:
        return QStringLiteral("The file was not found. It may have been moved or deleted.");
    case EngineFailure::NotPlayable:
        return QStringLiteral("This file is not a video the player can play.");
    case EngineFailure::NetworkError:
        return QStringLiteral("The video could not be loaded: network error. Check the connection and try again.");
    case EngineFailure::NotFound:
        return QStringLiteral("The video was not found on its server (HTTP 404 Not Found)") + where;
    case EngineFailure::ServerRefused:
        return QStringLiteral("The video's server did not send it (it answered with an HTTP error)") + where;
    case EngineFailure::EngineMissing:
        return QStringLiteral("The video player could not be started: its engine is missing from the data folder.");
    case EngineFailure::Interrupted:
        return QStringLiteral("Playback stopped unexpectedly.");
    case EngineFailure::None:
        break;
    }
    // None, or any value outside the enumerators, gets this general message.
    return QStringLiteral("The video could not be played.");
}
