#include "Schema.h"

const QStringList &SchemaSteps()
{
    static const QStringList steps = {
        // 1: the catalogue and the dead-link reports
        QStringLiteral("CREATE TABLE categories ("
                       " id {{id}},"
                       " parent_id BIGINT REFERENCES categories(id),"
                       " title TEXT NOT NULL,"
                       " picture TEXT NOT NULL DEFAULT '',"
                       " address TEXT UNIQUE)"
                       ";"
                       "CREATE TABLE items ("
                       " id {{id}},"
                       " category_id BIGINT NOT NULL REFERENCES categories(id),"
                       " filename TEXT NOT NULL,"
                       " picture TEXT NOT NULL DEFAULT '',"
                       " title TEXT NOT NULL,"
                       " duration INTEGER NOT NULL DEFAULT 0,"
                       " rating INTEGER NOT NULL DEFAULT 0,"
                       " site TEXT NOT NULL DEFAULT '')"
                       ";"
                       "CREATE TABLE dead_reports ("
                       " id {{id}},"
                       " item_id BIGINT NOT NULL REFERENCES items(id),"
                       " client TEXT NOT NULL,"
                       " reported_at TEXT NOT NULL)"),
        // 2: which website listings are the demo's, by the site they stand for
        QStringLiteral("CREATE TABLE demo_listings ("
                       " name TEXT PRIMARY KEY,"
                       " category_id BIGINT NOT NULL REFERENCES categories(id))"),
    };
    return steps;
}
