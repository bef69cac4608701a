#pragma once
#include <QStringList>

// The steps that build the service's tables: step i brings the schema from version i to
// version i + 1. Statements are separated by ";". "{{id}}" stands for the column type of a
// generated row number, which differs between the database kinds the service runs on.
// A new table or column is a new step at the end; a step that shipped never changes.
const QStringList &SchemaSteps();
