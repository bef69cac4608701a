// The about box and the easter egg on real windows: the two faces and which clicks switch
// them, the disclaimer built anew on each show, the hot spots, the close strip's frames by
// pixel, dragging, and the easter egg's answers.
#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "common/ProgramFixture.h"
#include "common/SkinFrames.h"
#include "playback/SkinImage.h"
#include "settings/SiteHosts.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "windows/AboutForm.h"
#include "windows/EasterForm.h"

namespace {
constexpr int kLong = 30000;   // generous: the machine is shared

const QString kCloseStrip = QStringLiteral("about-close.svg");

// A service of our own, so the addresses shown are seen to follow the setting.
SiteHosts hostsWithService(const QString &root)
{
    SiteHosts hosts = DefaultSiteHosts();
    hosts.serviceRoot = root;
    return hosts;
}

void showAndWait(QWidget &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// A click where a person clicks: at a point of the window, to whatever lies on top there.
void clickAt(QWidget &window, QPoint at)
{
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
}

bool onPictureFace(const Tabout &about)
{
    return about.aboutpic->isVisible() && !about.Label3->isVisible();
}

} // namespace

class AboutTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        ResetSiteHosts();
    }

    // As created: hidden, borderless, its size, the picture face, and the texts in their
    // colours and places.
    void windowAsCreated()
    {
        Tabout about;
        QVERIFY(about.isHidden());
        QCOMPARE(about.objectName(), QStringLiteral("about"));
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(about.size(), QSize(485, 377));
        QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);

        QCOMPARE(about.Label1->text(), QStringLiteral("Version 1.7.00"));
        QCOMPARE(about.Label1->font().pixelSize(), 9);
        QCOMPARE(about.Label1->pos(), QPoint(418, 18));
        QCOMPARE(about.Label4->text(), QStringLiteral("Thanks to the MPlayer Team!"));
        QCOMPARE(about.Label2->text(), QString(11, QLatin1Char(' ')));
        const struct { QWidget *widget; QRect place; } places[] = {
            {about.Image1, {0, 0, 485, 376}},      {about.aboutpic, {16, 16, 450, 341}},
            {about.Label2, {384, 344, 97, 13}},    {about.Label3, {8, 25, 469, 313}},
            {about.Label7, {216, 336, 57, 13}},    {about.Label8, {264, 312, 129, 13}},
            {about.closepan, {467, 3, 11, 10}},    {about.closebutton, {0, 0, 33, 10}},
        };
        for (const auto &p : places)
            QCOMPARE(p.widget->geometry(), p.place);
        QCOMPARE(about.Label4->pos(), QPoint(8, 312));
        QCOMPARE(about.Label5->pos(), QPoint(8, 326));
        QCOMPARE(about.Label6->pos(), QPoint(8, 340));

        const struct { QLabel *label; QColor colour; } colours[] = {
            {about.Label1, {214, 214, 214}}, {about.Label3, {214, 214, 214}}, {about.Label4, {180, 180, 180}},
            {about.Label5, {180, 180, 180}}, {about.Label6, {180, 180, 180}}};
        for (const auto &c : colours) {
            QCOMPARE(c.label->palette().color(QPalette::WindowText), c.colour);
            QVERIFY(!c.label->autoFillBackground());
        }
        for (QWidget *spot : {static_cast<QWidget *>(about.Label2), static_cast<QWidget *>(about.Label7),
                              static_cast<QWidget *>(about.Label8), static_cast<QWidget *>(about.closebutton)})
            QCOMPARE(spot->cursor().shape(), Qt::PointingHandCursor);

        // The pictures are drawn from the skin, each covering its place.
        for (QLabel *picture : {static_cast<QLabel *>(about.Image1), static_cast<QLabel *>(about.aboutpic)}) {
            const QImage image = picture->pixmap().toImage();
            QCOMPARE(image.size(), picture->size());
            QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
        }

        showAndWait(about);
        QVERIFY(onPictureFace(about));
        QVERIFY(about.Label2->isVisible());
        QVERIFY(about.Label1->isVisible());
        for (QWidget *line : {about.Label4, about.Label5, about.Label6})
            QVERIFY(!line->isVisible());
        // Centred on the screen.
        const QRect screen = about.screen()->geometry();
        QTRY_VERIFY_WITH_TIMEOUT((about.frameGeometry().center() - screen.center()).manhattanLength() <= 2, kLong);
    }

    // The disclaimer is set anew on every show: the same text each time, in its order,
    // with the addresses and the year of the service and the day.
    void disclaimerRebuiltTheSameOnEveryShow()
    {
        SetSiteHosts(hostsWithService(QStringLiteral("http://www.example-service.test:8080")));
        Tabout about;
        showAndWait(about);
        const QString first = about.Label3->text();
        about.close();
        QVERIFY(!about.isVisible());
        showAndWait(about);
        QCOMPARE(about.Label3->text(), first);

        const QStringList lines = first.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), QStringLiteral("Disclaimer"));
        QCOMPARE(lines.value(1), QString());
        // Paragraph, four conditions, paragraph, paragraph, each block after an empty line.
        QCOMPARE(lines.size(), 12);
        QVERIFY(lines.at(2).contains(QStringLiteral("playlist (xml) files")));
        for (int i = 4; i < 8; ++i)
            QVERIFY2(lines.at(i).startsWith(QStringLiteral("- ")), qPrintable(lines.at(i)));
        for (int i : {3, 8, 10})
            QCOMPARE(lines.at(i), QString());
        QVERIFY(lines.at(9).contains(QStringLiteral("copyright@example-service.test")));
        QVERIFY(lines.at(9).contains(QStringLiteral("24 hours")));
        QVERIFY(lines.at(11).contains(QStringLiteral("responsibility")));

        QCOMPARE(about.Label5->text(),
                 QStringLiteral("Made by the Vistrella developers - www.example-service.test:8080 - "
                                "info@example-service.test"));
        QVERIFY(about.Label6->text().contains(QString::number(QDate::currentDate().year())));
    }

    // Mail addresses are built only from a host mail can go to: never "info@127.0.0.1" or
    // "copyright@localhost". Without one the credit line names the web site alone and the
    // disclaimer sends requests through it.
    void mailAddressesOnlyForAMailDomain_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QString>("requestsGo");  // in the disclaimer's paragraph on requests
        const QString by = QStringLiteral("Made by the Vistrella developers - ");
        QTest::newRow("a web host") << "http://www.example-service.test" << by + "www.example-service.test - info@example-service.test"
                                    << "by e-mail to copyright@example-service.test";
        QTest::newRow("a host without www") << "http://services.example:8080"
                                            << by + "services.example:8080 - info@services.example"
                                            << "by e-mail to copyright@services.example";
        QTest::newRow("the demo service on loopback") << "http://127.0.0.1:41234" << by + "127.0.0.1:41234"
                                                      << "through the web site 127.0.0.1:41234";
        QTest::newRow("another IPv4 address") << "http://192.168.1.20" << by + "192.168.1.20"
                                              << "through the web site 192.168.1.20";
        QTest::newRow("IPv6 loopback") << "http://[::1]:8080" << by + "[::1]:8080" << "through the web site [::1]:8080";
        QTest::newRow("localhost") << "http://localhost:8080" << by + "localhost:8080"
                                   << "through the web site localhost:8080";
        QTest::newRow("a name under localhost") << "http://demo.localhost" << by + "demo.localhost"
                                                << "through the web site demo.localhost";
        QTest::newRow("a name without a dot") << "http://services:8080" << by + "services:8080"
                                              << "through the web site services:8080";
    }
    void mailAddressesOnlyForAMailDomain()
    {
        QFETCH(QString, root);
        QFETCH(QString, credit);
        QFETCH(QString, requestsGo);
        SetSiteHosts(hostsWithService(root));
        Tabout about;
        showAndWait(about);
        QCOMPARE(about.Label5->text(), credit);
        const QStringList lines = about.Label3->text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 12);
        QVERIFY2(lines.at(9).startsWith(QStringLiteral("Please send such requests ") + requestsGo + QStringLiteral(" and ")),
                 qPrintable(lines.at(9)));
        const bool mailDomain = requestsGo.startsWith(QStringLiteral("by e-mail"));
        QCOMPARE(about.Label3->text().contains(QLatin1Char('@')), mailDomain);
    }

    // Which clicks switch faces: the background, the picture, the disclaimer, the credit
    // lines and the "credits" spot; the version text and the two other hot spots do not.
    void clicksThatSwitchFaces_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("fromTextFace");
        QTest::addColumn<bool>("switches");
        QTest::newRow("background, picture face") << "Image1" << QPoint(6, 200) << false << true;
        QTest::newRow("background, text face") << "Image1" << QPoint(300, 360) << true << true;
        QTest::newRow("picture") << "aboutpic" << QPoint(120, 120) << false << true;
        QTest::newRow("disclaimer") << "Label3" << QPoint(60, 30) << true << true;
        QTest::newRow("thanks") << "Label4" << QPoint(20, 318) << true << true;
        QTest::newRow("credit line") << "Label5" << QPoint(20, 332) << true << true;
        QTest::newRow("rights notice") << "Label6" << QPoint(20, 346) << true << true;
        QTest::newRow("credits spot, picture face") << "Label7" << QPoint(240, 342) << false << true;
        QTest::newRow("credits spot, text face") << "Label7" << QPoint(240, 342) << true << true;
        QTest::newRow("version text") << "Label1" << QPoint(425, 22) << false << false;
        QTest::newRow("version text, text face") << "Label1" << QPoint(425, 22) << true << false;
        QTest::newRow("web spot") << "Label8" << QPoint(320, 318) << false << false;
        QTest::newRow("easter spot") << "Label2" << QPoint(420, 350) << false << false;
    }

    void clicksThatSwitchFaces()
    {
        QFETCH(QString, control);
        QFETCH(QPoint, at);
        QFETCH(bool, fromTextFace);
        QFETCH(bool, switches);

        Teaster easter;
        Tabout about;
        about.SetEasterWindow(&easter);
        QStringList opened;
        about.OpenInBrowser = [&opened](const QUrl &address) { opened << address.toString(); };
        showAndWait(about);
        if (fromTextFace) {
            clickAt(about, QPoint(120, 120));
            QVERIFY(!onPictureFace(about));
        }
        // The point lies on the control meant, on top of everything else there.
        QCOMPARE(about.childAt(at)->objectName(), control);

        clickAt(about, at);
        QCOMPARE(onPictureFace(about), fromTextFace == switches);
        // The text face shows the disclaimer and the credits; the picture face hides them.
        for (QWidget *line : {about.Label3, about.Label4, about.Label5, about.Label6})
            QCOMPARE(line->isVisible(), !onPictureFace(about));
        QVERIFY(about.isVisible());
    }

    // The easter egg's spot shows on the picture face at start, and after the faces have
    // been switched there and back it is gone from it.
    void easterSpotAfterTwoSwitches()
    {
        Teaster easter;
        Tabout about;
        about.SetEasterWindow(&easter);
        showAndWait(about);
        QVERIFY(about.Label2->isVisible());
        clickAt(about, QPoint(120, 120));
        QVERIFY(about.Label2->isVisible());   // text face
        clickAt(about, QPoint(120, 120));
        QVERIFY(onPictureFace(about));
        QVERIFY(!about.Label2->isVisible());
        // Its place now belongs to the picture: a click there switches faces and no egg hatches.
        clickAt(about, QPoint(420, 350));
        QVERIFY(!onPictureFace(about));
        QVERIFY(!easter.isVisible());
        // Closing keeps the face the box had.
        about.close();
        showAndWait(about);
        QVERIFY(!onPictureFace(about));
    }

    // The web spot hands the service's root and "/" to the desktop, once per click.
    void webSpotOpensTheServiceSite()
    {
        SetSiteHosts(hostsWithService(QStringLiteral("http://127.0.0.1:18764")));
        Tabout about;
        QStringList opened;
        about.OpenInBrowser = [&opened](const QUrl &address) { opened << address.toString(); };
        showAndWait(about);
        clickAt(about, QPoint(300, 318));
        QCOMPARE(opened, QStringList{serviceRoot() + QStringLiteral("/")});
        QCOMPARE(opened.first(), QStringLiteral("http://127.0.0.1:18764/"));
        // The same spot on the text face still opens the site.
        clickAt(about, QPoint(120, 120));
        clickAt(about, QPoint(380, 318));
        QCOMPARE(opened.size(), 2);
    }

    // The unmarked spot shows the easter egg, at its own place.
    void unmarkedSpotShowsTheEasterEgg()
    {
        Teaster easter;
        Tabout about;
        about.SetEasterWindow(&easter);
        showAndWait(about);
        QVERIFY(!easter.isVisible());
        clickAt(about, QPoint(470, 352));   // beside the picture, still on the spot
        QTRY_VERIFY_WITH_TIMEOUT(easter.isVisible(), kLong);
        QVERIFY(onPictureFace(about));
        QCOMPARE(easter.pos(), QPoint(547, 267));
    }

    // Opened above a modal window the about box is modal; the egg is then modal too, so its
    // answers can be clicked, and an ordinary window again once closed.
    void easterEggAnswersAboveAModalAboutBox()
    {
        Teaster easter;
        Tabout about;
        about.SetEasterWindow(&easter);
        about.setWindowModality(Qt::ApplicationModal);
        showAndWait(about);
        clickAt(about, QPoint(420, 350));
        QVERIFY(QTest::qWaitForWindowExposed(&easter));
        QCOMPARE(easter.windowModality(), Qt::ApplicationModal);
        QTest::mouseClick(easter.windowHandle(), Qt::LeftButton, {}, easter.Button2->geometry().center());
        QTRY_VERIFY_WITH_TIMEOUT(!easter.isVisible(), kLong);
        QCOMPARE(easter.windowModality(), Qt::NonModal);
    }

    // The close strip's frames under the pointer: normal off it, hover over it, pressed,
    // back to normal over the background; pressed and let go on it, the box closes.
    void closeStripFrames()
    {
        Tabout about;
        showAndWait(about);
        QWidget *panel = about.closepan;
        QCOMPARE(StripFrameOnShow(about, panel, kCloseStrip), 0);
        const QPoint onStrip = panel->geometry().center();
        QWindow *window = about.windowHandle();

        QTest::mouseMove(window, onStrip);
        QTRY_COMPARE_WITH_TIMEOUT(StripFrameOnShow(about, panel, kCloseStrip), 1, kLong);
        QTest::mouseMove(window, QPoint(440, 8));   // the background beside it
        QTRY_COMPARE_WITH_TIMEOUT(StripFrameOnShow(about, panel, kCloseStrip), 0, kLong);

        QTest::mouseMove(window, onStrip);
        QTRY_COMPARE_WITH_TIMEOUT(StripFrameOnShow(about, panel, kCloseStrip), 1, kLong);
        QTest::mousePress(window, Qt::LeftButton, {}, onStrip);
        QCOMPARE(StripFrameOnShow(about, panel, kCloseStrip), 2);
        QVERIFY(about.isVisible());
        QTest::mouseRelease(window, Qt::LeftButton, {}, onStrip);
        QTRY_VERIFY_WITH_TIMEOUT(!about.isVisible(), kLong);
        QCOMPARE(TSkinButton::Frame(about.closebutton), 0);   // shown again in its normal frame

        // The three frames drawn differ from each other.
        const QImage strip = about.closebutton->pixmap().toImage();
        QCOMPARE(strip.size(), QSize(33, 10));
        const QImage f0 = strip.copy(0, 0, 11, 10), f1 = strip.copy(11, 0, 11, 10), f2 = strip.copy(22, 0, 11, 10);
        QVERIFY(f0 != f1 && f1 != f2 && f0 != f2);
    }

    // Let go away from the strip, the box stays open.
    void closeStripReleasedElsewhereKeepsTheBox()
    {
        Tabout about;
        showAndWait(about);
        QWindow *window = about.windowHandle();
        const QPoint onStrip = about.closepan->geometry().center();
        QTest::mousePress(window, Qt::LeftButton, {}, onStrip);
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 200));
        QVERIFY(about.isVisible());
        QVERIFY(onPictureFace(about));
    }

    void easterEggAsCreated()
    {
        Teaster easter;
        QVERIFY(easter.isHidden());
        QCOMPARE(easter.objectName(), QStringLiteral("easter"));
        QCOMPARE(easter.windowTitle(), QStringLiteral("Easter Egg"));
        QCOMPARE(easter.size(), QSize(369, 265));
        QVERIFY(easter.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(easter.Shape1->geometry(), QRect(0, 0, 369, 265));
        QCOMPARE(easter.Memo1->geometry(), QRect(8, 8, 353, 169));
        QVERIFY(easter.Memo1->isReadOnly());
        QVERIFY(easter.Memo1->toPlainText().count(QLatin1Char('\n')) >= 2);
        QCOMPARE(easter.Button1->geometry(), QRect(8, 184, 353, 25));
        QCOMPARE(easter.Button2->geometry(), QRect(7, 208, 354, 25));
        QCOMPARE(easter.Button3->geometry(), QRect(7, 232, 354, 25));
        showAndWait(easter);
        QTRY_COMPARE_WITH_TIMEOUT(easter.frameGeometry().topLeft(), QPoint(547, 267), kLong);
        // Typing does not change the text.
        const QString text = easter.Memo1->toPlainText();
        easter.Memo1->setFocus();
        QTest::keyClicks(easter.Memo1, QStringLiteral("egg"));
        QCOMPARE(easter.Memo1->toPlainText(), text);
    }

    void eachEasterAnswerCloses_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::newRow("first") << "Button1" << "I don laik eh";
        QTest::newRow("second") << "Button2" << "Yeah i know...";
        QTest::newRow("third") << "Button3" << "Eh eh eeeehh...";
    }

    void eachEasterAnswerCloses()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        Teaster easter;
        auto *answer = easter.findChild<QPushButton *>(button);
        QVERIFY(answer);
        QCOMPARE(answer->text(), caption);
        for (int round = 0; round < 2; ++round) {   // and again after showing it anew
            easter.ShowFrom(nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(&easter));
            QTest::mouseClick(easter.windowHandle(), Qt::LeftButton, {}, answer->geometry().center());
            QTRY_VERIFY_WITH_TIMEOUT(!easter.isVisible(), kLong);
        }
    }

    // A press on the about box's background or on the easter egg's rectangle moves the
    // window (followed by the program where the window system does not do it).
    void dragMovesTheWindow_data()
    {
        QTest::addColumn<bool>("easterEgg");
        QTest::addColumn<QPoint>("grabAt");
        QTest::newRow("about background") << false << QPoint(6, 200);
        QTest::newRow("easter rectangle") << true << QPoint(4, 120);
    }

    void dragMovesTheWindow()
    {
        QFETCH(bool, easterEgg);
        QFETCH(QPoint, grabAt);
        Teaster easter;
        Tabout about;
        QWidget &window = easterEgg ? static_cast<QWidget &>(easter) : static_cast<QWidget &>(about);
        showAndWait(window);
        window.move(100, 100);
        QTRY_COMPARE_WITH_TIMEOUT(window.pos(), QPoint(100, 100), kLong);

        QWidget *handle = window.childAt(grabAt);
        QCOMPARE(handle, easterEgg ? easter.Shape1 : static_cast<QWidget *>(about.Image1));
        const QPoint start = handle->mapToGlobal(handle->mapFrom(&window, grabAt));
        const QPoint to = start + QPoint(40, 25);
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start));
        QTest::mouseMove(handle, handle->mapFromGlobal(to));
        QTRY_COMPARE_WITH_TIMEOUT(window.pos(), QPoint(140, 125), kLong);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(to));
        QTest::mouseMove(handle, handle->mapFromGlobal(to + QPoint(30, 30)));
        QCOMPARE(window.pos(), QPoint(140, 125));
        if (!easterEgg)
            QVERIFY(onPictureFace(about));   // a drag is no click: the face stays
    }

    // In the running program: the window menu's "About..." shows the box, and its
    // unmarked spot reaches the program's easter egg.
    void programAboutReachesTheEasterEgg()
    {
        ProgramFixture program(false);
        program.main()->About1->trigger();
        Tabout *about = Forms().about;
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QVERIFY(!about->Label3->text().isEmpty());
        clickAt(*about, QPoint(420, 350));
        QTRY_VERIFY_WITH_TIMEOUT(Forms().easter->isVisible(), kLong);
    }
};

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
