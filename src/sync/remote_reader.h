#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <map>
#include <vector>

#include "core/local_date_time.h"
#include "core/remote_parking.h"

namespace tambelio {

class GitHubContents;

// Files read before, by blob id: a file whose id did not change is not fetched again.
using RemoteFileCache = std::map<QString, QByteArray>;

// Reads every parking published under "parkings", in the repository's order, with the
// current month's stays of its devices as of `now`: one listing, then the files `cache` lacks,
// several per request. `cache` then holds the files of this read.
QCoro::Task<std::vector<RemoteParking>> readRemote(GitHubContents& github, LocalDateTime now,
                                                   RemoteFileCache& cache);

}  // namespace tambelio
