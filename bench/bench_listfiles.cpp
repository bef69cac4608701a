// List-file and start-up benchmarks (run on a display, e.g. under xvfb-run):
//  1. appending to and removing from a Local Content list of 10,000 entries
//     (goal: under 20 ms each);
//  2. start-up: from creating the windows to the main window shown (reported).
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/ProgramFixture.h"
#include "settings/LineBuffer.h"
#include "settings/ListFiles.h"

namespace {
// Sorts a copy and takes the element at size / 2: with the 21 or 5 timings used here that is index
// 10 or 2, the true middle value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString list = folder.path() + QStringLiteral("/harddisk.xml");
    CreateLocalContentIfMissing(list);

    // Built line by line, as 10,000 appends would leave it.
    TLineBuffer buffer;
    // Two header lines, five lines for each of the 10,000 entries and one closing line: 50,003
    // lines written in one save.
    buffer.Add(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    buffer.Add(QStringLiteral("<playlist>"));
    for (int i = 0; i < 10000; ++i) {
        buffer.Add(QStringLiteral("  <item>"));
        buffer.Add(QStringLiteral("    <filename>/home/user/Videos/film number %1.avi</filename>").arg(i));
        buffer.Add(QStringLiteral("    <picture />"));
        buffer.Add(QStringLiteral("    <title>film number %1.avi</title>").arg(i));
        buffer.Add(QStringLiteral("  </item>"));
    }
    buffer.Add(QStringLiteral("</playlist>"));
    if (!buffer.SaveToFile(list)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(list));
        return 1;
    }

    std::vector<double> appends;
    std::vector<double> removes;
    // Each round times one append and then one removal at index 5000, the middle of the 10,000
    // generated entries.
    for (int round = 0; round < 21; ++round) {
        QElapsedTimer clock;
        clock.start();
        AppendLocalContentEntry(list, QStringLiteral("/home/user/Videos/new & shiny.avi"), std::nullopt,
                                QStringLiteral("new & shiny.avi"));
        // nsecsElapsed() / 1e6 keeps fractions of a millisecond, which matter against the 20 ms
        // goal; restart() then zeroes the clock so the removal is timed on its own.
        appends.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        RemoveLocalContentEntry(list, 5000);
        removes.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("Local Content list of 10,000 entries, median of 21: append %.2f ms, remove %.2f ms "
                "(goal: under 20 ms each)\n",
                median(appends), median(removes));

    std::vector<double> starts;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        // The fixture is built inside the loop body, so the time is read before its destructor
        // runs at the end of the round and teardown is never counted.
        ProgramFixture program;
        starts.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("start-up to the main window shown, median of 5: %.1f ms\n", median(starts));
    return 0;
}
