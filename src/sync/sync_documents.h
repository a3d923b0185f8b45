#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/models.h"
#include "sync/sync_json.h"

namespace tambelio {

// Members keep their order of writing: the files and their digests depend on it.
using SyncJson = nlohmann::ordered_json;

// parking.json: "id", "name", "code", "prices" (the vehicle codes with a price, in the order of
// the parking's price table), "helmet_price".
SyncJson parkingDocument(const Parking& parking);

// One stay of a month file: "t", "v", "in", "out", "h", "a", "p", "by", each copied from the
// stored row as it is (same texts, same numbers, NULL as null; never left out).
SyncJson compactRow(const DbRow& row);
// Rows recorded by this device, or without any device (written before devices had ids).
bool isRowOfDevice(const DbRow& row, const QString& deviceId);
// The month file: "parking", "device", "sessions" with this device's rows in the given order.
SyncJson monthDocument(const QString& parkingId, const QString& deviceId,
                       const std::vector<DbRow>& rows);

// etat.json: the live figures and the push's start time as stored date-time text.
SyncJson etatDocument(const ParkingStats& stats, const LocalDateTime& start);

// Lower-case hexadecimal SHA-1 of the compact text: tells whether a file needs writing again.
QString contentDigest(const SyncJson& document);

}  // namespace tambelio
