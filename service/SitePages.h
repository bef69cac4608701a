#pragma once
#include <QByteArray>
#include <QString>

// The service's own web pages, made whole on each request: the web site and the page the
// player's new-version window shows. Both stand alone (no pictures, style sheets or scripts
// from elsewhere) and are UTF-8 HTML.

// A version number as the player writes it: 1800 -> "1.8.00" (thousands, hundreds, and the
// last two digits).
QString VersionText(int number);

// "/": what the program is, where accounts and shared lists are, and the latest version.
QByteArray WebSitePage(int latestVersion);

// "/newversion/": short enough for a 350 x 250 window that draws simple HTML without
// scripts; says which version is out and what it brings, with a link to the web site.
QByteArray NewVersionPage(int latestVersion);
