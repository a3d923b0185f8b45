#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "core/local_date_time.h"
#include "core/models.h"
#include "core/money.h"

// What the exported history says of a list of stays: the same cells and figures in the PDF
// report and in the workbook.
namespace tambelio {

inline constexpr int kHistoryColumnCount = 9;
using HistoryCells = std::array<QString, kHistoryColumnCount>;

// "Ticket", "Véhicule", "Plaque", "Entrée", "Sortie", "Durée", "Casques", "Montant", "Gardien".
const HistoryCells& historyColumnTitles();

// The nine cells of one stay; a stay still inside is counted up to `now`.
HistoryCells historyRow(const ParkingSession& stay, const LocalDateTime& now);

// "01/03/2025 au 14/03/2025", or the single date of a one-day period.
QString historyPeriod(const HistoryFilter& filter);

struct TypeFigures {
    VehicleType type;
    std::int64_t count = 0;
    Money total = 0;
    bool operator==(const TypeFigures&) const = default;
};

struct HistoryFigures {
    std::int64_t count = 0;
    Money revenue = 0;
    std::int64_t inside = 0;
    // In the order each type first appears in the list.
    std::vector<TypeFigures> byType;
    bool operator==(const HistoryFigures&) const = default;
};

HistoryFigures historyFigures(const std::vector<ParkingSession>& stays);

}  // namespace tambelio
