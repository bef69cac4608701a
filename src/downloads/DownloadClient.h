#pragma once
#include <QNetworkRequest>
#include <QString>

class QNetworkAccessManager;

// The download client's settings: the same user agent, accept and content type as the
// page client, redirects followed (never from https down to http), no basic
// authentication. Cookies are kept by the manager's own jar for the client's life.
QNetworkRequest DownloadRequest(const QString &address);

// A manager set up as the download client; use it on the thread that created it only.
void PrepareDownloadClient(QNetworkAccessManager &client);
