// A file-size limit (ulimit -f) in the middle of a download. The program itself runs in a
// child process that has the limit and the system's default for the signal a write past
// the limit raises, which ends a process on the spot: the child starts as the program's
// main() does, downloads, and reports what the user would have seen.
#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "downloads/DownloadSession.h"
#include "platform/FileSizeSignal.h"
#include "platform/ProgramFolder.h"
#include "settings/ListFiles.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

const char kChildSwitch[] = "--download-under-file-size-limit";
constexpr rlim_t kLimitBytes = 100000;

// The child: argv = program, switch, program folder, address, "startup" or "bare".
int RunChild(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kLimitBytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;
    // A child the signal ends leaves no core file behind.
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &core);
    if (std::strcmp(argv[4], "startup") == 0)
        IgnoreFileSizeSignal(); // what main() does first

    QApplication app(argc, argv);
    SetProgramFolderForTesting(QString::fromLocal8Bit(argv[2]));
    const QString data = DataFolder();
    QDir().mkpath(data + QStringLiteral("downloads"));
    CreateLocalContentIfMissing(data + QStringLiteral("harddisk.xml"));
    Dialogs::SetHandlerForTesting([](const Dialogs::Request &request) {
        std::printf("BOX %s\n", request.text.simplified().toUtf8().constData());
        std::fflush(stdout);
        return Dialogs::Answer::Ok;
    });
    DownloadSession session(nullptr, {});
    session.DownloadActive = true;
    session.Start({QString::fromLocal8Bit(argv[3]), QStringLiteral("-"), QStringLiteral("Big")});
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!session.workerAlive())
            app.quit();
    });
    poll.start(20);
    app.exec();
    std::printf("END active=%d\n", session.DownloadActive ? 1 : 0);
    return 0;
}

} // namespace

class TestDownloadLimit : public QObject
{
    Q_OBJECT

private slots:
    void fileSizeLimitDuringDownload_data();
    void fileSizeLimitDuringDownload();
};

void TestDownloadLimit::fileSizeLimitDuringDownload_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("the program's start-up") << "startup";
    // The same child without the start-up's step: the limit and the signal are in force,
    // so the child dies where the program did before.
    QTest::newRow("without it, the signal kills") << "bare";
}

void TestDownloadLimit::fileSizeLimitDuringDownload()
{
    QFETCH(QString, start);
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/big.avi"), HttpResponse::throttled(QByteArray(300000, 'v'), 50000, 5));
    QTemporaryDir program;
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kChildSwitch), program.path(), server.url(QStringLiteral("/big.avi")), start});
    QVERIFY(child.waitForStarted(60000));
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const QString folder = program.path() + QStringLiteral("/data/downloads");

    if (start == QLatin1String("bare")) {
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), int(SIGXFSZ));
        return;
    }
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, qPrintable(output + QString::fromUtf8(child.readAllStandardError())));
    const QStringList boxes = output.split(QLatin1Char('\n')).filter(QStringLiteral("BOX "));
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral("BOX The download of \"Big\" failed. Writing to")),
             qPrintable(boxes.first()));
    QVERIFY2(output.contains(QStringLiteral("END active=0")), qPrintable(output));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList());
    QCOMPARE(ReadFile(program.path() + QStringLiteral("/data/harddisk.xml")),
             QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n</playlist>\r\n"));
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argc, argv);
    QApplication app(argc, argv);
    TestDownloadLimit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_downloadlimit.moc"
