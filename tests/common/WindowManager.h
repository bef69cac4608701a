#pragma once
// A window manager (openbox) on the test's own display, for the rows that need windows
// managed as on a desktop: it activates the windows it maps and hands the keyboard on
// when one goes. Started by the test, stopped when this object goes.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class WindowManager
{
public:
    WindowManager() = default;
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;
    ~WindowManager() { stop(); }

    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(); }

    // Starts it on $DISPLAY and waits until it manages the display (its startup command
    // has run); false with the reason when it could not (another one already runs there).
    bool start(QString *why)
    {
        const QString ready = dir_.filePath(QStringLiteral("ready"));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("openbox"),
                       {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                        QStringLiteral("touch ") + ready});
        if (!process_.waitForStarted(30000)) {
            *why = QStringLiteral("openbox could not be started: ") + process_.errorString();
            return false;
        }
        for (int waited = 0; waited < 60000 && !QFileInfo::exists(ready); waited += 50) {
            if (process_.state() != QProcess::Running) {
                *why = QStringLiteral("openbox ended: ") + QString::fromLocal8Bit(process_.readAll()).trimmed();
                return false;
            }
            QTest::qWait(50);
        }
        if (!QFileInfo::exists(ready)) {
            *why = QStringLiteral("openbox did not take the display within a minute");
            return false;
        }
        return true;
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(30000)) {
            process_.kill();
            process_.waitForFinished(30000);
        }
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
};
