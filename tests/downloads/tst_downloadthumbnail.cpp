// The picture of a finished download: fetched while the windows take input, kept only
// when it is a picture of a sensible size that arrives in time, never over a file that
// is there, and the download ends (entry, window, message) when the fetch has ended.
#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "DownloadRig.h"
#include "common/WindowInput.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QtTest>

namespace {

const QString kFetching = QStringLiteral("Fetching the picture...");

} // namespace

class TestDownloadThumbnail : public QObject
{
    Q_OBJECT

private slots:
    void thumbnail_data();
    void thumbnail();
    void windowStaysFreeWhileThePictureDrips();
    void endsWithoutThePicture_data();
    void endsWithoutThePicture();
};

void TestDownloadThumbnail::thumbnail_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("keptAs"); // the thumbnail's name, empty when none is kept
    QTest::newRow("a picture") << "jpeg" << "A_B_ clip.jpg";
    QTest::newRow("a picture, its name taken") << "taken" << "A_B_ clip (2).jpg";
    QTest::newRow("an error page") << "html" << "";
    QTest::newRow("no picture but its type says so") << "liar" << "";
    QTest::newRow("not found") << "404" << "";
    QTest::newRow("endless") << "endless" << "";
    QTest::newRow("no thumbnail asked for") << "none" << "";
    QTest::newRow("a picture of this computer") << "local" << "";
}

void TestDownloadThumbnail::thumbnail()
{
    QFETCH(QString, answer);
    QFETCH(QString, keptAs);
    const QByteArray picture = JpegPicture();
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/video.flv"), HttpResponse::text(Pattern(5000), "video/x-flv"));
    if (answer == QLatin1String("jpeg") || answer == QLatin1String("taken"))
        server.serve(QStringLiteral("/thumb.jpg"), HttpResponse::text(picture, "image/jpeg"));
    else if (answer == QLatin1String("html"))
        server.serve(QStringLiteral("/thumb.jpg"), HttpResponse::text("<html><body>gone</body></html>"));
    else if (answer == QLatin1String("liar"))
        server.serve(QStringLiteral("/thumb.jpg"), HttpResponse::text(Pattern(3000), "image/jpeg"));
    else if (answer == QLatin1String("endless"))
        server.serve(QStringLiteral("/thumb.jpg"), HttpResponse::generated(Q_INT64_C(1) << 40, "image/jpeg", true));

    BoxRecorder boxes;
    Rig rig;
    const QString thumbnails = rig.program + QStringLiteral("data/downloads/thumbnails/");
    const QByteArray older = JpegPicture() + "older";
    if (answer == QLatin1String("taken"))
        QVERIFY(WriteFile(thumbnails + QStringLiteral("A_B_ clip.jpg"), older));
    rig.session->DownloadThumbnail = answer != QLatin1String("none");
    // A picture address from the network that names a file of this computer is not read.
    const QString localPicture = rig.program + QStringLiteral("private.jpg");
    if (answer == QLatin1String("local"))
        QVERIFY(WriteFile(localPicture, picture));
    const QString pictureAddress = answer == QLatin1String("local") ? QUrl::fromLocalFile(localPicture).toString()
                                                                    : server.url(QStringLiteral("/thumb.jpg"));
    rig.start(server.url(QStringLiteral("/video.flv")), QStringLiteral("A/B: clip"), pictureAddress);
    QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);

    const QString saved = rig.folder + QStringLiteral("A_B_ clip.flv");
    QCOMPARE(boxes.texts, QStringList{CompleteText(saved)});
    QVERIFY(QFileInfo(saved).isFile());
    const QString thumb = keptAs.isEmpty() ? QString() : thumbnails + keptAs;
    if (!keptAs.isEmpty())
        QVERIFY(ReadFile(thumb) == picture);
    if (answer == QLatin1String("taken"))
        QVERIFY(ReadFile(thumbnails + QStringLiteral("A_B_ clip.jpg")) == older);
    // Nothing else is left in the thumbnails folder: no partial picture, nothing over the
    // size limit.
    QStringList expected;
    if (answer == QLatin1String("taken"))
        expected << QStringLiteral("A_B_ clip.jpg");
    if (!keptAs.isEmpty() && !expected.contains(keptAs))
        expected << keptAs;
    expected.sort();
    QCOMPARE(QDir(thumbnails).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QCOMPARE(rig.listText(), ListWith(EntryLines(saved, thumb, QStringLiteral("A/B: clip"))));
    QVERIFY(!rig.session->DownloadActive);
    QVERIFY(rig.window.isHidden());
    if (answer == QLatin1String("endless")) {
        // The fetch stopped at the size limit (4 MiB) instead of reading on for as long as
        // the deadline let it; what the server got out beyond it sat in the buffers.
        const RecordedRequest request = server.requests().constLast();
        QVERIFY2(request.answerBytesSent < 64 * 1024 * 1024, qPrintable(QString::number(request.answerBytesSent)));
    }
}

// A picture that comes a byte a second: the window shows what it waits for and takes
// input meanwhile, the download is still under way, and at the deadline it ends without
// the picture.
void TestDownloadThumbnail::windowStaysFreeWhileThePictureDrips()
{
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/video.flv"), HttpResponse::text(Pattern(5000), "video/x-flv"));
    server.serve(QStringLiteral("/thumb.jpg"), HttpResponse::throttled(JpegPicture(), 1, 1000, "image/jpeg"));
    BoxRecorder boxes;
    Rig rig;
    WindowInput input;
    QVERIFY(input.ready());
    rig.session->setThumbnailLimits(6000, 4 * 1024 * 1024);
    rig.session->DownloadThumbnail = true;
    rig.start(server.url(QStringLiteral("/video.flv")), QStringLiteral("Drip"), server.url(QStringLiteral("/thumb.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() == 2, 60000);

    auto *caption = rig.window.findChild<QLabel *>(QStringLiteral("caption"));
    QVERIFY(caption);
    QTRY_VERIFY_WITH_TIMEOUT(rig.session->fetchingThumbnail(), 60000);
    QVERIFY2(caption->text().contains(kFetching), qPrintable(caption->text()));
    QVERIFY(rig.window.isVisible());
    QVERIFY(rig.session->DownloadActive);
    bool fetchingOnArrival = false;
    input.press(&rig.window, [&] { fetchingOnArrival = rig.session->fetchingThumbnail(); });
    QTRY_VERIFY_WITH_TIMEOUT(input.arrived(), 60000);
    QVERIFY(fetchingOnArrival);
    QVERIFY(boxes.texts.isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);
    const QString saved = rig.folder + QStringLiteral("Drip.flv");
    QCOMPARE(boxes.texts, QStringList{CompleteText(saved)});
    QCOMPARE(rig.listText(), ListWith(EntryLines(saved, QString(), QStringLiteral("Drip"))));
    QCOMPARE(QDir(rig.program + QStringLiteral("data/downloads/thumbnails")).entryList(QDir::Files | QDir::Hidden),
             QStringList());
    QVERIFY(rig.window.isHidden());
    QVERIFY(!rig.session->DownloadActive);
}

void TestDownloadThumbnail::endsWithoutThePicture_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the download is cancelled") << "cancel";
    QTest::newRow("the program ends") << "shutdown";
}

// Cancelled or ended while the picture is on its way: the saved file and its entry stay,
// without the picture.
void TestDownloadThumbnail::endsWithoutThePicture()
{
    QFETCH(QString, how);
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/video.flv"), HttpResponse::text(Pattern(5000), "video/x-flv"));
    server.serve(QStringLiteral("/thumb.jpg"), HttpResponse::silent());
    BoxRecorder boxes;
    Rig rig;
    rig.session->DownloadThumbnail = true;
    rig.start(server.url(QStringLiteral("/video.flv")), QStringLiteral("Held"), server.url(QStringLiteral("/thumb.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.session->fetchingThumbnail() && server.requestCount() == 2, 60000);

    const QString saved = rig.folder + QStringLiteral("Held.flv");
    if (how == QLatin1String("cancel")) {
        rig.session->CancelDownload();
        QVERIFY(!rig.session->DownloadActive);
        QVERIFY(rig.window.isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);
        QCOMPARE(boxes.texts, QStringList{CompleteText(saved)});
    } else {
        rig.session.reset(); // as the program's end does
        QCOMPARE(boxes.texts, QStringList());
    }
    QVERIFY(QFileInfo(saved).isFile());
    QCOMPARE(rig.listText(), ListWith(EntryLines(saved, QString(), QStringLiteral("Held"))));
    QCOMPARE(QDir(rig.program + QStringLiteral("data/downloads/thumbnails")).entryList(QDir::Files | QDir::Hidden),
             QStringList());
}

QTEST_MAIN(TestDownloadThumbnail)
#include "tst_downloadthumbnail.moc"
