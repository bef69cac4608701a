#pragma once
#include <QPoint>
#include <QWidget>

#include "downloads/DownloadProgress.h"
#include "platform/LauncherProgress.h"

class QLabel;
class TSkinImage;

// The download progress window: the title, speed and percentage, a bar, and the close and
// cancel strips. It shows what the download client reports and asks its owner to cancel;
// the download itself runs elsewhere.
class TdldForm : public QWidget
{
    Q_OBJECT
public:
    explicit TdldForm(QWidget *parent = nullptr);
    // With a clock of its own for the speed (tests).
    TdldForm(DownloadProgress::Clock clock, QWidget *parent = nullptr);

    // Shows the window for a download with this title: topmost, not activated, centred on
    // the desktop the first time.
    void ShowForDownload(const QString &title);
    // What the download is doing after its transfer (fetching its picture), shown after
    // the title until the window next shows a download.
    void ShowStep(const QString &step);

    // The download client's progress, in the order it fired, on the main thread.
    void IdHTTP1WorkBegin(qint64 expectedBytes);
    void IdHTTP1Work(qint64 bytesSoFar);
    void IdHTTP1WorkEnd();

    // The progress shown on the program's task bar entry while the window is up.
    LauncherProgress &taskBarProgress() { return launcher_; }

signals:
    // The close or cancel strip was clicked; the window has closed itself.
    void cancelClicked();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void FormShow();
    void Button1Click();
    void Image1MouseMove();
    void DragStart(QPoint globalAt);
    void DragMove(QPoint globalAt);

    TSkinImage *Image1 = nullptr;
    TSkinImage *caption = nullptr;
    QLabel *time = nullptr;
    TSkinImage *closebutton = nullptr;
    TSkinImage *cancel = nullptr;
    QLabel *pbar = nullptr;
    QLabel *pbardld = nullptr;
    QLabel *pbarfull = nullptr;

    DownloadProgress progress_;
    LauncherProgress launcher_;
    QString title_;
    bool placed_ = false;     // centred once, then left where the user puts it
    bool dragging_ = false;   // following the pointer where the window system cannot move
    QPoint dragOffset_;
};
