// Several instances of the service on one database, started at the same moment, as behind
// a load balancer: on PostgreSQL each with a data folder of its own; on SQLite sharing one
// data folder (and so its database file).
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "ServiceHarness.h"

namespace {

// A list's records as text, with the instance's own address taken out of the links, so
// that the lists of two instances compare.
QStringList records(const HttpAnswer &answer, quint16 port)
{
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QStringList out;
    QXmlStreamReader xml(answer.body);
    int depth = 0;
    QString record;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2)
                record.clear();
            else if (depth == 3)
                record += xml.name().toString() + QLatin1Char('=');
            break;
        case QXmlStreamReader::Characters:
            if (depth == 3)
                record += xml.text().toString().replace(base, QStringLiteral("BASE"));
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 3)
                record += QLatin1Char(';');
            else if (depth == 2)
                out << record;
            --depth;
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        out << QStringLiteral("unreadable: ") + xml.errorString();
    return out;
}

QString field(const QString &record, const QString &name)
{
    for (const QString &part : record.split(QLatin1Char(';'))) {
        if (part.startsWith(name + QLatin1Char('=')))
            return part.mid(name.size() + 1);
    }
    return {};
}

QByteArray request(const QByteArray &fields = {})
{
    return "<request>" + fields + "</request>";
}

} // namespace

class TestInstances : public QObject
{
    Q_OBJECT

private slots:
    void startedTogetherTheyShareOneCatalogue();
};

void TestInstances::startedTogetherTheyShareOneCatalogue()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());
    // The database stands for the first folder; on SQLite both use that folder.
    const QString databaseKey = first.path();
    const QString secondFolder = usingPostgres() ? second.path() : first.path();

    ServiceProcess one;
    ServiceProcess two;
    QVERIFY(one.launch(first.path(), {}, databaseKey));
    QVERIFY(two.launch(secondFolder, {}, databaseKey));
    QVERIFY2(one.waitUntilListening(), one.errors().constData());
    QVERIFY2(two.waitUntilListening(), two.errors().constData());

    // One schema: one version row, at the version both brought it to.
    QString why;
    const QVariantList versions = queryDatabase(databaseKey, QStringLiteral("SELECT version FROM schema_version"), &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(versions.size(), 1);
    QVERIFY(versions.first().toInt() >= 1);

    // One demo catalogue: no category or item twice (titles repeat in the website listings, so
    // a category is its title, its parent and its address).
    const QString kCategoryRows = QStringLiteral(
        "SELECT title || '|' || COALESCE(CAST(parent_id AS TEXT), '') || '|' || COALESCE(address, '') AS row"
        " FROM categories ORDER BY row");
    const QString kDistinctCategoryRows = QStringLiteral(
        "SELECT DISTINCT title || '|' || COALESCE(CAST(parent_id AS TEXT), '') || '|' || COALESCE(address, '') AS row"
        " FROM categories ORDER BY row");
    const QVariantList categories = queryDatabase(databaseKey, kCategoryRows, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(!categories.isEmpty());
    const QVariantList distinctCategories =
        queryDatabase(databaseKey, kDistinctCategoryRows, &why);
    QCOMPARE(categories, distinctCategories);
    const QVariantList items = queryDatabase(
        databaseKey, QStringLiteral("SELECT COUNT(*) FROM items GROUP BY category_id, filename HAVING COUNT(*) > 1"), &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(items, QVariantList());

    // Both answer the same featured list, and the same category.
    const QStringList featuredOne = records(exchange(one.port(), "POST", kRequestPath, request()), one.port());
    const QStringList featuredTwo = records(exchange(two.port(), "POST", kRequestPath, request()), two.port());
    QVERIFY(!featuredOne.isEmpty());
    QCOMPARE(featuredTwo, featuredOne);
    const QByteArray firstCategory = "<category>" + field(featuredOne.first(), QStringLiteral("id")).toUtf8() + "</category>";
    const QStringList clipsOne = records(exchange(one.port(), "POST", kRequestPath, request(firstCategory)), one.port());
    const QStringList clipsTwo = records(exchange(two.port(), "POST", kRequestPath, request(firstCategory)), two.port());
    QCOMPARE(clipsTwo, clipsOne);

    // Each serves the files its records name from its own data folder.
    QString clip;
    for (const QString &r : clipsOne) {
        if (!field(r, QStringLiteral("filename")).isEmpty()) {
            clip = field(r, QStringLiteral("filename"));
            break;
        }
    }
    QVERIFY(clip.startsWith(QLatin1String("BASE/media/")));
    for (ServiceProcess *instance : {&one, &two}) {
        const HttpAnswer file = exchange(instance->port(), "GET", clip.mid(4).toUtf8());
        QCOMPARE(file.status, 200);
        QVERIFY(file.body.size() > 1000);
    }
    // No half-made file is left behind by either.
    for (const QString &folder : {first.path(), secondFolder}) {
        const QStringList partial = QDir(QDir(folder).filePath(QStringLiteral("media")))
                                        .entryList({QStringLiteral(".part-*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(partial, QStringList());
    }

    // A dead link reported to one instance is in the database they share.
    QString item;
    for (const QString &r : clipsOne) {
        if (!field(r, QStringLiteral("filename")).isEmpty()) {
            item = field(r, QStringLiteral("id"));
            break;
        }
    }
    QVERIFY(item.toLongLong() > 0);
    const HttpAnswer reported = exchange(two.port(), "POST", kRequestPath, request("<dead>" + item.toUtf8() + "</dead>"));
    QCOMPARE(reported.status, 200);
    const QVariantList reports = queryDatabase(
        databaseKey, QStringLiteral("SELECT COUNT(*) FROM dead_reports WHERE item_id = %1").arg(item.toLongLong()), &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(reports, QVariantList{1});

    QVERIFY(one.stop());
    QVERIFY(two.stop());
}

QTEST_GUILESS_MAIN(TestInstances)
#include "tst_instances.moc"
