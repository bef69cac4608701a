#include "windows/AboutForm.h"

#include "playback/Skin.h"
#include "playback/SkinImage.h"
#include "settings/SiteHosts.h"
#include "windows/EasterForm.h"

#include <QDate>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHostAddress>
#include <QPainter>
#include <QScreen>

namespace {

const QString kBackground = QStringLiteral("about-background.svg");
const QString kPicture = QStringLiteral("about-picture.svg");
const QString kCloseStrip = QStringLiteral("about-close.svg");
constexpr QSize kWindow{485, 377};
constexpr QSize kBackgroundSize{485, 376};
constexpr QSize kPictureSize{450, 341};
constexpr QSize kCloseStripSize{33, 10};
// Where the picture leaves room for the web address (in the picture's coordinates: the
// hot spot Label8 lies over it).
constexpr QRect kAddressPlate{248, 296, 129, 13};

const QColor kLightGrey(214, 214, 214);
const QColor kGrey(180, 180, 180);
const QColor kAddressColour(0x4f, 0xb3, 0xff);

const QString kLineBreak = QStringLiteral("\r\n");

// A round geometric face for the box's texts; the system's sans face where it is missing.
QFont aboutFont(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("URW Gothic"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    return font;
}

void styleText(QLabel *label, const QColor &colour, int pixelSize)
{
    label->setFont(aboutFont(pixelSize));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    label->setAutoFillBackground(false);   // drawn over the background
}

TSkinImage *textLabel(QWidget *parent, const char *name, const QColor &colour, int pixelSize)
{
    auto *label = new TSkinImage(parent);
    label->setObjectName(QLatin1String(name));
    styleText(label, colour, pixelSize);
    return label;
}

// An empty area that only takes clicks.
TSkinImage *hotSpot(QWidget *parent, const char *name, QRect place)
{
    auto *spot = new TSkinImage(parent);
    spot->setObjectName(QLatin1String(name));
    spot->setGeometry(place);
    spot->setCursor(Qt::PointingHandCursor);
    spot->setAutoFillBackground(false);
    return spot;
}

// The web site's address as people type it: the service's host and port.
QString siteAddress()
{
    const QUrl root(serviceRoot());
    QString host = root.host();
    if (host.contains(QLatin1Char(':')))  // an IPv6 address, written as in an address bar
        host = QLatin1Char('[') + host + QLatin1Char(']');
    if (root.port() != -1)
        host += QLatin1Char(':') + QString::number(root.port());
    return host.isEmpty() ? serviceRoot() : host;
}

// The mail domain: the host without its "www." label. Empty where no mail can go: an
// address (a service on this computer or in this network, "127.0.0.1"), "localhost", or a
// name without a dot, which only the local network knows.
QString mailDomain()
{
    QString host = QUrl(serviceRoot()).host();
    if (host.isEmpty() || QHostAddress(host).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol)
        return {};
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive) || !host.contains(QLatin1Char('.')))
        return {};
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

// The about picture with the web site's address written on its plate.
QPixmap aboutPicture()
{
    QPixmap picture = SkinPicture(kPicture, kPictureSize);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(aboutFont(10));
    painter.setPen(kAddressColour);
    const QString address = siteAddress();
    painter.drawText(kAddressPlate, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(address, Qt::ElideMiddle, kAddressPlate.width() - 8));
    return picture;
}

} // namespace

Tabout::Tabout(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , OpenInBrowser([](const QUrl &address) { QDesktopServices::openUrl(address); })
    , drag_(this)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(kWindow);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    // Stacked as they are made: the pictures at the bottom, the texts and hot spots over
    // them, the close strip on top.
    Image1 = new TSkinImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(SkinPicture(kBackground, kBackgroundSize));
    Image1->setGeometry(QRect(QPoint(0, 0), kBackgroundSize));

    aboutpic = new TSkinImage(this);
    aboutpic->setObjectName(QStringLiteral("aboutpic"));
    aboutpic->setPixmap(aboutPicture());
    aboutpic->setGeometry(QRect(QPoint(16, 16), kPictureSize));

    Label3 = textLabel(this, "Label3", kLightGrey, 10);
    Label3->setWordWrap(true);
    Label3->setGeometry(8, 25, 469, 313);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    styleText(Label1, kLightGrey, 9);
    Label1->setText(QStringLiteral("Version 1.7.00"));
    Label1->move(418, 18);
    Label1->adjustSize();

    Label4 = textLabel(this, "Label4", kGrey, 10);
    Label4->setText(QStringLiteral("Thanks to the MPlayer Team!"));
    Label5 = textLabel(this, "Label5", kGrey, 10);
    Label6 = textLabel(this, "Label6", kGrey, 10);
    Label4->move(8, 312);
    Label5->move(8, 326);
    Label6->move(8, 340);
    Label4->adjustSize();

    Label7 = hotSpot(this, "Label7", QRect(216, 336, 57, 13));
    Label8 = hotSpot(this, "Label8", QRect(264, 312, 129, 13));
    Label2 = hotSpot(this, "Label2", QRect(384, 344, 97, 13));
    Label2->setText(QString(11, QLatin1Char(' ')));
    Label2->setFont(aboutFont(10));

    closebutton = TSkinButton::Create(this, QStringLiteral("closebutton"), SkinPicture(kCloseStrip, kCloseStripSize),
                                      QPoint(467, 3));
    closepan = closebutton->parentWidget();
    closepan->setObjectName(QStringLiteral("closepan"));
    closebutton->setCursor(Qt::PointingHandCursor);

    // The picture face at start: the text face's lines hidden, the easter egg's spot there.
    for (QWidget *textFace : {static_cast<QWidget *>(Label3), static_cast<QWidget *>(Label4),
                              static_cast<QWidget *>(Label5), static_cast<QWidget *>(Label6)})
        textFace->hide();

    for (TSkinImage *switcher : {aboutpic, Label3, Label4, Label5, Label6, Label7})
        connect(switcher, &TSkinImage::clicked, this, &Tabout::Label7Click);
    // The background also moves the window: a press that became a move is no click.
    connect(Image1, &TSkinImage::clicked, this, [this] {
        if (!drag_.Dragged())
            Label7Click();
    });
    connect(Label2, &TSkinImage::clicked, this, &Tabout::Label2Click);
    connect(Label8, &TSkinImage::clicked, this, &Tabout::Label8Click);
    connect(closebutton, &TSkinImage::clicked, this, &QWidget::close);

    connect(Image1, &TSkinImage::mouseDown, this, [this](QPoint at) { drag_.Press(Image1->mapToGlobal(at)); });
    connect(Image1, &TSkinImage::mouseMove, this, [this](QPoint at) {
        Image1MouseMove();
        drag_.Move(Image1->mapToGlobal(at));
    });
    connect(Image1, &TSkinImage::mouseUp, this, [this] { drag_.Release(); });
}

void Tabout::SetEasterWindow(Teaster *easter)
{
    easter_ = easter;
}

QString Tabout::DisclaimerText()
{
    const QString domain = mailDomain();
    // Without a mail domain the requests go through the web site rather than to an address
    // nobody could write to.
    const QString where = domain.isEmpty() ? QStringLiteral("through the web site %1").arg(siteAddress())
                                           : QStringLiteral("by e-mail to copyright@%1").arg(domain);
    const QStringList lines{
        QStringLiteral("Disclaimer"),
        QString(),
        QStringLiteral("Vistrella does not host any illegal content. Its playlist (xml) files only point "
                       "to videos elsewhere and hold no data that could be copyrighted. When the holder "
                       "of a copyright asks us to, we remove a playlist from the player, provided that:"),
        QString(),
        QStringLiteral("- the request comes from the copyright holder in person (not from a general "
                       "anti-piracy group);"),
        QStringLiteral("- it gives the exact links to the playlist, not whole categories, subcategories or "
                       "search queries;"),
        QStringLiteral("- it gives the complete name(s) of the content concerned;"),
        QStringLiteral("- it gives complete contact information, with the name and telephone number of "
                       "the person to contact."),
        QString(),
        QStringLiteral("Please send such requests %1 and keep the tone polite. We usually "
                       "remove a playlist within 24 hours. Messages of any other kind sent there are ignored.")
            .arg(where),
        QString(),
        QStringLiteral("All video links point to content hosted on web sites run by others, whose users "
                       "have agreed not to upload illegal content. We accept no responsibility for that "
                       "content."),
    };
    return lines.join(kLineBreak);
}

QString Tabout::CreditLine()
{
    const QString domain = mailDomain();
    if (domain.isEmpty())
        return QStringLiteral("Made by the Vistrella developers - %1").arg(siteAddress());
    return QStringLiteral("Made by the Vistrella developers - %1 - info@%2").arg(siteAddress(), domain);
}

QString Tabout::RightsNotice()
{
    return QStringLiteral("Copyright (c) %1 Vistrella. All rights reserved.").arg(QDate::currentDate().year());
}

void Tabout::showEvent(QShowEvent *event)
{
    if (!placed_) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
        placed_ = true;
    }
    FormShow();
    QWidget::showEvent(event);
}

void Tabout::hideEvent(QHideEvent *event)
{
    drag_.Release();
    TSkinButton::ShowNormal(closebutton);
    QWidget::hideEvent(event);
}

void Tabout::FormShow()
{
    // Set anew on every show, so it never grows; the addresses follow the service's host.
    Label3->setText(DisclaimerText());
    Label5->setText(CreditLine());
    Label5->adjustSize();
    Label6->setText(RightsNotice());
    Label6->adjustSize();
    aboutpic->setPixmap(aboutPicture());
}

void Tabout::Label7Click()
{
    const bool toText = aboutpic->isVisible();
    aboutpic->setVisible(!toText);
    for (QWidget *line : {static_cast<QWidget *>(Label2), static_cast<QWidget *>(Label3),
                          static_cast<QWidget *>(Label4), static_cast<QWidget *>(Label5),
                          static_cast<QWidget *>(Label6)})
        line->setVisible(toText);
}

void Tabout::Label2Click()
{
    if (!easter_)
        return;
    // Above a modal about box (opened from the options dialog) the easter egg must be
    // modal too, or it could not be clicked.
    easter_->ShowFrom(this);
}

void Tabout::Label8Click()
{
    if (OpenInBrowser)
        OpenInBrowser(QUrl(serviceRoot() + QLatin1Char('/')));
}

void Tabout::Image1MouseMove()
{
    TSkinButton::ShowNormal(closebutton);
}
