#pragma once
#include <QString>

// Checks a download address before the download starts: sends a GET, follows up to five
// redirects, and stops reading as soon as the final answer's status line and headers
// have arrived, so the body is never transferred.
//
// Returns the HTTP status of the final answer, or 0 when there is none (no connection,
// not a web address, too many redirects, or no answer within timeoutMs). Blocks the
// calling thread; on the main thread user input stays queued while it waits.
int CheckLinkStatus(const QString &url, int timeoutMs);

// The address as the link check asks for it: unchanged when it names its scheme
// ("https://...", "HTTP://..."), else with "http://" in front ("www.example.com/a.avi").
QString AddressWithScheme(const QString &address);
