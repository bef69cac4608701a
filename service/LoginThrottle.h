#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>

class ServiceDatabase;

// How failed logins slow down further tries.
struct LoginPolicy
{
    int accountFreeFailures = 5;    // failed tries on one account before it waits
    int addressFreeFailures = 10;   // from one client address (many users may share one)
    int addressFreeSignups = 5;     // accounts made from one address before it waits
    qint64 firstWaitMs = 2000;      // the first wait; it doubles with every further failure
    // An account is short: anyone may try it from anywhere, and a long wait would let anyone
    // keep its owner out with one wrong try now and then. What stops guessing is the wait
    // of the address (or of the many addresses a guesser must then use).
    qint64 longestAccountWaitMs = 60 * 1000;
    qint64 longestAddressWaitMs = 15 * 60 * 1000;
    qint64 forgetAfterMs = 60 * 60 * 1000;  // a count with no failure for this long starts over
};

// Counts failed logins per account and per client address in the database, so that every
// service instance on one database sees the same counts. While an account or an address
// waits, its tries are refused before any password is looked at.
class LoginThrottle
{
public:
    LoginThrottle(ServiceDatabase &database, const LoginPolicy &policy);

    // How long a try for this account (its name key) from this address must still wait:
    // 0 when it may be made now.
    qint64 waitLeft(const QString &accountKey, const QString &address, qint64 nowMs);
    // A failed try: both counts grow, and past their free failures they must wait. An empty
    // account key counts the address only.
    void recordFailure(const QString &accountKey, const QString &address, qint64 nowMs);
    // A successful login: the account's count starts over (the address keeps its count, so
    // that one good account does not open the door to guessing at others).
    void recordSuccess(const QString &accountKey);

    // Making accounts is slowed per address the same way, since each one costs a hash.
    bool signupRefused(const QString &address, qint64 nowMs);
    void recordSignup(const QString &address, qint64 nowMs);

private:
    qint64 waiting(const QList<std::pair<QString, QString>> &subjects, qint64 nowMs);
    void forgetOld(qint64 nowMs);
    void countFailure(const QString &scope, const QString &subject, int freeFailures, qint64 longestWaitMs,
                      qint64 nowMs);

    ServiceDatabase &database_; // runs the statements, noting a lost connection
    QSqlDatabase &db_;
    LoginPolicy policy_;
};
