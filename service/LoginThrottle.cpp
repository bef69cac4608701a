#include "LoginThrottle.h"

#include "ServiceDatabase.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kAccount = QStringLiteral("account");
const QString kAddress = QStringLiteral("address");
const QString kSignup = QStringLiteral("signup");

} // namespace

LoginThrottle::LoginThrottle(ServiceDatabase &database, const LoginPolicy &policy)
    : database_(database)
    , db_(database.connection())
    , policy_(policy)
{
}

bool LoginThrottle::waiting(const QList<std::pair<QString, QString>> &subjects, qint64 nowMs)
{
    for (const auto &[scope, subject] : subjects) {
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("SELECT 1 FROM login_failures WHERE scope = ? AND subject = ? AND blocked_until > ?"));
        q.addBindValue(scope);
        q.addBindValue(subject);
        q.addBindValue(nowMs);
        // A database that cannot be asked lets nobody in either.
        if (!database_.exec(q) || q.next())
            return true;
    }
    return false;
}

// Counts nobody has added to for long go, so the table keeps only recent ones.
void LoginThrottle::forgetOld(qint64 nowMs)
{
    QSqlQuery old(db_);
    old.prepare(QStringLiteral("DELETE FROM login_failures WHERE last_failure < ? AND blocked_until < ?"));
    old.addBindValue(nowMs - policy_.forgetAfterMs);
    old.addBindValue(nowMs);
    database_.exec(old);
}

bool LoginThrottle::refused(const QString &accountKey, const QString &address, qint64 nowMs)
{
    return waiting({{kAccount, accountKey}, {kAddress, address}}, nowMs);
}

bool LoginThrottle::signupRefused(const QString &address, qint64 nowMs)
{
    return waiting({{kSignup, address}}, nowMs);
}

void LoginThrottle::recordSignup(const QString &address, qint64 nowMs)
{
    forgetOld(nowMs);
    countFailure(kSignup, address, policy_.addressFreeSignups, nowMs);
}

void LoginThrottle::recordFailure(const QString &accountKey, const QString &address, qint64 nowMs)
{
    forgetOld(nowMs);
    if (!accountKey.isEmpty())
        countFailure(kAccount, accountKey, policy_.accountFreeFailures, nowMs);
    countFailure(kAddress, address, policy_.addressFreeFailures, nowMs);
}

void LoginThrottle::countFailure(const QString &scope, const QString &subject, int freeFailures, qint64 nowMs)
{
    // One statement adds the failure, so two instances counting at once lose none.
    QSqlQuery add(db_);
    add.prepare(QStringLiteral(
        "INSERT INTO login_failures (scope, subject, failures, last_failure, blocked_until) VALUES (?, ?, 1, ?, 0)"
        " ON CONFLICT (scope, subject) DO UPDATE SET"
        " failures = CASE WHEN login_failures.last_failure < ? THEN 1 ELSE login_failures.failures + 1 END,"
        " last_failure = excluded.last_failure"
        " RETURNING failures"));
    add.addBindValue(scope);
    add.addBindValue(subject);
    add.addBindValue(nowMs);
    add.addBindValue(nowMs - policy_.forgetAfterMs);
    if (!database_.exec(add) || !add.next())
        return;
    const int failures = add.value(0).toInt();
    add.finish();
    if (failures < freeFailures)
        return;

    qint64 wait = policy_.firstWaitMs;
    for (int i = freeFailures; i < failures && wait < policy_.longestWaitMs; ++i)
        wait *= 2;
    wait = qMin(wait, policy_.longestWaitMs);
    QSqlQuery block(db_);
    block.prepare(QStringLiteral("UPDATE login_failures SET blocked_until = ? WHERE scope = ? AND subject = ?"));
    block.addBindValue(nowMs + wait);
    block.addBindValue(scope);
    block.addBindValue(subject);
    database_.exec(block);
}

void LoginThrottle::recordSuccess(const QString &accountKey)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("DELETE FROM login_failures WHERE scope = ? AND subject = ?"));
    q.addBindValue(kAccount);
    q.addBindValue(accountKey);
    database_.exec(q);
}
