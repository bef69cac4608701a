#include "downloads/DownloadForm.h"

#include "playback/Skin.h"
#include "playback/SkinImage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// The window's pictures and their sizes.
const QString kBackground = QStringLiteral("download-background.svg");
const QString kCloseStrip = QStringLiteral("download-close.svg");
const QString kCancelStrip = QStringLiteral("download-cancel.svg");
const QString kBarEmpty = QStringLiteral("download-bar-empty.svg");
const QString kBarFilled = QStringLiteral("download-bar-filled.svg");
constexpr QSize kWindow{400, 48};
constexpr QSize kBackgroundSize{400, 50};
constexpr QSize kCloseStripSize{33, 10};
constexpr QSize kCancelStripSize{138, 21};
constexpr QSize kBarSize{DownloadProgress::BarWidth, 10};

const QColor kTextGrey(135, 133, 133);

void styleText(QLabel *label, Qt::Alignment alignment)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    label->setFont(font);
    label->setAlignment(alignment);
    // A title comes from the web: shown as the words it is, never read as markup.
    label->setTextFormat(Qt::PlainText);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kTextGrey);
    label->setPalette(pal);
    label->setAutoFillBackground(false);   // transparent over the background
}

QLabel *picture(QWidget *parent, const QString &name, const QPixmap &pixmap, QRect place)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

// A strip of three frames in a panel one frame wide; the frame on show follows the mouse.
TSkinImage *strip(QWidget *parent, const QString &panelName, const QString &name, const QString &file,
                  QSize size, QPoint at)
{
    TSkinImage *button = TSkinButton::Create(parent, name, SkinPicture(file, size), at);
    button->parentWidget()->setObjectName(panelName);
    return button;
}

} // namespace

TdldForm::TdldForm(QWidget *parent)
    : TdldForm(DownloadProgress::Clock(), parent)
{
}

TdldForm::TdldForm(DownloadProgress::Clock clock, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , progress_(std::move(clock))
{
    setObjectName(QStringLiteral("dldForm"));
    setWindowTitle(QStringLiteral("Download"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWindow);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = new TSkinImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(SkinPicture(kBackground, kBackgroundSize));
    Image1->setGeometry(QRect(QPoint(0, 0), kBackgroundSize));

    caption = new TSkinImage(this);
    caption->setObjectName(QStringLiteral("caption"));
    styleText(caption, Qt::AlignLeft | Qt::AlignVCenter);
    caption->setGeometry(4, 1, 377, 13);

    time = new QLabel(this);
    time->setObjectName(QStringLiteral("time"));
    styleText(time, Qt::AlignCenter);
    // All the room between the bar and the cancel button: a speed of five or six digits
    // and "100 %" are shown whole.
    time->setGeometry(243, 26, 100, 13);

    closebutton = strip(this, QStringLiteral("closepan"), QStringLiteral("closebutton"), kCloseStrip,
                        kCloseStripSize, QPoint(387, 3));
    cancel = strip(this, QStringLiteral("Panel1"), QStringLiteral("cancel"), kCancelStrip, kCancelStripSize,
                   QPoint(346, 22));
    cancel->setToolTip(QStringLiteral("Cancel"));

    auto *panel3 = new QWidget(this);
    panel3->setObjectName(QStringLiteral("Panel3"));
    panel3->setGeometry(10, 28, 229, 10);
    const QPixmap filled = SkinPicture(kBarFilled, kBarSize);
    pbar = picture(panel3, QStringLiteral("pbar"), SkinPicture(kBarEmpty, kBarSize), QRect(QPoint(1, 0), kBarSize));
    pbardld = picture(panel3, QStringLiteral("pbardld"), filled.copy(0, 0, 1, kBarSize.height()), QRect(0, 0, 1, 10));
    pbarfull = picture(panel3, QStringLiteral("pbarfull"), filled, QRect(QPoint(1, 0), kBarSize));
    pbarfull->hide();

    connect(closebutton, &TSkinImage::clicked, this, &TdldForm::Button1Click);
    connect(cancel, &TSkinImage::clicked, this, &TdldForm::Button1Click);
    connect(Image1, &TSkinImage::mouseMove, this, [this](QPoint at) {
        Image1MouseMove();
        DragMove(Image1->mapToGlobal(at));
    });
    connect(Image1, &TSkinImage::mouseDown, this, [this](QPoint at) { DragStart(Image1->mapToGlobal(at)); });
    connect(caption, &TSkinImage::mouseDown, this, [this](QPoint at) { DragStart(caption->mapToGlobal(at)); });
    connect(caption, &TSkinImage::mouseMove, this, [this](QPoint at) { DragMove(caption->mapToGlobal(at)); });
    connect(Image1, &TSkinImage::mouseUp, this, [this] { dragging_ = false; });
    connect(caption, &TSkinImage::mouseUp, this, [this] { dragging_ = false; });
}

void TdldForm::ShowForDownload(const QString &title)
{
    title_ = title;
    caption->setText(title);
    if (!placed_) {
        // Centred on the desktop the first time; later shows keep where the user left it.
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect desktop = screen->availableGeometry();
            move(desktop.center() - QPoint(width() / 2, height() / 2));
        }
        placed_ = true;
    }
    FormShow();
}

void TdldForm::ShowStep(const QString &step)
{
    caption->setText(title_.isEmpty() ? step : title_ + QStringLiteral(" \u2013 ") + step);
}

void TdldForm::FormShow()
{
    // Topmost (the window's flags), shown without taking the focus from the user's window.
    show();
    raise();
}

void TdldForm::Button1Click()
{
    emit cancelClicked();
    close();
}

void TdldForm::Image1MouseMove()
{
    TSkinButton::ShowNormal(closebutton);
    TSkinButton::ShowNormal(cancel);
}

void TdldForm::DragStart(QPoint globalAt)
{
    // The window system moves the window as by a title bar; where it cannot, the window
    // follows the pointer itself.
    QWindow *window = windowHandle();
    if (window && window->startSystemMove())
        return;
    dragging_ = true;
    dragOffset_ = globalAt - pos();
}

void TdldForm::DragMove(QPoint globalAt)
{
    if (dragging_)
        move(globalAt - dragOffset_);
}

void TdldForm::IdHTTP1WorkBegin(qint64 expectedBytes)
{
    progress_.WorkBegin(expectedBytes);
}

void TdldForm::IdHTTP1Work(qint64 bytesSoFar)
{
    const DownloadProgress::Display display = progress_.Work(bytesSoFar);
    time->setText(display.text);
    pbarfull->setGeometry(0, 0, display.barWidth, kBarSize.height());
    pbarfull->show();

    // The task bar shows it in whole percent too, so an unchanged share is not sent again.
    if (isVisible() && progress_.expectedBytes() > 0)
        launcher_.Show(double(std::clamp<qint64>(display.wholePercent, 0, 100)) / 100.0);
}

void TdldForm::IdHTTP1WorkEnd()
{
    progress_.WorkEnd();
}

void TdldForm::hideEvent(QHideEvent *event)
{
    dragging_ = false;
    launcher_.Hide();
    QWidget::hideEvent(event);
}
