#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace tambelio {

// "tambelio-2025-03-14.db": one copy a day, named by its day.
QString backupFileName(const QDate& day);
// The day of a copy's file name; none for any other file (a copy being written included).
std::optional<QDate> backupDay(const QString& fileName);

// A copy kept as "tambelio-avant-restauration-2025-03-14-153000.db" before a restore.
QString setAsideFileName(const QDateTime& at);

// Of the copies' days, those to remove: all but the 7 latest days, the latest day of each of
// the 4 latest weeks and of the 12 latest months. `keep` (the copy that just passed its check)
// is never among them.
std::vector<QDate> daysToRemove(std::vector<QDate> days, const QDate& keep);

}  // namespace tambelio
