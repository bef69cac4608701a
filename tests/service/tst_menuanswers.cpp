// The menu's list answers are kept for a moment; a change to the catalogue made by anyone
// else on the same database (another instance) must still show up soon after.
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "ServiceHarness.h"

namespace {

const QByteArray kFeatured = "<request>\n</request>";

// Adds a top category as another instance of the service would: straight into the database.
bool addTopCategory(const QString &dataFolder, const QString &title)
{
    QString why;
    QString quoted = title;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    queryDatabase(dataFolder, QStringLiteral("INSERT INTO categories (title, picture) VALUES ('%1', '')").arg(quoted), &why,
                  true);
    return why.isEmpty();
}

} // namespace

class TestMenuAnswers : public QObject
{
    Q_OBJECT

private slots:
    void keptAnswersFollowChangesMadeElsewhere();
};

void TestMenuAnswers::keptAnswersFollowChangesMadeElsewhere()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    ServiceProcess service;
    QVERIFY2(service.start(data.path()), service.errors().constData());

    const QByteArray backToTop = "<request><parent>1</parent></request>";
    const HttpAnswer fresh = exchange(service.port(), "POST", kRequestPath, kFeatured);
    const QByteArray first = fresh.body;
    QVERIFY(first.contains("<projects>"));
    QVERIFY(!first.contains("Added Elsewhere"));
    QCOMPARE(exchange(service.port(), "POST", kRequestPath, backToTop).body, first);
    // Asked again at once: the same answer, head and body, byte for byte.
    const HttpAnswer kept = exchange(service.port(), "POST", kRequestPath, kFeatured);
    QCOMPARE(kept.head, fresh.head);
    QCOMPARE(kept.body, first);

    QVERIFY(addTopCategory(data.path(), QStringLiteral("Added Elsewhere")));
    QTRY_VERIFY_WITH_TIMEOUT(exchange(service.port(), "POST", kRequestPath, kFeatured).body.contains(
                                 "<title>Added Elsewhere</title>"),
                             kAnswerDeadlineMs);
    // The same list asked for in another way follows too.
    QTRY_VERIFY_WITH_TIMEOUT(exchange(service.port(), "POST", kRequestPath, backToTop).body.contains(
                                 "<title>Added Elsewhere</title>"),
                             kAnswerDeadlineMs);
}

QTEST_GUILESS_MAIN(TestMenuAnswers)
#include "tst_menuanswers.moc"
