/*
 * Lists the SQL that builds the service's tables, one entry per schema version step.
 * ServiceDatabase::migrate runs these from the stored version up to the list's size. It first
 * expands "{{id}}" and splits each entry on ";", then runs the statements inside one exclusive
 * transaction.
 */
#include "Schema.h"

const QStringList &SchemaSteps()
{
    // Built once, on the first call, as a function-local static. There are three steps, so a
    // database at version 3 runs none. migrate splits on every ';', so no statement may hold one
    // inside a string or a default. categories refers to itself through parent_id, so categories
    // nest. login_failures keeps one row per scope and subject, and shared_lists one list per file
    // name for each account.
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
        // 2: accounts, their failed logins and the playlists they share
        QStringLiteral("CREATE TABLE accounts ("
                       " id {{id}},"
                       " name TEXT NOT NULL,"
                       " name_key TEXT NOT NULL UNIQUE,"
                       " password_hash TEXT NOT NULL,"
                       " created_at TEXT NOT NULL)"
                       ";"
                       "CREATE TABLE login_failures ("
                       " scope TEXT NOT NULL,"
                       " subject TEXT NOT NULL,"
                       " failures INTEGER NOT NULL,"
                       " last_failure BIGINT NOT NULL,"
                       " blocked_until BIGINT NOT NULL,"
                       " PRIMARY KEY (scope, subject))"
                       ";"
                       "CREATE INDEX login_failures_last ON login_failures (last_failure)"
                       ";"
                       "CREATE TABLE shared_lists ("
                       " id {{id}},"
                       " account_id BIGINT NOT NULL REFERENCES accounts(id),"
                       " filename TEXT NOT NULL,"
                       " content TEXT NOT NULL,"
                       " uploaded_at TEXT NOT NULL,"
                       " UNIQUE (account_id, filename))"),
        // 3: which website listings are the demo's, by the site they stand for
        QStringLiteral("CREATE TABLE demo_listings ("
                       " name TEXT PRIMARY KEY,"
                       " category_id BIGINT NOT NULL REFERENCES categories(id))"),
    };
    // Every call returns this one list, so its size is the newest schema version the service
    // knows.
    return steps;
}
