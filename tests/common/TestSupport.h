#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Dialogs.h"

class QObject;

// Small helpers the suites share.

// The file's bytes; empty when it cannot be read.
QByteArray ReadFile(const QString &path);
// Writes the bytes, making the folder first; false when that fails.
bool WriteFile(const QString &path, const QByteArray &bytes);
// A loopback port on which nothing listens.
quint16 ClosedPort();
// A scene's timers and animations that are running now, each named by its class and the
// object it sits in (empty when none runs, or without a scene).
QStringList RunningClocks(QObject *scene);
// xmllint's verdict on a file: empty when it is well-formed XML, else the complaint.
QString XmllintErrors(const QString &path);

// Plays the person at the message boxes: records each box's text and caption and gives
// the next of the answers (then OK) for as long as it lives.
class BoxRecorder
{
public:
    explicit BoxRecorder(QList<Dialogs::Answer> answers = {});
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    QStringList texts;
    QStringList captions;

private:
    QList<Dialogs::Answer> answers_;
};
