#pragma once

#include <QCoroTask>
#include <vector>

#include "core/local_date_time.h"
#include "core/remote_parking.h"

namespace tambelio {

class GitHubContents;

// Reads every parking published under "parkings", in the repository's order, with the
// current month's stays of its devices as of `now`.
QCoro::Task<std::vector<RemoteParking>> readRemote(GitHubContents& github, LocalDateTime now);

}  // namespace tambelio
