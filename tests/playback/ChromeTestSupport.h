// Shared by the window chrome suites: starting media on the engine, the commands the
// engine was sent, pictures of the screen.
#pragma once
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "common/ProgramFixture.h"
#include "engine/Core.h"
#include "shell/MainForm.h"

namespace chrome {

constexpr int kLong = 30000;   // generous: the machine is shared

// Every command written to the engine from the moment it was made.
class CommandLog
{
public:
    explicit CommandLog(Core *core)
        : spy_(core, &Core::commandSent)
    {
    }
    QStringList all() const
    {
        QStringList out;
        for (const QList<QVariant> &args : spy_)
            out.append(args.at(0).toString());
        return out;
    }
    bool contains(const QString &command) const { return all().contains(command); }
    int count() const { return spy_.count(); }
    void clear() { spy_.clear(); }

private:
    QSignalSpy spy_;
};

inline void startPlaying(ProgramFixture &program, const QString &file)
{
    program.main()->PlayOnEngine(file);
    QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
}

// A click on a button picture as a person makes it: the pointer stays where it was
// pressed while the strip moves under it to its pressed frame.
template <typename Button>
void clickButton(Button *button, QPoint inPanel = QPoint(4, 4))
{
    const QPoint global = button->parentWidget()->mapToGlobal(inPanel);
    QTest::mousePress(button, Qt::LeftButton, {}, button->mapFromGlobal(global));
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->mapFromGlobal(global));
}

// What the screen shows where the widget is: the window system's picture, with
// everything drawn into native windows (the engine's picture, the pop-ups).
inline QImage screenPicture(const QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The whole monitor, then the widget's part of it.
    const QImage whole = screen->grabWindow(0).toImage();
    const QPoint local = at - screen->geometry().topLeft();
    return whole.copy(QRect(local, widget->size()));
}

// Saves a picture for a person to look at, beside the tests.
inline QString saveScreenshot(const QImage &image, const QString &name)
{
    const QString folder = QStringLiteral(VISTRELLA_TEST_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

// Close enough for colours that went through antialiasing and the screen's depth.
inline bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace chrome
