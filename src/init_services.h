#pragma once

#include <QCoroTask>
#include <memory>

#include "app/app_services.h"
#include "core/local_date_time.h"

namespace tambelio {

class InstanceLock;

// Builds every long-lived service, strictly in order; any failure reaches the caller.
// `lock` is the process's lock on the data folder, kept across retries; `clock` is given to
// every service that reads the time.
QCoro::Task<std::shared_ptr<AppServices>> initServices(InstanceLock& lock,
                                                       Clock clock = systemClock());

}  // namespace tambelio
