#include "AccountStore.h"

#include "PasswordHash.h"
#include "ServiceDatabase.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include <sodium.h>

namespace {

// A hash of a password nobody knows: a name without an account is checked against it, so
// that a wrong name takes as long to answer as a wrong password.
const QByteArray &standInHash()
{
    // The lambda runs once, on the first call; every later login reuses the same hash.
    static const QByteArray hash = [] {
        QByteArray secret(32, '\0');
        if (PasswordHash::initialise())
            randombytes_buf(secret.data(), size_t(secret.size()));
        // The secret is hashed as hex, and only the hash is kept.
        return PasswordHash::make(secret.toHex());
    }();
    return hash;
}

bool isNameCharacter(QChar c)
{
    // Only ASCII ranges count, so a letter such as "é" is refused even though QChar calls it a
    // letter.
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_'
           || u == '-';
}

} // namespace

AccountStore::NameProblem AccountStore::checkName(const QString &name)
{
    // Empty is tested first, because front() further down needs at least one character.
    if (name.isEmpty())
        return NameProblem::Empty;
    // size() counts UTF-16 units, but only ASCII can pass the loop, so units and characters agree.
    if (name.size() > kMaxNameLength)
        return NameProblem::TooLong;
    for (const QChar c : name) {
        if (!isNameCharacter(c))
            return NameProblem::BadCharacters;
    }
    // "_bob" passes the loop but fails here; "a-b" passes both.
    if (!name.front().isLetterOrNumber())
        return NameProblem::BadCharacters;
    return NameProblem::None;
}

AccountStore::AccountStore(ServiceDatabase &database, const LoginPolicy &policy)
    : database_(database)
    , db_(database.connection())
    , throttle_(database, policy)
{
}

bool AccountStore::nameTaken(const QString &key)
{
    QSqlQuery q(db_);
    // Comparing on the lower-cased key makes "Bob" and "bob" the same name.
    q.prepare(QStringLiteral("SELECT 1 FROM accounts WHERE name_key = ?"));
    q.addBindValue(key);
    return database_.exec(q) && q.next();
}

AccountStore::Creation AccountStore::create(const QString &name, const QByteArray &password, const QString &address)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString key = nameKey(name);
    // A taken name is answered before the throttle, so it costs no signup allowance and no hash.
    if (nameTaken(key))
        return Creation::NameTaken;
    if (throttle_.signupRefused(address, now))
        return Creation::Refused;
    const QByteArray hash = PasswordHash::make(password);
    // An empty hash means hashing failed; nothing is stored.
    if (hash.isEmpty())
        return Creation::Failed;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT INTO accounts (name, name_key, password_hash, created_at) VALUES (?, ?, ?, ?)"));
    q.addBindValue(name);
    q.addBindValue(key);
    q.addBindValue(QString::fromLatin1(hash));
    q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    // Only a successful insert counts as a signup toward later refusals.
    if (database_.exec(q)) {
        throttle_.recordSignup(address, now);
        return Creation::Created;
    }
    // Another instance may have taken the name in between: the unique key refused it.
    return nameTaken(key) ? Creation::NameTaken : Creation::Failed;
}

AccountStore::Login AccountStore::login(const QString &name, const QByteArray &password, const QString &address,
                                        qint64 *accountId, qint64 *waitMs)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A name that no account can have is not counted against any account.
    const bool possibleName = checkName(name) == NameProblem::None;
    const QString key = possibleName ? nameKey(name) : QString();
    // The throttle is asked before any hashing, so a waiting client costs no hash time.
    if (const qint64 left = throttle_.waitLeft(key, address, now); left > 0) {
        if (waitMs)
            *waitMs = left;
        return Login::Refused;
    }
    // An impossible name or an overlong password is counted as a failure without a hash being
    // made.
    if (!possibleName || password.size() > kMaxPasswordBytes) {
        throttle_.recordFailure(key, address, now);
        return Login::Rejected;
    }

    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT id, password_hash FROM accounts WHERE name_key = ?"));
    q.addBindValue(key);
    // A failed statement is treated like an unknown name.
    const bool found = database_.exec(q) && q.next();
    const qint64 id = found ? q.value(0).toLongLong() : 0;
    const QByteArray hash = found ? q.value(1).toString().toLatin1() : standInHash();
    // The query is released before the update below uses the same connection.
    q.finish();
    // verify runs first, so an unknown name costs the same verify as a wrong password; !found then
    // rejects it even so.
    if (!PasswordHash::verify(hash, password) || !found) {
        throttle_.recordFailure(key, address, now);
        return Login::Rejected;
    }

    throttle_.recordSuccess(key);
    // A failed rehash or update leaves the old hash in place; the login is still accepted.
    if (PasswordHash::needsRehash(hash)) {
        // Hashes made with older costs are brought up to the current ones while the
        // password is at hand.
        const QByteArray fresh = PasswordHash::make(password);
        if (!fresh.isEmpty()) {
            QSqlQuery update(db_);
            update.prepare(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE id = ?"));
            update.addBindValue(QString::fromLatin1(fresh));
            update.addBindValue(id);
            database_.exec(update);
        }
    }
    // accountId is written only on acceptance.
    if (accountId)
        *accountId = id;
    return Login::Accepted;
}
