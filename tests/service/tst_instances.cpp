// Several instances of the service on one database, started at the same moment, as behind
// a load balancer: on PostgreSQL each with a data folder of its own; on SQLite sharing one
// data folder (and so its database file).
#include <QDir>
#include <QMap>
#include <QTcpSocket>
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

QByteArray post(const QByteArray &body)
{
    return "POST " + kRequestPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: text/xml\r\n"
                                     "Content-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Requests sent over several connections to several services at once, each connection
// followed by the next request as soon as its answer is in. Counts the answers' statuses.
class Crowd : public QObject
{
public:
    Crowd(const QList<quint16> &ports, int connectionsPerPort, const QList<QByteArray> &requests)
        : requests_(requests)
    {
        for (const quint16 port : ports) {
            for (int i = 0; i < connectionsPerPort; ++i)
                next(port);
        }
    }
    int answered() const { return answered_; }
    QMap<int, int> statuses() const { return statuses_; }

private:
    void next(quint16 port)
    {
        if (sent_ >= requests_.size())
            return;
        const QByteArray request = requests_.at(sent_++);
        auto *socket = new QTcpSocket(this);
        auto *received = new QByteArray;
        connect(socket, &QTcpSocket::connected, socket, [socket, request] { socket->write(request); });
        connect(socket, &QTcpSocket::readyRead, socket, [socket, received] { *received += socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, received, port] {
            *received += socket->readAll();
            ++statuses_[received->startsWith("HTTP/1.1 ") ? received->mid(9, 3).toInt() : 0];
            ++answered_;
            delete received;
            socket->deleteLater();
            next(port);
        });
        socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    }

    QList<QByteArray> requests_;
    qsizetype sent_ = 0;
    int answered_ = 0;
    QMap<int, int> statuses_;
};

} // namespace

class TestInstances : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startedTogetherTheyShareOneCatalogue();
    void writingTogetherNothingFails();

private:
    QTemporaryDir first_;
    QTemporaryDir second_;
    QString databaseKey_;
    QString secondFolder_;
    ServiceProcess one_;
    ServiceProcess two_;
};

void TestInstances::initTestCase()
{
    QVERIFY(first_.isValid() && second_.isValid());
    // The database stands for the first folder; on SQLite both use that folder.
    databaseKey_ = first_.path();
    secondFolder_ = usingPostgres() ? second_.path() : first_.path();
    QVERIFY(one_.launch(first_.path(), {}, databaseKey_));
    QVERIFY(two_.launch(secondFolder_, {}, databaseKey_));
    QVERIFY2(one_.waitUntilListening(), one_.errors().constData());
    QVERIFY2(two_.waitUntilListening(), two_.errors().constData());
}

void TestInstances::startedTogetherTheyShareOneCatalogue()
{

    // One schema: one version row, at the version both brought it to.
    QString why;
    const QVariantList versions = queryDatabase(databaseKey_, QStringLiteral("SELECT version FROM schema_version"), &why);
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
    const QVariantList categories = queryDatabase(databaseKey_, kCategoryRows, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(!categories.isEmpty());
    const QVariantList distinctCategories =
        queryDatabase(databaseKey_, kDistinctCategoryRows, &why);
    QCOMPARE(categories, distinctCategories);
    const QVariantList items = queryDatabase(
        databaseKey_, QStringLiteral("SELECT COUNT(*) FROM items GROUP BY category_id, filename HAVING COUNT(*) > 1"), &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(items, QVariantList());

    // Both answer the same featured list, and the same category.
    const QStringList featuredOne = records(exchange(one_.port(), "POST", kRequestPath, request()), one_.port());
    const QStringList featuredTwo = records(exchange(two_.port(), "POST", kRequestPath, request()), two_.port());
    QVERIFY(!featuredOne.isEmpty());
    QCOMPARE(featuredTwo, featuredOne);
    const QByteArray firstCategory = "<category>" + field(featuredOne.first(), QStringLiteral("id")).toUtf8() + "</category>";
    const QStringList clipsOne = records(exchange(one_.port(), "POST", kRequestPath, request(firstCategory)), one_.port());
    const QStringList clipsTwo = records(exchange(two_.port(), "POST", kRequestPath, request(firstCategory)), two_.port());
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
    for (ServiceProcess *instance : {&one_, &two_}) {
        const HttpAnswer file = exchange(instance->port(), "GET", clip.mid(4).toUtf8());
        QCOMPARE(file.status, 200);
        QVERIFY(file.body.size() > 1000);
    }
    // No half-made file is left behind by either.
    for (const QString &folder : {first_.path(), secondFolder_}) {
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
    const HttpAnswer reported = exchange(two_.port(), "POST", kRequestPath, request("<dead>" + item.toUtf8() + "</dead>"));
    QCOMPARE(reported.status, 200);
    const QVariantList reports = queryDatabase(
        databaseKey_, QStringLiteral("SELECT COUNT(*) FROM dead_reports WHERE item_id = %1").arg(item.toLongLong()), &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(reports, QVariantList{1});
}

void TestInstances::writingTogetherNothingFails()
{
    // An item of the catalogue to report, and its reports so far.
    const QStringList featured = records(exchange(one_.port(), "POST", kRequestPath, request()), one_.port());
    QVERIFY(!featured.isEmpty());
    const QByteArray category = "<category>" + field(featured.first(), QStringLiteral("id")).toUtf8() + "</category>";
    QString item;
    for (const QString &r : records(exchange(one_.port(), "POST", kRequestPath, request(category)), one_.port())) {
        if (!field(r, QStringLiteral("filename")).isEmpty())
            item = field(r, QStringLiteral("id"));
    }
    QVERIFY(item.toLongLong() > 0);
    const QString countReports = QStringLiteral("SELECT COUNT(*) FROM dead_reports WHERE item_id = %1").arg(item);
    QString why;
    const QVariantList before = queryDatabase(databaseKey_, countReports, &why);
    QVERIFY2(why.isEmpty() && before.size() == 1, qPrintable(why));

    // Both instances at once, from six connections each: reports (a read, then a write)
    // and failed logins (writes only), a thousand of them.
    QList<QByteArray> requests;
    int reports = 0;
    for (int i = 0; i < 1000; ++i) {
        if (i % 5 == 4) {
            requests << "GET /check.php?username=%21no" + QByteArray::number(i)
                            + "&password=x HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        } else {
            requests << post(request("<dead>" + item.toUtf8() + "</dead>"));
            ++reports;
        }
    }
    Crowd crowd({one_.port(), two_.port()}, 6, requests);
    QTRY_COMPARE_WITH_TIMEOUT(crowd.answered(), int(requests.size()), 300000);
    QCOMPARE(crowd.statuses(), (QMap<int, int>{{200, int(requests.size())}}));
    const QVariantList after = queryDatabase(databaseKey_, countReports, &why);
    QVERIFY2(why.isEmpty() && after.size() == 1, qPrintable(why));
    QCOMPARE(after.first().toInt() - before.first().toInt(), reports);
    QVERIFY2(!one_.errors().contains("locked") && !two_.errors().contains("locked"),
             (one_.errors() + two_.errors()).right(2000).constData());
}

QTEST_GUILESS_MAIN(TestInstances)
#include "tst_instances.moc"
