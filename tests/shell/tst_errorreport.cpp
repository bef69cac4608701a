// A failure inside an event handler ends that handler and reaches the user as a message
// box with its text; the program goes on.
#include <QTest>
#include <QTimer>

#include "platform/Dialogs.h"
#include "platform/ProgramError.h"
#include "shell/VistrellaApplication.h"

class ErrorReportTest : public QObject
{
    Q_OBJECT
private slots:
    void aFailingHandlerIsReportedAndTheProgramGoesOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("program error") << 0 << QStringLiteral("HTTP/1.1 404 Not Found");
        QTest::newRow("other failure") << 1 << QStringLiteral("cannot read it");
    }

    void aFailingHandlerIsReportedAndTheProgramGoesOn()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QStringList boxes;
        // Box requests go to this handler instead of a real dialog. It records each text and
        // answers Ok, so nothing waits on a user.
        Dialogs::SetHandlerForTesting([&](const Dialogs::Request &request) {
            boxes.append(request.text);
            return Dialogs::Answer::Ok;
        });
        bool afterRan = false;
        bool laterRan = false;
        // The throw happens inside a queued timer event, so it must be caught by the program's
        // event handling rather than escaping the loop.
        QTimer::singleShot(0, this, [&] {
            if (kind == 0)
                throw HttpStatusError(404, QStringLiteral("HTTP/1.1 404 Not Found"));
            throw std::runtime_error("cannot read it");
            afterRan = true;
        });
        // This timer fires 10 ms later and shows the event loop kept running after the failure.
        QTimer::singleShot(10, this, [&] { laterRan = true; });
        QTRY_VERIFY(laterRan);
        QVERIFY(!afterRan);
        // Exactly one box is expected, carrying the error's own text: the status line for
        // HttpStatusError, what() for the other failure.
        QCOMPARE(boxes, QStringList{shown});
        // Clearing the handler lets later code reach real dialogs again.
        Dialogs::SetHandlerForTesting({});
    }
};

int main(int argc, char **argv)
{
    VistrellaApplication app(argc, argv);
    ErrorReportTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_errorreport.moc"
