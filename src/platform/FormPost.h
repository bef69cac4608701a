#pragma once
#include <QList>
#include <QPair>
#include <QString>

#include "platform/PageAnswer.h"

class QObject;

// The download client's one POST: a multipart/form-data body of text fields.
//
// The fields go into the body in the order given, each as its own part named by the
// field. The request carries the program's user agent and accept headers. The call blocks
// until the answer is complete, running a local event loop that leaves user input queued
// (the windows repaint but take no clicks or keys). Redirects are followed.
//
// Returns the answer's body as text. Throws HttpStatusError for an answer with a status
// outside 200..299, ProgramError for an address that is not http(s), a network failure,
// or a request that makes no progress for timeoutMs milliseconds.
QString PostMultipartForm(const QString &url, const QList<QPair<QString, QString>> &fields,
                          int timeoutMs = 30000);

// The same POST without holding the caller: done is called once, later (never from inside
// this call), with the answer's body or the error PostMultipartForm would have thrown. When
// context goes first, the request is aborted and nothing is called.
void PostMultipartFormLater(const QString &url, const QList<QPair<QString, QString>> &fields, QObject *context,
                            PageDone done, int timeoutMs = 30000);
