#pragma once
#include "LoginThrottle.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

class ServiceDatabase;

// The accounts users create on the account page and log in with from the player.
// Passwords are kept only as Argon2id hashes; names are unique regardless of case.
class AccountStore
{
public:
    static constexpr int kMaxNameLength = 32;
    static constexpr int kMinPasswordLength = 8;     // characters
    static constexpr int kMaxPasswordBytes = 256;    // no hash is spent on longer ones

    enum class NameProblem { None, Empty, TooLong, BadCharacters };
    // Names are 1 to 32 of the letters A-Z and a-z, the digits, ".", "_" and "-", starting
    // with a letter or digit, so that they stand unchanged in a path and a page.
    static NameProblem checkName(const QString &name);
    static QString nameKey(const QString &name) { return name.toLower(); }

    enum class Creation { Created, NameTaken, Refused, Failed };
    enum class Login { Accepted, Rejected, Refused };

    AccountStore(ServiceDatabase &database, const LoginPolicy &policy);

    // Makes an account of a name that passed checkName(), for a client address. Refused
    // while the address waits after making several accounts; then nothing is hashed.
    Creation create(const QString &name, const QByteArray &password, const QString &address);

    // A login try from a client address. Refused while the account or the address waits
    // after failed tries; then no password is hashed, and waitMs says how long is left.
    // On success accountId is set.
    Login login(const QString &name, const QByteArray &password, const QString &address, qint64 *accountId = nullptr,
                qint64 *waitMs = nullptr);

private:
    bool nameTaken(const QString &key);

    ServiceDatabase &database_; // runs the statements, noting a lost connection
    QSqlDatabase &db_;
    LoginThrottle throttle_;
};
