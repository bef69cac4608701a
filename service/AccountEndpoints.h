#pragma once
#include <QHttpServerResponse>
#include <QString>

#include <optional>

class AccountStore;
class FormFields;
class ListStore;
class QHttpServerRequest;

// The paths of accounts and shared playlists:
//   /check.php            the player's login: "logged", or "failed"
//   /account.php          the page where an account is made (GET the form, POST it)
//   /backend/addlist.php  the player's upload: "Ok", "Error", "Empty", "Exists" or a reason
//   /lists.php            the shared lists as a User TV catalogue
//   /lists/<user>/<file>  one shared list
// The answers the player reads are plain text with status 200: it takes an error status
// for a failed connection and would not show the answer.
class AccountEndpoints
{
public:
    static constexpr const char *kListId = "vslplayer";

    AccountEndpoints(AccountStore &accounts, ListStore &lists);

    // The answer for one of these paths, or nothing for any other path. baseUrl is how
    // clients reach the service, without a trailing slash.
    std::optional<QHttpServerResponse> answer(const QHttpServerRequest &request, const QString &baseUrl);

private:
    QHttpServerResponse check(const FormFields &fields, const QString &client);
    QHttpServerResponse accountPage(const QHttpServerRequest &request, const FormFields &fields, const QString &client);
    QHttpServerResponse addList(const FormFields &fields, const QString &client);
    QHttpServerResponse catalogue(const FormFields &fields, const QString &baseUrl);
    QHttpServerResponse sharedList(const QString &path);

    AccountStore &accounts_;
    ListStore &lists_;
};
