#pragma once
#include "CatalogueStore.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The menu's request: "<request>" with the optional fields dead, category, parent, search
// and site, each a child element holding text.
struct MenuRequest
{
    QString dead;
    QString category;
    QString parent;
    QString search;
    QString site;
};

// The largest request body taken; the menu's are a few hundred bytes.
constexpr qsizetype kMaxRequestBody = 64 * 1024;

// Reads a request body. Refuses (false, with a reason) what is not UTF-8, not well-formed,
// carries a document type declaration (so no entity is ever expanded), has an attribute or
// a namespace, or has another root.
bool ParseMenuRequest(const QByteArray &body, MenuRequest &request, QString &reason);

// "projects" with one child per entry; file and picture names become addresses under
// mediaBase.
QByteArray ProjectsAnswer(const QList<CatalogueEntry> &entries, const QString &mediaBase);
// "error" holding the reason, e.g. "NO DATA".
QByteArray ErrorAnswer(const QString &reason);
