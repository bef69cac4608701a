#pragma once
#include "AnswerCache.h"
#include "BodyGuard.h"
#include "ServiceOptions.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QObject>
#include <QTcpServer>

class AccountEndpoints;
class CatalogueStore;
class QHttpServerRequest;
class QHttpServerResponder;
struct MenuRequest;

// The service's HTTP side: every request goes through one dispatcher that answers it and
// writes one log line (method, path without its query, status, time taken).
class ServiceServer : public QObject
{
    Q_OBJECT
public:
    ServiceServer(const ServiceOptions &options, CatalogueStore &store, QObject *parent = nullptr);

    // Starts listening; false with a reason when the address cannot be had.
    bool start(QString *error);
    quint16 port() const { return tcp_->serverPort(); }
    // The address clients reach the service at, without a trailing slash.
    QString baseUrl() const { return baseUrl_; }
    void stop();
    // Accounts and shared lists are answered by these when set.
    void setAccountEndpoints(AccountEndpoints *endpoints) { accounts_ = endpoints; }

private:
    void dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    QHttpServerResponse answer(const QHttpServerRequest &request);
    QHttpServerResponse menuRequest(const QHttpServerRequest &request);
    QByteArray menuList(const MenuRequest &fields, const QString &mediaBase);
    // Answers a GET of /media/ or /images/sitelogos/ (true), streaming the file.
    bool sendFile(const QString &path, const QHttpServerRequest &request, QHttpServerResponder &responder,
                  int *status);

    ServiceOptions options_;
    CatalogueStore &store_;
    AccountEndpoints *accounts_ = nullptr;
    QHttpServer http_;
    GuardedTcpServer *tcp_;
    QString baseUrl_;
    AnswerCache answers_;
};
