#pragma once
#include <QLabel>

#include "engine/EngineFailure.h"

class QTimer;

// A short message over the video area that goes away by itself: it tells the user why
// an item could not be played. A click dismisses it at once.
class TPlaybackNotice : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kShownMilliseconds = 7000;

    explicit TPlaybackNotice(QWidget *parent);

    // Shows the text near the bottom of the parent, above its other children, and hides
    // it again after the given time.
    void ShowNotice(const QString &text, int milliseconds = kShownMilliseconds);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void PlaceInParent();

    QTimer *hideTimer_;
};

// Why an item could not be played, in the user's words; an answer of the item's server
// names the address it was asked for.
QString PlaybackFailureText(EngineFailure why, const QString &address = QString());
