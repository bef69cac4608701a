/*
 * Throttles logins and signups with rows in login_failures, one per scope and subject, each
 * holding a failure count, the time of the last failure and a blocked-until time in milliseconds.
 * The record functions first call forgetOld and then countFailure, which adds a failure in one
 * upsert and, once the count reaches the free allowance, sets a doubling wait. waitLeft and
 * signupRefused only read blocked_until, so a caller asks before trying and records after.
 */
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

// The longest wait left of the subjects, 0 when none waits.
qint64 LoginThrottle::waiting(const QList<std::pair<QString, QString>> &subjects, qint64 nowMs)
{
    qint64 left = 0;
    for (const auto &[scope, subject] : subjects) {
        // Each subject is looked up separately, and the longest remaining wait among them wins.
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("SELECT blocked_until FROM login_failures WHERE scope = ? AND subject = ?"
                                 " AND blocked_until > ?"));
        q.addBindValue(scope);
        q.addBindValue(subject);
        q.addBindValue(nowMs);
        // A database that cannot be asked lets nobody in either.
        if (!database_.exec(q))
            return qMax<qint64>(left, 1000);
        if (q.next())
            left = qMax(left, q.value(0).toLongLong() - nowMs);
    }
    return left;
}

// Counts nobody has added to for long go, so the table keeps only recent ones.
void LoginThrottle::forgetOld(qint64 nowMs)
{
    QSqlQuery old(db_);
    // A row goes only once its last failure is older than the forget window and its block has
    // passed, so a running wait is never cut short.
    old.prepare(QStringLiteral("DELETE FROM login_failures WHERE last_failure < ? AND blocked_until < ?"));
    old.addBindValue(nowMs - policy_.forgetAfterMs);
    old.addBindValue(nowMs);
    database_.exec(old);
}

qint64 LoginThrottle::waitLeft(const QString &accountKey, const QString &address, qint64 nowMs)
{
    return waiting({{kAccount, accountKey}, {kAddress, address}}, nowMs);
}

bool LoginThrottle::signupRefused(const QString &address, qint64 nowMs)
{
    return waiting({{kSignup, address}}, nowMs) > 0;
}

void LoginThrottle::recordSignup(const QString &address, qint64 nowMs)
{
    forgetOld(nowMs);
    countFailure(kSignup, address, policy_.addressFreeSignups, policy_.longestAddressWaitMs, nowMs);
}

void LoginThrottle::recordFailure(const QString &accountKey, const QString &address, qint64 nowMs)
{
    forgetOld(nowMs);
    // An empty key counts only the address, so a login for an unknown name still slows that
    // address.
    if (!accountKey.isEmpty())
        countFailure(kAccount, accountKey, policy_.accountFreeFailures, policy_.longestAccountWaitMs, nowMs);
    countFailure(kAddress, address, policy_.addressFreeFailures, policy_.longestAddressWaitMs, nowMs);
}

void LoginThrottle::countFailure(const QString &scope, const QString &subject, int freeFailures, qint64 longestWaitMs,
                                 qint64 nowMs)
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
    // Finishing releases the result before the block statement runs on the same connection.
    add.finish();
    // Failures below the free allowance set no wait.
    if (failures < freeFailures)
        return;

    // With five free failures and a first wait of 2000 ms, the fifth failure waits 2000 ms and the
    // seventh 8000 ms; for an account the doubling stops at 64000 ms and the cap makes it 60000
    // ms.
    qint64 wait = policy_.firstWaitMs;
    for (int i = freeFailures; i < failures && wait < longestWaitMs; ++i)
        wait *= 2;
    wait = qMin(wait, longestWaitMs);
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
    // Only the account scope is cleared; the address row keeps its count and any running wait.
    q.prepare(QStringLiteral("DELETE FROM login_failures WHERE scope = ? AND subject = ?"));
    q.addBindValue(kAccount);
    q.addBindValue(accountKey);
    database_.exec(q);
}
