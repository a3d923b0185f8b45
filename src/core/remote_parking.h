#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/local_date_time.h"
#include "core/models.h"

namespace tambelio {

// One parking as its devices published it.
struct RemoteParking {
    // Its "parking.json" name, or its folder name (the parking's id) when that has none.
    QString name;
    // inside: the sum of the devices' "etat.json"; the rest from the month's stays.
    ParkingStats stats;
    // The latest "synced_at" among its devices.
    std::optional<LocalDateTime> lastSync;
    // Device folders in the parking's folder.
    int devices = 0;
    // Files of the parking that could not be read: its figures leave them out.
    int unreadableFiles = 0;
    // One point per day from the first of the month to today.
    std::vector<RevenuePoint> daily;
    // The current month's stays of all its devices, newest entry first.
    std::vector<ParkingSession> sessions;
};

}  // namespace tambelio
