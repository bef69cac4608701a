#pragma once
#include <QList>
#include <QPair>
#include <QString>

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
