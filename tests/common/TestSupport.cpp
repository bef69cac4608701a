/*
 * Gives the test suites small file, network, dialog and scene helpers, each standing alone.
 * BoxRecorder installs a Dialogs handler in its constructor and clears it in its destructor, so
 * boxes are recorded only while a recorder lives. XmllintErrors and RunningClocks report what they
 * find as text that a test can print in its failure message.
 */
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QProcess>
#include <QTcpServer>

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // True only when the file opened and the whole buffer was written; the folder is made first so
    // that paths in new subfolders work.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

quint16 ClosedPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port; once the probe closes, nothing listens on that
    // port.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

BoxRecorder::BoxRecorder(QList<Dialogs::Answer> answers)
    : answers_(std::move(answers))
{
    Dialogs::SetHandlerForTesting([this](const Dialogs::Request &request) {
        texts.append(request.text);
        captions.append(request.caption);
        // Answers are handed out in the order given, one per box; once they run out, every box
        // gets Ok.
        return answers_.isEmpty() ? Dialogs::Answer::Ok : answers_.takeFirst();
    });
}

BoxRecorder::~BoxRecorder()
{
    // An empty handler replaces the lambda, which captures this, so later boxes no longer reach
    // the destroyed recorder.
    Dialogs::SetHandlerForTesting({});
}

QString XmllintErrors(const QString &path)
{
    QProcess lint;
    lint.setProcessChannelMode(QProcess::MergedChannels);
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // Failing to start within a minute points to the program being absent, hence the package hint.
    if (!lint.waitForStarted(60000))
        return QStringLiteral("xmllint could not be started (package libxml2-utils)");
    if (!lint.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    // With merged channels, the complaint holds both standard output and standard error, followed
    // by the exit code, as in "... (exit 1)".
    if (lint.exitStatus() != QProcess::NormalExit || lint.exitCode() != 0)
        return QString::fromLocal8Bit(lint.readAll()) + QStringLiteral(" (exit ") + QString::number(lint.exitCode())
               + QLatin1Char(')');
    return QString();
}

namespace {
// Walks up the meta-object chain so that subclasses of the named class match too; comparing by
// name needs no header for the types.
bool isA(const QObject *object, const char *className)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), className) == 0)
            return true;
    return false;
}
} // namespace

QStringList RunningClocks(QObject *scene)
{
    QStringList running;
    if (!scene)
        return running;
    // findChildren searches recursively, so clocks nested anywhere under the scene are found; each
    // entry gives the class and object name, then the parent's class and name, or "-" when there
    // is no parent.
    for (QObject *object : scene->findChildren<QObject *>()) {
        if ((isA(object, "QQmlTimer") || isA(object, "QQuickAbstractAnimation")) && object->property("running").toBool()) {
            const QObject *in = object->parent();
            running.append(QStringLiteral("%1 %2 in %3 %4")
                               .arg(QLatin1String(object->metaObject()->className()), object->objectName(),
                                    in ? QLatin1String(in->metaObject()->className()) : QLatin1String("-"),
                                    in ? in->objectName() : QString()));
        }
    }
    return running;
}
