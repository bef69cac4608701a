#pragma once
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QShowEvent;
class QTextBrowser;
class TPageClient;
class TSkinImage;

// The new-version notice: a small borderless window that shows the service's page about
// the newer version. It only informs; links on the page open in the desktop's browser.
//
// Each show fetches the page again. The window appears at once with a short loading
// text, and the page fills it when it arrives; it is fetched in the background, so the
// program takes the user's input all the while. A page that cannot be loaded (no answer
// within the page client's time-out and deadline, an error status, a page beyond its size
// limit) leaves a short error text in its place.
class Tnewversion : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize WindowSize{350, 250};

    explicit Tnewversion(QWidget *parent = nullptr);

    // The client that fetches the page (the main window's); without one the page area
    // says that the page could not be loaded.
    void SetPageClient(TPageClient *client) { pageClient_ = client; }

    // serviceRoot + "/newversion/".
    static QString PageAddress();

    // Hands an address to the desktop's browser; replaceable (tests).
    std::function<void(const QUrl &)> openInBrowser;

    // The texts the page area shows while the page is on its way, and when it failed.
    static QString LoadingText();
    static QString FailureText();

    // Whether the page of the last show is still on its way.
    bool loading() const { return loading_; }

    TSkinImage *Image1 = nullptr;       // the background; drags the window
    QWidget *closepan = nullptr;        // one frame of the close strip
    TSkinImage *closebutton = nullptr;  // the close strip: normal and hover frames
    QWidget *Panel2 = nullptr;          // the visible page area
    QWidget *Panel1 = nullptr;          // the browser's carrier, larger than the page area
    QTextBrowser *site = nullptr;       // the page, cropped by the two panels

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void closebuttonClick();
    void Image1MouseMove();
    void Navigate();
    void PageArrived(int navigation, bool ok, const QString &page, const QString &failure);
    void ShowFailure(const QString &reason);
    void siteLinkClicked(const QUrl &link);

    TPageClient *pageClient_ = nullptr;
    int navigation_ = 0;   // counts shows; a page that comes for an older one is dropped
    bool loading_ = false;
};
