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

struct StaySpec {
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

inline ParkingSession stay(const StaySpec& spec) {
    ParkingSession s;
    s.id = 1;
    s.parkingId = QStringLiteral("parking001");
    s.ticketNumber = spec.ticket;
    s.vehicleType = spec.type;
    s.licensePlate = spec.plate;
    s.enteredAt = at(spec.enteredAt);
    if (spec.exitedAt != nullptr) {
        s.exitedAt = at(spec.exitedAt);
        s.exitedBy = spec.enteredBy;
    }
    s.helmetCount = spec.helmets;
    s.price = spec.price;
    s.helmetPrice = spec.helmetPrice;
    s.enteredBy = spec.enteredBy;
    return s;
}

inline HistoryFilter period(const char* firstDay, const char* lastDay) {
    HistoryFilter filter;
    filter.from = at(firstDay);
    filter.to = HistoryFilter::dayEnd(at(lastDay));
    return filter;
}

}  // namespace tambelio::testing
