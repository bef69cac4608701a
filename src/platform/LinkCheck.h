#pragma once
#include <QString>

// Checks an address the way a download's link is checked, blocking: sends a GET, follows
// up to five redirects, and stops reading as soon as the final answer's status line and
// headers have arrived, so the body is never transferred. (The "download" command does
// not use it: there the transfer's own request is the check, so the file is fetched once.)
//
// Returns the HTTP status of the final answer, or 0 when there is none (no connection,
// not a web address, too many redirects, or no answer within timeoutMs). Blocks the
// calling thread; on the main thread user input stays queued while it waits.
int CheckLinkStatus(const QString &url, int timeoutMs);

// The address as the link check asks for it: unchanged when it names its scheme
// ("https://...", "HTTP://..."), else with "http://" in front ("www.example.com/a.avi").
QString AddressWithScheme(const QString &address);

// What the user is told when a download address fails the link check. status is the HTTP
// status of the answer (0 when none came: no connection, no answer in time, not a web
// address) and reason its reason phrase. With no answer it is "This URL is invalid!"; an
// answer that says the file is not there (404, 410), or any other refusal, is told as
// such, with its status and the address.
QString LinkRefusalText(int status, const QString &reason, const QString &address);
