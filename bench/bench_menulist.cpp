// Long lists in the menu (run on a display, e.g. under xvfb-run):
//  1. opening Local Content with 10,000 entries: from the click to the list on show;
//  2. scrolling it with the wheel, a notch every 40 ms for 6 s: the time between the
//     scene's frames (median, 95th percentile, worst, and frames later than 50 ms),
//     measured the same way on a list of 30 entries, so the two can be compared
//     (goal: the long list scrolls as smoothly as the short one);
//  3. End and Home: from the key to the scroll settled, over the whole list.
// Optional argument: the number of entries of the long list (default 10000).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "flash/MovieFiles.h"
#include "flash/ShockwaveFlashEx.h"

namespace {

QByteArray localContentList(int entries)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n";
    for (int k = 0; k < entries; ++k) {
        const QByteArray n = QByteArray::number(k);
        text += "  <item>\r\n    <filename>/home/user/Videos/film number " + n + ".avi</filename>\r\n"
                "    <picture />\r\n    <title>film number " + n + ".avi</title>\r\n  </item>\r\n";
    }
    return text + "</playlist>\r\n";
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

QQuickItem *named(QQuickItem *from, const QString &name)
{
    QList<QQuickItem *> todo{from};
    while (!todo.isEmpty()) {
        QQuickItem *it = todo.takeFirst();
        if (it->objectName() == name && it->isVisible())
            return it;
        todo.append(it->childItems());
    }
    return nullptr;
}

bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 60000);
}

struct Run {
    double openMs = 0;
    std::vector<double> frameGaps;
    double endMs = 0;
    double homeMs = 0;
};

bool measure(int entries, Run &run)
{
    QTemporaryDir data;
    QFile list(data.path() + QStringLiteral("/harddisk.xml"));
    if (!list.open(QIODevice::WriteOnly) || list.write(localContentList(entries)) < 0)
        return false;
    list.close();
    const QString menu = WriteMovie(QStringLiteral(":/movies/menu.qml"), data.path() + QLatin1Char('/'),
                                    QStringLiteral("menu.qml"));
    auto control = std::make_unique<TShockwaveFlashEx>();
    control->resize(550, 400);
    control->show();
    if (!QTest::qWaitForWindowExposed(control.get()))
        return false;
    control->setMovie(menu);
    if (!waitFor([&] { return control->scene() && control->scene()->property("view").toString() == "home"; }))
        return false;
    QQuickItem *root = control->scene();
    QQuickItem *entry = named(root, QStringLiteral("home_3"));
    if (!entry)
        return false;
    QTest::qWait(300);

    // 1. open
    const QPoint at = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(control.get(), Qt::LeftButton, {}, at);
    if (!waitFor([&] { return root->property("view").toString() == "list" && root->property("count").toInt() == entries
                              && named(root, QStringLiteral("item_0")); }))
        return false;
    run.openMs = clock.nsecsElapsed() / 1e6;
    QTest::mouseMove(control.get(), QPoint(275, 2));   // over the header, away from the items
    waitFor([&] { return root->property("settled").toBool(); });

    // 2. wheel: a notch down every 40 ms, turning back at the ends
    QQuickItem *listView = named(root, QStringLiteral("itemList"));
    const QPointF wheelAt = listView->mapToScene(QPointF(listView->width() / 2, listView->height() / 2));
    QElapsedTimer frameClock;
    frameClock.start();
    qint64 lastFrame = -1;
    const auto connection = QObject::connect(control->quickWindow(), &QQuickWindow::afterRendering, [&] {
        const qint64 now = frameClock.nsecsElapsed();
        if (lastFrame >= 0)
            run.frameGaps.push_back((now - lastFrame) / 1e6);
        lastFrame = now;
    });
    int direction = -120;
    QElapsedTimer wheelClock;
    wheelClock.start();
    while (wheelClock.elapsed() < 6000) {
        const int top = root->property("topIndex").toInt();
        if (top >= entries - 3)
            direction = 120;
        else if (top == 0)
            direction = -120;
        QWheelEvent event(wheelAt, control->mapToGlobal(wheelAt), QPoint(), QPoint(0, direction), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(control.get(), &event);
        QTest::qWait(40);
    }
    QObject::disconnect(connection);

    // 3. End and Home
    const auto key = [&](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(control.get(), &press);
        QCoreApplication::sendEvent(control.get(), &release);
    };
    waitFor([&] { return root->property("settled").toBool(); });
    clock.restart();
    key(Qt::Key_End);
    if (!waitFor([&] { return root->property("settled").toBool() && named(root, QStringLiteral("item_%1").arg(entries - 1)); }))
        return false;
    run.endMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    key(Qt::Key_Home);
    if (!waitFor([&] { return root->property("settled").toBool() && named(root, QStringLiteral("item_0")); }))
        return false;
    run.homeMs = clock.nsecsElapsed() / 1e6;
    return true;
}

void report(const char *label, int entries, const Run &run)
{
    const auto late = std::count_if(run.frameGaps.begin(), run.frameGaps.end(), [](double gap) { return gap > 50; });
    std::printf("%s (%d entries): opened in %.0f ms; scrolling: %zu frames, gap median %.1f ms, 95%% %.1f ms, "
                "worst %.1f ms, %ld later than 50 ms; End %.0f ms, Home %.0f ms\n",
                label, entries, run.openMs, run.frameGaps.size(), percentile(run.frameGaps, 0.5),
                percentile(run.frameGaps, 0.95), percentile(run.frameGaps, 1.0), long(late), run.endMs, run.homeMs);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(4, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;
    Run shortList;
    Run longList;
    if (!measure(30, shortList) || !measure(entries, longList)) {
        std::fprintf(stderr, "the menu did not show the list\n");
        return 1;
    }
    report("short list", 30, shortList);
    report("long list", entries, longList);
    return 0;
}
