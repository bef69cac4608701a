#pragma once
#include <QByteArray>
#include <QString>

// The pages of "/account.php", where a user makes an account in a web browser.
namespace AccountPage {

// The form (user name, password, password again), the name filled in and, after a failed
// try, the reason above it. A password never appears in a page.
QByteArray form(const QString &name, const QString &problem = {});

// The page after an account was made.
QByteArray created(const QString &name);

} // namespace AccountPage
