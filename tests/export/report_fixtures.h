/*
 * Builds stays and history filters for the export tests from ISO date strings and a few named
 * fields. A test sets just the fields it is about; the defaults give one motorbike stay that is
 * still open.
 */
#pragma once

#include <QString>
#include <optional>

#include "core/local_date_time.h"
#include "core/models.h"

// Stays as the history lists them, for the export tests.
namespace tambelio::testing {

inline LocalDateTime at(const char* iso) {
    return LocalDateTime::parseOrThrow(QString::fromLatin1(iso));
}

// Tests fill this with designated initializers, which C++ accepts only in declaration order, so
// moving a field breaks them.
struct StayFields {
    QString ticket = QStringLiteral("PGA-000001");
    VehicleType type = VehicleType::moto;
    QString plate = QStringLiteral("AB 123 CD");
    const char* enteredAt = "2025-03-14T08:00:00.000";
    const char* exitedAt = nullptr;
    int helmets = 0;
    Money price = 200;
    Money helmetPrice = 100;
    std::optional<QString> enteredBy = QStringLiteral("Moussa");
};

inline ParkingSession stay(const StayFields& fields) {
    ParkingSession s;
    s.id = 1;
    s.parkingId = QStringLiteral("parking001");
    s.ticketNumber = fields.ticket;
    s.vehicleType = fields.type;
    s.licensePlate = fields.plate;
    s.enteredAt = at(fields.enteredAt);
    // Without an exit date both exit fields stay unset. With one, the person who let the vehicle
    // in is also recorded as letting it out.
    if (fields.exitedAt != nullptr) {
        s.exitedAt = at(fields.exitedAt);
        s.exitedBy = fields.enteredBy;
    }
    s.helmetCount = fields.helmets;
    s.price = fields.price;
    s.helmetPrice = fields.helmetPrice;
    s.enteredBy = fields.enteredBy;
    return s;
}

inline HistoryFilter period(const char* firstDay, const char* lastDay) {
    HistoryFilter filter;
    filter.from = at(firstDay);
    // The last day counts to its end, so period("2025-03-14", "2025-03-14") covers a whole day.
    filter.to = HistoryFilter::dayEnd(at(lastDay));
    return filter;
}

}  // namespace tambelio::testing
