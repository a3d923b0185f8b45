#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "core/local_date_time.h"
#include "core/money.h"

namespace tambelio {

class ParkSessionStore;

// What one user did at the gate: stays recorded and their amount, exits validated.
struct GuardTakings {
    QString name;  // empty for stays recorded by nobody
    std::int64_t entries = 0;
    std::int64_t exits = 0;
    Money amount = 0;
    bool operator==(const GuardTakings&) const = default;
};

// The user's work in the store's parking from `since` on: the stays they recorded then, their
// amount, and the exits they validated then (whenever the vehicle came in).
GuardTakings shiftTakings(const ParkSessionStore& store, const QString& userName,
                          const LocalDateTime& since);

// One line per user who recorded stays of the store's parking entered from `from` until
// before `until`: the count and the amount; exits are not counted. Largest amount first.
std::vector<GuardTakings> takingsByUser(const ParkSessionStore& store, const LocalDateTime& from,
                                        const LocalDateTime& until);

// The lines of several parkings, a line per name, largest amount first.
std::vector<GuardTakings> mergeTakings(const std::vector<std::vector<GuardTakings>>& lists);

}  // namespace tambelio
