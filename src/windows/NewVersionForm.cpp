#include "windows/NewVersionForm.h"

#include "platform/PageClient.h"
#include "playback/Skin.h"
#include "playback/SkinImage.h"
#include "playback/SkinWindowDrag.h"
#include "settings/SiteHosts.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTextBrowser>

namespace {

const QString kBackground = QStringLiteral("newversion-background.svg");
const QString kCloseStrip = QStringLiteral("download-close.svg");   // the skin's small close strip
constexpr QSize kCloseStripSize{33, 10};
constexpr QPoint kClosePlace{332, 3};

// The page area, and the browser inside its larger carrier: the carrier's offset and the
// browser's place in it crop 2 pixels at the left, 10 at the top, 18 at the right and 10
// at the bottom of the browser, where its frame and scroll bar would be.
constexpr QRect kPageArea{3, 16, 344, 217};
constexpr QRect kCarrier{-10, -10, 364, 237};
constexpr QRect kBrowser{8, 0, 364, 237};

const QColor kPageBackground(Qt::black);
const QColor kPageText(0xdd, 0xdd, 0xdd);

// The program's own texts in the page area, in the look of the service's page.
QString pageText(const QString &body)
{
    return QStringLiteral("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"18\"><tr><td>"
                          "%1</td></tr></table>")
        .arg(body);
}

// The page is shown, never browsed: nothing it refers to is loaded, so a page cannot make
// the program read files or reach other hosts.
class TPageView : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

} // namespace

Tnewversion::Tnewversion(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , openInBrowser([](const QUrl &address) { QDesktopServices::openUrl(address); })
{
    setObjectName(QStringLiteral("newversion"));
    setWindowTitle(QStringLiteral("New Version!"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(WindowSize);

    Image1 = new TSkinImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(SkinPicture(kBackground, WindowSize));
    Image1->setGeometry(QRect(QPoint(0, 0), WindowSize));
    new TSkinWindowDrag(this, Image1);
    connect(Image1, &TSkinImage::mouseMove, this, &Tnewversion::Image1MouseMove);

    closebutton = TSkinButton::Create(this, QStringLiteral("closebutton"), SkinPicture(kCloseStrip, kCloseStripSize),
                                      kClosePlace);
    closepan = closebutton->parentWidget();
    closepan->setObjectName(QStringLiteral("closepan"));
    closebutton->setCursor(Qt::PointingHandCursor);
    // This window's strip has no pressed frame: a press keeps the hover frame.
    connect(closebutton, &TSkinImage::mouseDown, closebutton, [this] { TSkinButton::ShowHover(closebutton); });
    connect(closebutton, &TSkinImage::clicked, this, &Tnewversion::closebuttonClick);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(kPageArea);

    Panel1 = new QWidget(Panel2);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(kCarrier);
    QPalette carrier = Panel1->palette();
    carrier.setColor(QPalette::Window, kPageBackground);
    Panel1->setPalette(carrier);
    Panel1->setAutoFillBackground(true);

    site = new TPageView(Panel1);
    site->setObjectName(QStringLiteral("site"));
    site->setGeometry(kBrowser);
    site->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Links go to the desktop's browser; the page itself never moves.
    site->setOpenLinks(false);
    site->setOpenExternalLinks(false);
    QPalette page = site->palette();
    page.setColor(QPalette::Base, kPageBackground);
    page.setColor(QPalette::Text, kPageText);
    site->setPalette(page);
    site->document()->setDefaultStyleSheet(QStringLiteral("a { color: #ffbb44; }"));
    connect(site, &QTextBrowser::anchorClicked, this, &Tnewversion::siteLinkClicked);

    // Centred on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

QString Tnewversion::PageAddress()
{
    return serviceRoot() + QStringLiteral("/newversion/");
}

QString Tnewversion::LoadingText()
{
    return QStringLiteral("Loading the news about the new version\u2026");
}

QString Tnewversion::FailureText()
{
    return QStringLiteral("The news about the new version could not be loaded.");
}

void Tnewversion::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window brought back by the window system (un-minimised) is no new show.
    if (!event->spontaneous())
        FormShow();
}

void Tnewversion::FormShow()
{
    Navigate();
    // Topmost through the window's flags, above the others without taking the focus.
    raise();
}

void Tnewversion::Navigate()
{
    const int navigation = ++navigation_;
    loading_ = true;
    site->setHtml(pageText(QStringLiteral("<p style=\"font-size:11px\">%1</p>").arg(LoadingText().toHtmlEscaped())));
    if (!pageClient_) {
        ShowFailure(QStringLiteral("There is no connection to the web service."));
        return;
    }
    // The page is fetched in the background: the window and the rest of the program take
    // the user's input while it is on its way. Its redirects are this page's own business
    // and never reach the player.
    pageClient_->GetLater(PageAddress(), this,
                          [this, navigation](bool ok, const QString &page, const QString &failure) {
                              PageArrived(navigation, ok, page, failure);
                          });
}

void Tnewversion::PageArrived(int navigation, bool ok, const QString &page, const QString &failure)
{
    // A later show has asked for the page anew; its own answer fills the window.
    if (navigation != navigation_)
        return;
    if (!ok) {
        ShowFailure(failure.isEmpty() ? QStringLiteral("The web service did not send the page.") : failure);
        return;
    }
    site->setHtml(page);
    loading_ = false;
}

void Tnewversion::ShowFailure(const QString &reason)
{
    site->setHtml(pageText(
        QStringLiteral("<p style=\"font-size:13px;font-weight:bold;color:#ffffff\">%1</p>"
                       "<p style=\"font-size:10px\">%2</p>"
                       "<p style=\"font-size:11px\"><a href=\"%3\">Open the page in your web browser</a></p>")
            .arg(FailureText().toHtmlEscaped(), reason.toHtmlEscaped(), PageAddress().toHtmlEscaped())));
    loading_ = false;
}

void Tnewversion::siteLinkClicked(const QUrl &link)
{
    // Addresses on the page are read against the page's own address; only web addresses
    // leave the program, so a page cannot have the desktop open files or run programs.
    const QUrl address = QUrl(PageAddress()).resolved(link);
    if (IsWebAddress(address))
        openInBrowser(address);
}

void Tnewversion::closebuttonClick()
{
    close();
}

void Tnewversion::Image1MouseMove()
{
    TSkinButton::ShowNormal(closebutton);
}
