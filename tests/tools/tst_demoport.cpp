// The run command's start of the demo service (tools/demo/demo-service.sh, as tools/run.sh
// sources it) with the real service: the address stays from one start to the next, so the
// addresses a user saved from the service keep working, and a port another program took
// gives a free one instead.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "service/ServiceHarness.h"

namespace {

const QString kScript = QStringLiteral(VISTRELLA_SOURCE_DIR "/tools/demo/demo-service.sh");

// The run command's part around the service: start it, say where it is, stop it once a
// line comes on standard input. The service's arguments follow.
const QString kDriver = QStringLiteral(R"(set -euo pipefail
SERVICE_BIN=$1; DATA=$2; SERVICE_OUT=$2/service.out; SERVICE_LOG=$2/service.log
source "$3"
shift 3
trap stop_service EXIT
start_service "$@" || { echo "did not start"; exit 1; }
echo "root $service_root"
read -r _
)");

} // namespace

class DemoPortTest : public QObject
{
    Q_OBJECT

    // One start of the service through the script; the root it reports, empty when none.
    class Start
    {
    public:
        Start(const QString &data, const QStringList &serviceArguments = {"--no-demo"})
        {
            driver_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            driver_.start(QStringLiteral("bash"), QStringList{"-c", kDriver, "driver", QStringLiteral(VISTRELLA_SERVICE_BIN),
                                                              data, kScript} + serviceArguments);
        }
        ~Start() { stop(); }

        // Waits for the line with the root (the first start of a data folder makes its
        // database; the machine may be busy).
        QString root()
        {
            if (!root_.isEmpty())
                return root_;
            QByteArray out;
            QElapsedTimer waited;
            waited.start();
            while (!out.contains('\n') && waited.elapsed() < kStartDeadlineMs
                   && driver_.state() != QProcess::NotRunning) {
                driver_.waitForReadyRead(1000);
                out += driver_.readAllStandardOutput();
            }
            out += driver_.readAllStandardOutput();
            const QByteArray line = out.left(out.indexOf('\n'));
            if (line.startsWith("root "))
                root_ = QString::fromUtf8(line.mid(5));
            return root_;
        }
        quint16 port() { return quint16(QUrl(root()).port()); }

        // Stops the service as the run command does when the player ends.
        bool stop()
        {
            if (driver_.state() == QProcess::NotRunning)
                return driver_.exitStatus() == QProcess::NormalExit;
            driver_.write("\n");
            driver_.closeWriteChannel();
            if (!driver_.waitForFinished(kAnswerDeadlineMs)) {
                driver_.kill();
                driver_.waitForFinished();
                return false;
            }
            return driver_.exitStatus() == QProcess::NormalExit && driver_.exitCode() == 0;
        }

    private:
        QProcess driver_;
        QString root_;
    };

    static bool answers(quint16 port)
    {
        return exchange(port, "GET", "/health").status == 200;
    }

private slots:
    // Two starts give the same address, and the service answers at it.
    void twoStartsKeepTheAddress()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QString first;
        {
            Start start(data.path());
            first = start.root();
            QVERIFY2(first.startsWith(QStringLiteral("http://127.0.0.1:")), qPrintable(first));
            QVERIFY(answers(start.port()));
            QVERIFY(start.stop());
        }
        for (int again = 0; again < 2; ++again) {
            Start start(data.path());
            QCOMPARE(start.root(), first);
            QVERIFY(answers(start.port()));
            QVERIFY(start.stop());
        }
    }

    // While another program holds the last port, the service takes a free one, and the
    // start after that keeps the new one.
    void aTakenPortGivesANewOne()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        quint16 last = 0;
        {
            Start start(data.path());
            last = start.port();
            QVERIFY(last != 0);
            QVERIFY(start.stop());
        }
        QTcpServer other;
        QVERIFY2(other.listen(QHostAddress::LocalHost, last), qPrintable(other.errorString()));
        quint16 moved = 0;
        {
            Start start(data.path());
            moved = start.port();
            QVERIFY(moved != 0);
            QVERIFY(moved != last);
            QVERIFY(answers(moved));
            QVERIFY(start.stop());
        }
        other.close();
        Start start(data.path());
        QCOMPARE(start.port(), moved);
        QVERIFY(start.stop());
    }

    // What the data folder remembers is only ever a hint: a port memory that names no port
    // (damaged, or from another tool) gives a free port, and is right again afterwards.
    void unusableMemoryGivesAFreePort_data()
    {
        QTest::addColumn<QByteArray>("memory");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a number") << QByteArray("http://127.0.0.1:8080\n");
        QTest::newRow("port 0") << QByteArray("0\n");
        QTest::newRow("beyond the ports") << QByteArray("70000\n");
    }
    void unusableMemoryGivesAFreePort()
    {
        QFETCH(QByteArray, memory);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QFile file(QDir(data.path()).filePath(QStringLiteral("listen-port")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(memory), memory.size());
        file.close();
        quint16 port = 0;
        {
            Start start(data.path());
            port = start.port();
            QVERIFY(port != 0);
            QVERIFY(answers(port));
            QVERIFY(start.stop());
        }
        Start start(data.path());
        QCOMPARE(start.port(), port);
        QVERIFY(start.stop());
    }
};

QTEST_GUILESS_MAIN(DemoPortTest)
#include "tst_demoport.moc"
