#pragma once
#include <QWidget>

// The download progress window: the title, speed and percentage, a bar, and the close and
// cancel strips. It shows what the download client reports and asks its owner to cancel;
// the download itself runs elsewhere.
class TdldForm : public QWidget
{
    Q_OBJECT
public:
    explicit TdldForm(QWidget *parent = nullptr);

    // Shows the window for a download with this title: topmost, not activated, centred on
    // the desktop the first time.
    void ShowForDownload(const QString &title);

    // The download client's progress, in the order it fired, on the main thread.
    void IdHTTP1WorkBegin(qint64 expectedBytes);
    void IdHTTP1Work(qint64 bytesSoFar);
    void IdHTTP1WorkEnd();

signals:
    // The close or cancel strip was clicked; the window has closed itself.
    void cancelClicked();
};
