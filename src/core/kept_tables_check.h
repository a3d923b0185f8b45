#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace tambelio {

// Recounts every kept table of the database file at `path` over a connection of its own and
// rebuilds, in one write transaction, each one that differs from its recount (or lacks a
// part). Returns the names of the tables rebuilt; none when all were right.
QStringList repairKeptTables(const QString& path);

// The same on a thread of its own: at a million stays the recount reads for about a second.
QCoro::Task<QStringList> repairKeptTablesInBackground(QString path);

}  // namespace tambelio
